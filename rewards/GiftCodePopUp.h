#pragma once
// The gift-code entry with its own keyboard of digits and lower-case letters. A redeemed code
// closes it and shows what was credited in the reward window; a refused one leaves the code typed.
#include "core/toolkit/EventCenter.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelv::UI {

class UIManager;

class PopUpExchange : public WindowUI, public Brantle::Event::IHandleEvent {
public:
    static const std::vector<std::string> _keycode_num, _keycode_qp, _keycode_al, _keycode_zm;
    // Codes are short: longer typing is not taken (the service accepts at most 64 bytes).
    static constexpr size_t MaxCodeLength = 32;
    // Sends a code to be redeemed (the SDK's gift request; set by the executable).
    static inline std::function<void(const std::string& code)> sendGift;

    engine::Ref<engine::ui::Button> BtnKeycodePrefab;
    engine::Ref<engine::ui::RectTransform> Layout_Num, Layout_QP, Layout_AL, Layout_ZM;
    engine::Ref<engine::ui::Button> BtnBackspace;
    engine::Ref<engine::ui::Text> TxtCode;
    engine::Ref<engine::ui::Button> BtnSubmit;
    engine::Ref<engine::ui::Button> BtnClose;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextSubmit;

    static void DeclareFields(engine::Fields<PopUpExchange>& f);
    // Whether the keyboard has that key (only its keys are typed).
    static bool IsKey(const std::string& key);

    void Awake() override;
    void OnDestroy() override;
    void Open(bool isForce) override;
    void Close() override;
    void InitTextFields() override;
    void Input(const std::string& key);
    void BackspaceCode();
    void Submit();
    std::vector<Brantle::Event::EventID> EventList() override;
    void HandleEvent(Brantle::Event::EventID eventId, const std::any& data) override;
    const std::string& Code() const { return _code; }

private:
    void ShowCode();
    std::string _code;
    std::unique_ptr<Brantle::Event::EventListener> _listener;
    std::vector<std::pair<engine::Ref<engine::ui::Button>, uint64_t>> _clicks;
};

inline constexpr const char* GIFT_CODE_POPUP_ADDRESS = "Assets/UI/PopUps/PopUpExchange.prefab";
void RegisterGiftCodePopUp();
// Builds the gift-code pop-up from its layout into the manager's window layer.
bool InstallGiftCodePopUp(UIManager* manager);

}  // namespace Zelv::UI
