#pragma once
// The star road: a vertical road of stages, the first at the bottom, each a star count with a free
// reward on the left and a premium reward on the right; a bar along the road fills with the stars
// collected. The premium column stays locked until the star pass is bought (its button opens the
// purchase pop-up); the first time the road shows after the purchase, the locks fly off once.
// The road is built once, from the road content present when the window is made (or, when that
// was not loaded yet, at its first opening); every opening refreshes it.
#include "core/toolkit/EventCenter.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "progression/starroad/StarRoadCells.h"
#include "progression/starroad/StarRoadHooks.h"
#include "ui/ViewUI.h"

#include <functional>
#include <map>
#include <memory>

namespace Zelv::UI {

class StarRoadWindow : public WindowUI, public Brantle::Event::IHandleEvent {
public:
    engine::Ref<engine::ui::ScrollRect> _scroll;
    engine::Ref<StarRoadStageView> _stageContainerPrototype;
    engine::Ref<StarRoadMarkerUI> _starRoadMarkerPrototype;
    engine::Ref<engine::ui::RectTransform> _tooltip;
    engine::Ref<engine::ui::Text> _starPassStateText;
    engine::Ref<engine::ui::Text> _starPassText;
    engine::Ref<engine::ui::Text> _freeText;
    engine::Ref<engine::ui::Button> _activateStarPassButton;
    engine::Ref<engine::ui::Image> _uiImageStarPassButton;
    engine::Ref<engine::GameObject> _uiLightLineStarPassButton;
    engine::Ref<engine::ui::HorizontalLayoutGroup> _uiLayoutHorizontalStarPassInfo;
    engine::Ref<engine::GameObject> _starPassParticles;
    engine::ui::ColorF _uiColorStarPass{0.85f, 0.7f, 1, 1};
    engine::ui::ColorF _uiColorStarPassIsActive{0.55f, 1, 0.6f, 1};
    engine::Ref<engine::ui::Slider> _starRoadMarkersSlider;
    engine::Ref<engine::GameObject> _fictiveFill;
    engine::Ref<engine::ui::Text> _starsCount;
    engine::Ref<StarRoadCurrencyUI> _currencyDefaultPrototype;
    engine::Ref<PlanetTitleUI> _planetDefaultRewardPrototype;
    engine::Ref<PartPackUI> _partPackDefaultPrototype;
    engine::Ref<StarRoadPartRewardUI> _partDefaultRewardPrototype;
    engine::Ref<StarRoadSkinRewardUI> _skinDefaultRewardPrototype;
    engine::Ref<StarRoadCurrencyUI> _currencyPremiumPrototype;
    engine::Ref<StarRoadPartRewardUI> _partPremiumRewardPrototype;
    engine::Ref<StarRoadSkinRewardUI> _skinPremiumRewardPrototype;
    engine::Ref<PartPackUI> _partPackPremiumPrototype;
    std::map<int32_t, engine::Ref<BaseStarRoadRewardUI>> _starRoadDefaultRewardsList;
    std::map<int32_t, engine::Ref<BaseStarRoadRewardUI>> _starRoadPremiumRewardsList;
    std::map<int32_t, engine::Ref<StarRoadMarkerUI>> _starRoadMarkersList;
    std::unique_ptr<Brantle::Event::EventListener> _listener;
    // Where the not-enough-stars text shows.
    engine::Ref<TooltipUI> _tooltipView;
    // Height of a stage row of the road.
    float RowHeight = 150;
    // Makers of the road's pieces from their prototypes' layout (set by Build).
    std::function<StarRoadStageView*(engine::GameObject* parent)> MakeStage;
    std::function<StarRoadMarkerUI*(engine::GameObject* parent)> MakeMarker;
    std::function<BaseStarRoadRewardUI*(StarRoadCellKind kind, bool premium, engine::GameObject* parent)> MakeCell;

    static constexpr const char* AnimationPreference = "StarPassAnimationIsPlayed";

    Flow::UiWindows Id() const { return Flow::UiWindows::StarRoad; }
    TopPanel::State TopPanelState() const override { return _topPanelState; }
    void Awake() override;
    void OnDestroy() override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Maximize(bool withAnimation) override;
    // A window above the road (the reward window of a claim) closed: the claimed cells take their look.
    void OnCloseHigherWindow() override;
    void Close() override;
    std::vector<Brantle::Event::EventID> EventList() override { return {Brantle::Event::EventID::ActiveStarPassSuccess}; }
    void HandleEvent(Brantle::Event::EventID eventId, const std::any& data) override;

    void InitStarRoadScroll();
    void UpdateSlider();
    void UpdateStarRoad();
    void UpdateStarPassInfo();
    void PlayAnimationStarPass();
    static bool HasAnimationIsPlayed();
    // Writes the preference; true when it was there already.
    static bool MarkAnimationAsPlayed();

    // The road's stages in road order.
    std::vector<int32_t> Thresholds() const;
    float ScrollNormalized() const;

    // Builds the window under parent (inactive until opened), laid out by the content UI/StarRoad.
    static StarRoadWindow* Build(engine::GameObject* parent);

private:
    void ApplyScroll();
    bool _built = false;
};

}  // namespace Zelv::UI
