#pragma once
// The gift-code entry with its own keyboard of digits and lower-case letters; a device keyboard types
// into it too (letters taken in lower case). A redeemed code closes it and shows what was credited in
// the reward window; a refused one leaves the code typed. What cannot be a code is refused in the
// pop-up with a line saying why, and nothing typed so far is lost: an empty code, one longer than
// MaxCodeLength, characters other than digits and Latin letters (control characters, other scripts),
// and a code this device has already redeemed (their digests are kept in the preference
// "RedeemedGiftCodes").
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
    static constexpr const char* REDEEMED_CODES_KEY = "RedeemedGiftCodes";
    // Why a code was not taken or not sent; None: it was.
    enum class Refusal { None, Empty, TooLong, BadCharacters, AlreadyRedeemed };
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
    engine::Ref<engine::ui::Text> _uiTextMessage;  // why the last input was refused

    static void DeclareFields(engine::Fields<PopUpExchange>& f);
    // Whether the keyboard has that key (only its keys are typed).
    static bool IsKey(const std::string& key);

    void Awake() override;
    void OnDestroy() override;
    void Open(bool isForce) override;
    void Close() override;
    void InitTextFields() override;
    void Input(const std::string& key);
    // Text from a device keyboard: taken whole or (with the reason shown) not at all.
    Refusal TypeText(std::string_view typed);
    void BackspaceCode();
    Refusal Submit();
    void Update() override;
    Refusal LastRefusal() const { return _refusal; }
    static bool IsRedeemed(const std::string& code);
    std::vector<Brantle::Event::EventID> EventList() override;
    void HandleEvent(Brantle::Event::EventID eventId, const std::any& data) override;
    const std::string& Code() const { return _code; }

private:
    void ShowCode();
    Refusal Refuse(Refusal why);
    static void MarkRedeemed(const std::string& code);
    std::string _code;
    std::string _pendingCode;  // the code last sent, until its answer
    Refusal _refusal = Refusal::None;
    bool _startedTextInput = false;
    std::unique_ptr<Brantle::Event::EventListener> _listener;
    std::vector<std::pair<engine::Ref<engine::ui::Button>, uint64_t>> _clicks;
};

inline constexpr const char* GIFT_CODE_POPUP_ADDRESS = "Assets/UI/PopUps/PopUpExchange.prefab";
void RegisterGiftCodePopUp();
// Builds the gift-code pop-up from its layout into the manager's window layer.
bool InstallGiftCodePopUp(UIManager* manager);

}  // namespace Zelv::UI
