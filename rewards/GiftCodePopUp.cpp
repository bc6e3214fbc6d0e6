#include "rewards/GiftCodePopUp.h"

#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/PopUps.h"
#include "ui/UIManager.h"

#include <algorithm>

namespace Zelv::UI {

using Brantle::Event::EventID;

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
        .Add("_uiTextSubmit", &PopUpExchange::_uiTextSubmit);
}

bool PopUpExchange::IsKey(const std::string& key) {
    for (const auto* row : {&_keycode_num, &_keycode_qp, &_keycode_al, &_keycode_zm})
        if (std::find(row->begin(), row->end(), key) != row->end()) return true;
    return false;
}

void PopUpExchange::Awake() {
    engine::Ref<PopUpExchange> self(this);
    auto wire = [&](engine::ui::Button* b, std::function<void()> fn) {
        if (b) _clicks.emplace_back(b, b->onClick.Add(std::move(fn)));
    };
    if (auto* templ = BtnKeycodePrefab.Get()) {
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
    _listener->DisableAll();
}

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
    ShowCode();
    if (_listener) _listener->EnableAll();
}

void PopUpExchange::Close() {
    WindowUI::Close();
    _code.clear();
    ShowCode();
    if (_listener) _listener->DisableAll();
}

void PopUpExchange::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _uiTextHeader.Get()) t->SetText(Presets::TextPresets::GetLocalization("gift_code_header"));
    if (auto* t = _uiTextSubmit.Get()) t->SetText(Presets::TextPresets::GetLocalization("gift_code_submit"));
}

void PopUpExchange::ShowCode() {
    if (auto* t = TxtCode.Get()) t->SetText(_code);
}

void PopUpExchange::Input(const std::string& key) {
    // Only the keyboard's own keys, and only up to the length a code can have.
    if (!IsKey(key) || _code.size() + key.size() > MaxCodeLength) return;
    _code += key;
    ShowCode();
}

void PopUpExchange::BackspaceCode() {
    if (_code.empty()) return;
    _code.pop_back();
    ShowCode();
}

void PopUpExchange::Submit() {
    if (_code.empty()) return;
    if (sendGift) sendGift(_code);
    else engine::log::Info("PopUpExchange: no gift service to send the code to");
}

std::vector<EventID> PopUpExchange::EventList() { return {EventID::ExchangedSuccess}; }

void PopUpExchange::HandleEvent(EventID eventId, const std::any& data) {
    if (eventId != EventID::ExchangedSuccess) return;
    const auto* message = std::any_cast<Qelto::ExchangedSuccessMessage>(&data);
    Close();
    if (!message) return;
    const auto& reward = message->RewardConfig;
    auto config = std::make_shared<RewardWindowConfig>();
    if (reward.kind == Qelto::SdkRewardConfig::Kind::CurrencyChest)
        config->SetCurrencyChestData(reward.currency.Currency, reward.currency.Before, reward.currency.After);
    else
        config->SetChestsData(reward.bundles, ChestType(reward.chestType), reward.showStarPass);
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::RewardWindow, config);
}

void RegisterGiftCodePopUp() { engine::RegisterComponent<PopUpExchange>("PopUpExchange"); }

bool InstallGiftCodePopUp(UIManager* manager) {
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) return false;
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    auto* o = engine::InstantiateTemplate(GIFT_CODE_POPUP_ADDRESS, windows ? windows : canvas->GetGameObject());
    auto* popup = o ? o->GetComponent<PopUpExchange>() : nullptr;
    if (!popup) {
        engine::log::Error("InstallGiftCodePopUp: the layout cannot be built");
        return false;
    }
    o->SetActive(false);
    manager->_popUpExchange = popup;
    return true;
}

}  // namespace Zelv::UI
