#pragma once
// The star-pass offer: price, the crossed-out price of twice that, and the coins and crystals that
// come with the pass; apply starts the real-money payment. The answer arrives later through the
// event bus (ActiveStarPassSuccess), and the pop-up then closes and shows the bonus in the reward
// window.
//
// One payment per order: after apply no further payment starts while the pop-up stays open (a
// failed or cancelled payment leaves the pop-up open; closing and opening it again allows a new
// try), and none starts once the pass is owned: the pop-up says so and starts nothing.
#include "core/toolkit/EventCenter.h"
#include "progression/starroad/StarRoadHooks.h"
#include "ui/PopUps.h"

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace Zelv::UI {

class PopUpApplyBuyStarPass : public BasePopUpApply, public Brantle::Event::IHandleEvent {
public:
    engine::Ref<engine::ui::Text> TxtExtraCoin;
    engine::Ref<engine::ui::Text> TxtExtraCrystals;
    engine::Ref<engine::ui::Text> TxtBeforePrice;
    std::unique_ptr<Brantle::Event::EventListener> _eventListener;
    // Shows that the pass is owned already (under the apply button).
    engine::Ref<engine::ui::Text> TxtOwned;
    engine::Ref<engine::ui::Text> TxtIncludes;

    engine::ui::Text* TxtPrice() const { return _uiTextApply.Get(); }

    void Awake() override;
    void OnDestroy() override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void Close() override;
    void OnApplyClick() override;
    std::vector<Brantle::Event::EventID> EventList() override { return {Brantle::Event::EventID::ActiveStarPassSuccess}; }
    void HandleEvent(Brantle::Event::EventID eventId, const std::any& data) override;

    void UpdateUI();
    // Payments started by this opening of the pop-up.
    int PaymentsStarted() const { return _payments; }

    // Builds the pop-up under parent (inactive until opened), laid out by the content UI/StarRoad.
    static PopUpApplyBuyStarPass* Build(engine::GameObject* parent);

private:
    bool _paymentPending = false;
    int _payments = 0;
};

}  // namespace Zelv::UI
