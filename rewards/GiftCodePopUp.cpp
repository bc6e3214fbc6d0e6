/*
 * Collects a gift code from on-screen keys and a device keyboard, sends it through sendGift, and
 * on ExchangedSuccess closes and opens the reward window with what was credited. Both kinds of
 * typing append to _code, while Refuse records the latest outcome and shows or clears its message.
 * Submit keeps a copy in _pendingCode, and HandleEvent later stores that copy's digest in the
 * preferences, where IsRedeemed looks before the next send. Awake must run first, since it wires
 * the buttons and creates the listener that Open enables and Close disables.
 */
#include "rewards/GiftCodePopUp.h"

#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/base/Sha256.h"
#include "engine/services/Preferences.h"
#include "engine/window/Input.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/PopUps.h"
#include "ui/UIManager.h"

#include <SDL2/SDL_keyboard.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Zelv::UI {

using Brantle::Event::EventID;

// These rows both build the on-screen keys and decide what Input takes, so a key added here works
// in both. TypeText has its own character ranges and would need the same change. Keys are one byte
// each, which BackspaceCode relies on.
const std::vector<std::string> PopUpExchange::_keycode_num{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
const std::vector<std::string> PopUpExchange::_keycode_qp{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
const std::vector<std::string> PopUpExchange::_keycode_al{"a", "s", "d", "f", "g", "h", "j", "k", "l"};
const std::vector<std::string> PopUpExchange::_keycode_zm{"z", "x", "c", "v", "b", "n", "m"};

void PopUpExchange::DeclareFields(engine::Fields<PopUpExchange>& f) {
    f.Include<WindowUI>()
        .Add("BtnKeycodePrefab", &PopUpExchange::BtnKeycodePrefab)
        .Add("Layout_Num", &PopUpExchange::Layout_Num)
        .Add("Layout_QP", &PopUpExchange::Layout_QP)
        .Add("Layout_AL", &PopUpExchange::Layout_AL)
        .Add("Layout_ZM", &PopUpExchange::Layout_ZM)
        .Add("BtnBackspace", &PopUpExchange::BtnBackspace)
        .Add("TxtCode", &PopUpExchange::TxtCode)
        .Add("BtnSubmit", &PopUpExchange::BtnSubmit)
        .Add("BtnClose", &PopUpExchange::BtnClose)
        .Add("_uiTextHeader", &PopUpExchange::_uiTextHeader)
        .Add("_uiTextSubmit", &PopUpExchange::_uiTextSubmit)
        .Add("_uiTextMessage", &PopUpExchange::_uiTextMessage);
}

// Compares whole keys, case included: "a" is found, while "A", "ab" and an empty string are not.
bool PopUpExchange::IsKey(const std::string& key) {
    for (const auto* row : {&_keycode_num, &_keycode_qp, &_keycode_al, &_keycode_zm})
        if (std::find(row->begin(), row->end(), key) != row->end()) return true;
    return false;
}

// Copies the key template once for each character into its row, then wires the other buttons. Rows
// or buttons absent from the layout are skipped, so a partial layout still loads.
void PopUpExchange::Awake() {
    engine::Ref<PopUpExchange> self(this);
    // Keeps each button with its click token so that OnDestroy can remove exactly these handlers.
    // The handlers go through self and do nothing once the window is gone.
    auto wire = [&](engine::ui::Button* b, std::function<void()> fn) {
        if (b) _clicks.emplace_back(b, b->onClick.Add(std::move(fn)));
    };
    if (auto* templ = BtnKeycodePrefab.Get()) {
        // The template itself is never shown. It is switched off before copying, and each copy is
        // switched on after it has its name and label.
        templ->GetGameObject()->SetActive(false);
        const std::pair<const std::vector<std::string>*, engine::ui::RectTransform*> rows[] = {
            {&_keycode_num, Layout_Num.Get()}, {&_keycode_qp, Layout_QP.Get()}, {&_keycode_al, Layout_AL.Get()}, {&_keycode_zm, Layout_ZM.Get()}};
        for (auto& [keys, container] : rows) {
            if (!container) continue;
            for (const auto& key : *keys) {
                auto* o = engine::Instantiate(templ->GetGameObject(), container->GetGameObject(), false);
                o->SetName("Key_" + key);
                if (auto* label = o->GetComponentInChildren<engine::ui::Text>(true)) label->SetText(key);
                o->SetActive(true);
                wire(o->GetComponent<engine::ui::Button>(), [self, key] {
                    if (auto* w = self.Get()) w->Input(key);
                });
            }
        }
    }
    wire(BtnBackspace.Get(), [self] {
        if (auto* w = self.Get()) w->BackspaceCode();
    });
    wire(BtnSubmit.Get(), [self] {
        if (auto* w = self.Get()) w->Submit();
    });
    wire(BtnClose.Get(), [self] {
        if (auto* w = self.Get()) w->Close();
    });
    _listener = std::make_unique<Brantle::Event::EventListener>(this, true);
    // The listener starts disabled, so a redeem event is handled only while the pop-up is open.
    _listener->DisableAll();
}

// Click handlers are removed first, through the stored tokens; a button that is already gone is
// skipped. The listener is disposed of last, and may be null if Awake never ran.
void PopUpExchange::OnDestroy() {
    for (auto& [ref, token] : _clicks)
        if (auto* b = ref.Get()) b->onClick.Remove(token);
    _clicks.clear();
    WindowUI::OnDestroy();
    if (_listener) _listener->Dispose();
    _listener.reset();
}

void PopUpExchange::Open(bool isForce) {
    BringToFront(*this);
    WindowUI::Open(isForce);
    _code.clear();
    Refuse(Refusal::None);
    ShowCode();
    // A device keyboard may type too; what turns its text on here is turned off on closing.
    _startedTextInput = !SDL_IsTextInputActive();
    if (_startedTextInput) engine::Input::StartTextInput();
    if (_listener) _listener->EnableAll();
}

// Drops the typed code and any message, but leaves _pendingCode alone.
void PopUpExchange::Close() {
    WindowUI::Close();
    _code.clear();
    Refuse(Refusal::None);
    ShowCode();
    if (_startedTextInput) engine::Input::StopTextInput();
    // Cleared so that a second Close cannot stop text input that something else has started since.
    _startedTextInput = false;
    if (_listener) _listener->DisableAll();
}

// Typed text is taken before Enter is looked at, so characters arriving in the same frame as Enter
// are part of the code submitted.
void PopUpExchange::Update() {
    if (!IsActive()) return;
    if (const std::string& typed = engine::Input::TextTyped(); !typed.empty()) TypeText(typed);
    if (engine::Input::GetKeyDown(SDLK_BACKSPACE)) BackspaceCode();
    if (engine::Input::GetKeyDown(SDLK_RETURN) || engine::Input::GetKeyDown(SDLK_KP_ENTER)) Submit();
}

void PopUpExchange::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _uiTextHeader.Get()) t->SetText(Presets::TextPresets::GetLocalization("gift_code_header"));
    if (auto* t = _uiTextSubmit.Get()) t->SetText(Presets::TextPresets::GetLocalization("gift_code_submit"));
}

void PopUpExchange::ShowCode() {
    if (auto* t = TxtCode.Get()) t->SetText(_code);
}

// Every outcome goes through here, success included: None clears the line left by an earlier
// refusal. It returns its argument so that callers can refuse and return in one statement.
PopUpExchange::Refusal PopUpExchange::Refuse(Refusal why) {
    _refusal = why;
    // Indexed by the value of Refusal, so the order must match the enum. The empty first entry
    // stands for None and is not looked up.
    static const char* const keys[] = {"", "GIFT_CODE_EMPTY", "GIFT_CODE_TOO_LONG", "GIFT_CODE_BAD_CHARACTERS", "GIFT_CODE_ALREADY_REDEEMED"};
    if (why != Refusal::None) engine::log::Infof("PopUpExchange: refused: {}", keys[int(why)]);
    if (auto* t = _uiTextMessage.Get()) {
        // Only the TooLong text takes an argument, the limit of 32.
        if (why == Refusal::None) t->SetText("");
        else if (why == Refusal::TooLong) t->SetText(Presets::TextPresets::GetLocalization(keys[int(why)], std::to_string(MaxCodeLength)));
        else t->SetText(Presets::TextPresets::GetLocalization(keys[int(why)]));
    }
    return why;
}

void PopUpExchange::Input(const std::string& key) {
    // Only the keyboard's own keys, and only up to the length a code can have.
    if (!IsKey(key)) return;
    // With 31 characters typed one more key fits, making 32; the next would make 33 and is
    // refused, leaving the code as it was.
    if (_code.size() + key.size() > MaxCodeLength) {
        Refuse(Refusal::TooLong);
        return;
    }
    _code += key;
    Refuse(Refusal::None);
    ShowCode();
}

// Builds the accepted text in a separate string and appends it only after every check, which is
// what makes the input all or nothing. "Ab1" adds "ab1"; "ab-1" adds nothing.
PopUpExchange::Refusal PopUpExchange::TypeText(std::string_view typed) {
    std::string taken;
    // Read as unsigned bytes, so the bytes of a non-Latin UTF-8 character are above 127 and fail
    // the range test below.
    for (unsigned char c : typed) {
        // Codes are digits and lower-case Latin letters; a capital is its small letter.
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return Refuse(Refusal::BadCharacters);
        taken += char(c);
    }
    if (_code.size() + taken.size() > MaxCodeLength) return Refuse(Refusal::TooLong);
    _code += taken;
    ShowCode();
    return Refuse(Refusal::None);
}

// Removing one byte removes one whole character, since both ways of typing let in only single-byte
// ones. On an empty code nothing happens and a message on show stays.
void PopUpExchange::BackspaceCode() {
    if (_code.empty()) return;
    _code.pop_back();
    Refuse(Refusal::None);
    ShowCode();
}

bool PopUpExchange::IsRedeemed(const std::string& code) {
    // Parsing without exceptions turns malformed text into a value that is not an array, so an
    // unreadable list counts as no codes redeemed. A missing preference reads as an empty list.
    const auto list = nlohmann::json::parse(engine::Preferences::GetString(REDEEMED_CODES_KEY, "[]"), nullptr, false);
    if (!list.is_array()) return false;
    // The list holds digests, not codes, so the code is hashed before comparing; entries that are
    // not strings are passed over.
    const std::string digest = engine::crypto::Sha256Hex(code);
    return std::any_of(list.begin(), list.end(), [&](const nlohmann::json& d) { return d.is_string() && d.get<std::string>() == digest; });
}

void PopUpExchange::MarkRedeemed(const std::string& code) {
    // Leaves out an empty code, which is what _pendingCode holds when nothing was sent, and keeps
    // each digest in the list once.
    if (code.empty() || IsRedeemed(code)) return;
    auto list = nlohmann::json::parse(engine::Preferences::GetString(REDEEMED_CODES_KEY, "[]"), nullptr, false);
    if (!list.is_array()) {
        engine::log::Warning("PopUpExchange: the list of redeemed codes could not be read; it starts again");
        list = nlohmann::json::array();
    }
    list.push_back(engine::crypto::Sha256Hex(code));
    engine::Preferences::SetString(REDEEMED_CODES_KEY, list.dump());
    engine::Preferences::Save();
}

// Checks for an empty code first, then for one already redeemed; neither refusal reaches sendGift
// or changes _pendingCode.
PopUpExchange::Refusal PopUpExchange::Submit() {
    if (_code.empty()) return Refuse(Refusal::Empty);
    if (IsRedeemed(_code)) return Refuse(Refusal::AlreadyRedeemed);
    Refuse(Refusal::None);
    // Kept apart from _code because the player can go on typing before the answer arrives. It is
    // set before sendGift is called, so an answer given during that call already finds it.
    _pendingCode = _code;
    if (sendGift) sendGift(_code);
    else engine::log::Info("PopUpExchange: no gift service to send the code to");
    return Refusal::None;
}

std::vector<EventID> PopUpExchange::EventList() { return {EventID::ExchangedSuccess}; }

void PopUpExchange::HandleEvent(EventID eventId, const std::any& data) {
    if (eventId != EventID::ExchangedSuccess) return;
    const auto* message = std::any_cast<Qelto::ExchangedSuccessMessage>(&data);
    // The code sent last is the one redeemed: this device does not send it again.
    MarkRedeemed(_pendingCode);
    _pendingCode.clear();
    Close();
    // The pointer form of any_cast gives null when the event carries another type. The code is
    // then already marked and the pop-up closed, but no reward window opens.
    if (!message) return;
    const auto& reward = message->RewardConfig;
    auto config = std::make_shared<RewardWindowConfig>();
    // A currency chest is described by the balance before and after; other kinds pass their
    // bundles with a chest type.
    if (reward.kind == Qelto::SdkRewardConfig::Kind::CurrencyChest)
        config->SetCurrencyChestData(reward.currency.Currency, reward.currency.Before, reward.currency.After);
    else
        config->SetChestsData(reward.bundles, ChestType(reward.chestType), reward.showStarPass);
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::RewardWindow, config);
}

void RegisterGiftCodePopUp() { engine::RegisterComponent<PopUpExchange>("PopUpExchange"); }

// Returns false when there is no manager or overlay canvas. The pop-up goes under the canvas's
// "Windows" child, or under the canvas itself if that child is absent.
bool InstallGiftCodePopUp(UIManager* manager) {
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) return false;
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    // Built when it is first opened.
    manager->AddLazyWindow(UiWindows::PopUpExchange, windows ? windows : canvas->GetGameObject(),
                           LayoutWindowBuilder<PopUpExchange>(GIFT_CODE_POPUP_ADDRESS, "InstallGiftCodePopUp"));
    return true;
}

}  // namespace Zelv::UI
