/*
 * Runs the settings window and the language pop-up, carries out a change of language, and
 * registers and installs these windows together with the summary of another account. Opening the
 * settings first loads the switches from the audio manager or the stored preferences, then
 * attaches handlers that write each change back at once. A click on a language entry goes to
 * SwitchLanguage, which loads and applies the texts, stores the choice and has the open windows
 * fill their texts again; the entries then redraw their marks. The stored preference is the one
 * record of the language in use, and the entries compare themselves with it.
 */
#include "progression/settings/SettingsWindow.h"

#include "core/flow/FlowServices.h"
#include "core/toolkit/PlayerPrefs.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "platform/sdk/QeltoSdk.h"
#include "progression/settings/RestoreProfileWindow.h"
#include "race/audio/AudioManager.h"
#include "ui/ButtonBinding.h"
#include "ui/UIManager.h"

#include <algorithm>

namespace Zelv::UI {

namespace {

using Presets::TextPresets;

// SwitchLanguage writes this key and CurrentLanguage reads it. Under another key, choices already
// stored on devices would no longer be found.
constexpr const char* LANGUAGE_PREF = "Language";
// Serves twice: as the language in use while none is stored, and as the second set of texts
// SwitchLanguage loads beside the chosen one. It has to name a resource under Config/.
constexpr const char* SHIPPED_LANGUAGE = "ChineseSimplified";

void SetText(engine::ui::Text* t, const std::string& s) {
    if (t) t->SetText(s);
}

void SetActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// The switch's handler for as long as the window is open.
void OnSwitch(ViewUI& view, SwitcherUI* sw, std::function<void(bool)> fn) {
    if (!sw) return;
    // Assignment replaces the handler of an earlier opening, so one change of the switch is never
    // handled twice.
    sw->ChangeStatusEvent = std::move(fn);
    // The clean-up holds a Ref because the switcher may be gone before the window's subscriptions
    // are disposed of.
    engine::Ref<SwitcherUI> ref(sw);
    view.WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref] {
        if (auto* s = ref.Get()) s->ChangeStatusEvent = nullptr;
    }));
}

// The switch says "on" while the manager and the preferences record "mute", so the value is
// inverted on both paths: music switched off stores MusicMute as 1 when there is no manager.
void SwitchAudio(Audio::VolumeTypes type, bool on) {
    if (auto* audio = Audio::AudioManager::Existing()) {
        audio->SwitchAudioTypeState(type, !on, true);
    } else {
        // No sound system (a run without one): the preference still follows the switch.
        engine::Preferences::SetInt(type == Audio::VolumeTypes::Music ? "MusicMute" : "EffectsMute", on ? 0 : 1);
        engine::Preferences::Save();
    }
    engine::log::Infof("SettingsWindow: {} {}", type == Audio::VolumeTypes::Music ? "music" : "sound", on ? "on" : "off");
}

// Reads from the place SwitchAudio writes to: the manager if there is one, the preference
// otherwise. A preference never stored reads as 0, so the sound counts as on; only 1 means muted.
// MusicOn follows the same rule.
bool EffectsOn() {
    if (auto* audio = Audio::AudioManager::Existing()) return !audio->IsEffectsMute();
    return engine::Preferences::GetInt("EffectsMute", 0) != 1;
}

bool MusicOn() {
    if (auto* audio = Audio::AudioManager::Existing()) return !audio->IsMusicMute();
    return engine::Preferences::GetInt("MusicMute", 0) != 1;
}

// HasInstance comes first, so that Instance is not called when the SDK has none.
bool CanRecord() { return Qelto::QeltoSdk::HasInstance() && Qelto::QeltoSdk::Instance()->CanRecord(); }

}  // namespace

// ---- settings window

SettingsWindow::SettingsWindow() {
    _topPanelState.ShowPilotSkinsButton = true;
    _topPanelState.ShowStarRoadButton = true;
    _topPanelState.ShowSettingsButton = true;
}

void SettingsWindow::DeclareFields(engine::Fields<SettingsWindow>& f) {
    f.Include<WindowUI>()
        .Add("_soundHeader", &SettingsWindow::_soundHeader)
        .Add("_musicHeader", &SettingsWindow::_musicHeader)
        .Add("_replaysHeader", &SettingsWindow::_replaysHeader)
        .Add("_socialHeader", &SettingsWindow::_socialHeader)
        .Add("_languageHeader", &SettingsWindow::_languageHeader)
        .Add("_selectedLanguageText", &SettingsWindow::_selectedLanguageText)
        .Add("_helpText", &SettingsWindow::_helpText)
        .Add("_consentLabel", &SettingsWindow::_consentLabel)
        .Add("_versionText", &SettingsWindow::_versionText)
        .Add("_backgroundBackButton", &SettingsWindow::_backgroundBackButton)
        .Add("_communityChatButton", &SettingsWindow::_communityChatButton)
        .Add("_communityForumButton", &SettingsWindow::_communityForumButton)
        .Add("_languageButton", &SettingsWindow::_languageButton)
        .Add("_helpButton", &SettingsWindow::_helpButton)
        .Add("_withdrawConsentButton", &SettingsWindow::_withdrawConsentButton)
        .Add("_manualLoginButton", &SettingsWindow::_manualLoginButton)
        .Add("BtnExchange", &SettingsWindow::BtnExchange)
        .Add("BtnCopyUserID", &SettingsWindow::BtnCopyUserID)
        .Add("_versionButton", &SettingsWindow::_versionButton)
        .Add("_soundSwitcher", &SettingsWindow::_soundSwitcher)
        .Add("_musicSwitcher", &SettingsWindow::_musicSwitcher)
        .Add("_replaysSwitcher", &SettingsWindow::_replaysSwitcher)
        .Add("_shareSwitcher", &SettingsWindow::_shareSwitcher)
        .Add("TxtUserID", &SettingsWindow::TxtUserID)
        .Add("ReplayPart", &SettingsWindow::ReplayPart)
        .Add("SharePart", &SettingsWindow::SharePart);
}

// SwitchLanguage calls this again while the window is open, so whatever stands here must bear
// being repeated. The version text is left to Open, and a user id already revealed in it therefore
// survives a change of language.
void SettingsWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* b = _manualLoginButton.Get()) b->GetGameObject()->SetActive(false);
    SetText(_soundHeader.Get(), TextPresets::GetLocalization("SOUND"));
    SetText(_musicHeader.Get(), TextPresets::GetLocalization("MUSIC"));
    SetText(_replaysHeader.Get(), TextPresets::GetLocalization("REPLAYS_SWITCH_HEADER"));
    SetText(_socialHeader.Get(), TextPresets::GetLocalization("SOCIAL_HEADER"));
    SetText(_languageHeader.Get(), TextPresets::GetLocalization("LANGUAGE"));
    SetText(_selectedLanguageText.Get(), TextPresets::GetLocalization("CURRENT_LANGUAGE"));
    SetText(_helpText.Get(), TextPresets::GetLocalization("HELPSHIFT_CONVERSATION"));
    SetText(_consentLabel.Get(), TextPresets::GetLocalization("GDPR_LABEL"));
}

void SettingsWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<SettingsWindow> self(this);
    auto& subs = WindowActiveSubscriber;
    // Captures nothing, so the handlers below can copy it without holding on to the window.
    // Without a manager the click does nothing.
    auto open = [](UiWindows id) {
        if (auto* m = UIManager::Instance()) m->OpenWindow(id);
    };
    BindClickWhileOpen(subs, _backgroundBackButton.Get(), [self] {
        if (auto* w = self.Get()) w->Close();
    });
    // The system browser through SDL; an address is checked before it leaves, never run as a command.
    BindClickWhileOpen(subs, _communityChatButton.Get(), [] { engine::device::OpenUrl(engine::Settings::Instance().ChatInviteUrl()); });
    BindClickWhileOpen(subs, _communityForumButton.Get(), [] { engine::device::OpenUrl(engine::Settings::Instance().ForumUrl()); });
    BindClickWhileOpen(subs, _languageButton.Get(), [open] { open(UiWindows::PopUpSelectLanguage); });
    BindClickWhileOpen(subs, _helpButton.Get(), [] {});
    BindClickWhileOpen(subs, _withdrawConsentButton.Get(), [open] { open(UiWindows::WithdrawConsent); });
    BindClickWhileOpen(subs, BtnExchange.Get(), [self] {
        if (auto* w = self.Get()) w->OpenExchangeWindow();
    });
    BindClickWhileOpen(subs, BtnCopyUserID.Get(), [self] {
        if (auto* w = self.Get()) w->CopyUserID();
    });
    BindClickWhileOpen(subs, _versionButton.Get(), [self] {
        auto* w = self.Get();
        // The first click adds the user id below the version, and the flag makes further clicks do
        // nothing until Open resets it. Without player progress the id is left blank.
        if (!w || w->_userIdShown) return;
        w->_userIdShown = true;
        const auto* progress = Data::UserProgress::Instance();
        SetText(w->_versionText.Get(), VersionText() + "\n user id: " + (progress ? progress->UserID : std::string()));
    });
    // What the player can exchange, share or replay is decided anew whenever the buttons are
    // bound, so these parts are switched both on and off here rather than only hidden.
    if (auto* b = BtnExchange.Get()) b->GetGameObject()->SetActive(Data::GameSetting::CanExchange());
    SetActive(SharePart.Get(), CanRecord());
    SetActive(ReplayPart.Get(), Data::GameSetting::ReplayValid);
}

// Both Open and the version button start from this text, which lets the button append the id
// without reading back what is displayed.
std::string SettingsWindow::VersionText() {
    return std::string("app ver. ") + std::string(Data::CoreData::APP_VERSION) + " \n andr.app ver. " +
           std::to_string(Data::CoreData::ANDR_INT_APP_VERSION);
}

void SettingsWindow::Open(bool isForce) {
    // The switches get their state before the handlers below are attached, so setting the initial
    // state cannot reach those handlers and write preferences back.
    if (auto* s = _soundSwitcher.Get()) s->Initialize(EffectsOn());
    if (auto* s = _musicSwitcher.Get()) s->Initialize(MusicOn());
    if (auto* s = _replaysSwitcher.Get()) s->Initialize(Data::UserProfile().IsReplaysOn());
    if (auto* s = _shareSwitcher.Get()) s->Initialize(Brantle::BoolPlayerPref::Get(Brantle::BoolPrefKey::ByteDanceShared));
    OnSwitch(*this, _soundSwitcher.Get(), [](bool on) { SwitchAudio(Audio::VolumeTypes::Effects, on); });
    OnSwitch(*this, _musicSwitcher.Get(), [](bool on) { SwitchAudio(Audio::VolumeTypes::Music, on); });
    OnSwitch(*this, _replaysSwitcher.Get(), [](bool on) {
        Data::UserProfile().SetIsReplaysOn(on);
        engine::Preferences::Save();
        engine::log::Infof("SettingsWindow: shadow rover {}", on ? "on" : "off");
    });
    OnSwitch(*this, _shareSwitcher.Get(), [](bool on) { Brantle::BoolPlayerPref::Set(Brantle::BoolPrefKey::ByteDanceShared, on, true); });
    // A switch missing from the layout is logged as off.
    auto onOff = [](SwitcherUI* sw) { return sw && sw->IsOn() ? "on" : "off"; };
    engine::log::Infof("SettingsWindow: opened (sound {}, music {}, shadow rover {})", onOff(_soundSwitcher.Get()),
                       onOff(_musicSwitcher.Get()), onOff(_replaysSwitcher.Get()));
    // The flag and the version text are reset together. With the flag left true, the text would
    // lose the id and the button would refuse to add it again.
    _userIdShown = false;
    SetText(_versionText.Get(), VersionText());
    SetText(TxtUserID.Get(), "ID:" + engine::device::DeviceId());
    // The base class opens last, when the switches and texts already hold their values.
    WindowUI::Open(isForce);
}

void SettingsWindow::OpenExchangeWindow() {
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::PopUpExchange);
}

void SettingsWindow::CopyUserID() {
    // This is the device id, the same value Open writes into TxtUserID. The id revealed by the
    // version button comes from UserProgress instead.
    const std::string id = engine::device::DeviceId();
    // The message needs the SDK, the copying does not: without an SDK the id still reaches the
    // clipboard.
    if (auto* sdk = Flow::Services().sdk) sdk->ShowToast("复制成功", false, 1.f);
    engine::device::SetClipboardText(id);
}

// ---- language entries and pop-up

void LanguageCollectionItemUI::DeclareFields(engine::Fields<LanguageCollectionItemUI>& f) {
    // The language field is both the name handed to SwitchLanguage and the one compared with the
    // stored choice, so it has to match the resource name under Config/ exactly, as
    // "ChineseSimplified" does.
    f.Add("_background", &LanguageCollectionItemUI::_background)
        .Add("_defaultSprite", &LanguageCollectionItemUI::_defaultSprite)
        .Add("_selectedSprite", &LanguageCollectionItemUI::_selectedSprite)
        .Add("language", &LanguageCollectionItemUI::language)
        .Add("_button", &LanguageCollectionItemUI::_button);
}

void LanguageCollectionItemUI::Awake() {
    auto* b = _button.Get();
    if (!b) return;
    engine::Ref<LanguageCollectionItemUI> self(this);
    // Bound for the life of the entry, not for one opening of the pop-up as the window's buttons
    // are. The token is kept so that OnDestroy can remove exactly this handler.
    _clickToken = b->onClick.Add([self] {
        auto* item = self.Get();
        if (!item) return;
        // A failed switch leaves the stored language as it was, so the marks are still right and
        // need no update.
        if (SwitchLanguage(item->language)) {
            // Every entry shows the new choice; the pop-up stays open over the refreshed texts.
            for (auto* other : engine::FindObjectsOfType<LanguageCollectionItemUI>()) other->UpdateState();
        }
    });
}

void LanguageCollectionItemUI::OnDestroy() {
    if (auto* b = _button.Get(); b && _clickToken) b->onClick.Remove(_clickToken);
    // A token of 0 stands for no handler, which makes a repeated call do nothing.
    _clickToken = 0;
}

// The mark is worked out from the stored preference each time instead of being kept in the entry,
// so updating all entries both sets the new mark and clears the old one. Without a selected sprite
// the chosen entry shows the default one.
void LanguageCollectionItemUI::UpdateState() {
    auto* bg = _background.Get();
    if (!bg) return;
    const bool selected = language == CurrentLanguage();
    bg->SetSprite(selected && !_selectedSprite.empty() ? _selectedSprite : _defaultSprite);
}

void PopUpSelectLanguage::DeclareFields(engine::Fields<PopUpSelectLanguage>& f) {
    f.Include<WindowUI>()
        .Add("_backButton", &PopUpSelectLanguage::_backButton)
        .Add("_backgroundBackButton", &PopUpSelectLanguage::_backgroundBackButton)
        .Add("_headerText", &PopUpSelectLanguage::_headerText)
        .Add("_uiButtons", &PopUpSelectLanguage::_uiButtons);
}

// Called again by SwitchLanguage while the pop-up is open, which is how its header changes
// language in place.
void PopUpSelectLanguage::InitTextFields() { SetText(_headerText.Get(), TextPresets::GetLocalization("LANGUAGE")); }

void PopUpSelectLanguage::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<PopUpSelectLanguage> self(this);
    auto close = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    BindClickWhileOpen(WindowActiveSubscriber, _backButton.Get(), close);
    BindClickWhileOpen(WindowActiveSubscriber, _backgroundBackButton.Get(), close);
    for (auto& e : _uiButtons)
        if (auto* item = e.Get()) item->UpdateState();
}

// The marks are refreshed before the window opens, since the language may have changed since the
// entries were last updated.
void PopUpSelectLanguage::Open(bool isForce) {
    for (auto& e : _uiButtons)
        if (auto* item = e.Get()) item->UpdateState();
    WindowUI::Open(isForce);
}

// ---- the language in use

std::string CurrentLanguage() { return engine::Preferences::GetString(LANGUAGE_PREF, SHIPPED_LANGUAGE); }

// Every step that can fail comes before the preference is written, so a result of false means the
// stored choice is unchanged and no window was refilled. Choosing the language already in use runs
// through all the steps and returns true.
bool SwitchLanguage(const std::string& language) {
    // The name becomes part of a resource path, so only the letters A to Z in either case pass:
    // "ChineseSimplified" is accepted, "zh-CN" and "a/b" are refused. The test for an empty name
    // is needed because all_of is true for an empty range.
    const bool plainName = !language.empty() && std::all_of(language.begin(), language.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!plainName) {
        engine::log::Warningf("SwitchLanguage: not a language name: \"{}\"", language);
        return false;
    }
    auto texts = engine::content::LoadTextResource("Config/" + language);
    auto shipped = engine::content::LoadTextResource(std::string("Config/") + SHIPPED_LANGUAGE);
    if (!texts) {
        engine::log::Warningf("SwitchLanguage: no localisation for {}", language);
        return false;
    }
    try {
        // If the shipped language cannot be loaded, the chosen one is passed in both places, so
        // its absence does not prevent the switch. A standard exception thrown here ends as a
        // logged failure instead of leaving through the click handler.
        TextPresets::ApplyLocalization(texts, shipped ? shipped : texts);
    } catch (const std::exception& e) {
        engine::log::Errorf("SwitchLanguage: the localisation of {} cannot be read: {}", language, e.what());
        return false;
    }
    // Has to happen before the function returns, because the entries read this preference to place
    // their marks as soon as they see true.
    engine::Preferences::SetString(LANGUAGE_PREF, language);
    engine::Preferences::Save();
    // The open windows show their texts again in the new language, in place.
    if (auto* m = UIManager::Instance())
        for (auto* w : m->OpenWindows()) w->InitTextFields();
    engine::log::Infof("SwitchLanguage: {}", language);
    return true;
}

// ---- installation

void RegisterSettingsComponents() {
    engine::RegisterComponent<SettingsWindow>("SettingsWindow");
    engine::RegisterComponent<PopUpSelectLanguage>("PopUpSelectLanguage");
    engine::RegisterComponent<LanguageCollectionItemUI>("LanguageCollectionItemUI");
    // Registered with the settings because InstallSettingsWindows installs this window as well.
    engine::RegisterComponent<RestoreProfileWindow>("RestoreProfileWindow");
}

bool InstallSettingsWindows(UIManager* manager) {
    // A missing manager and a manager without an overlay canvas are treated alike: nothing is
    // added and the result is false.
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallSettingsWindows: there is no interface to hold the settings");
        return false;
    }
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    // The windows go under the canvas's "Windows" child if it has one, otherwise directly under
    // the canvas object.
    engine::GameObject* parent = windows ? windows : canvas->GetGameObject();
    // Each is built when it is first opened.
    auto* s = manager->AddLazyWindow(UiWindows::Settings, parent,
                                     LayoutWindowBuilder<SettingsWindow>(SETTINGS_WINDOW_ADDRESS, "InstallSettingsWindows"));
    auto* l = manager->AddLazyWindow(UiWindows::PopUpSelectLanguage, parent,
                                     LayoutWindowBuilder<PopUpSelectLanguage>(LANGUAGE_POPUP_ADDRESS, "InstallSettingsWindows"));
    // held, opened by nothing yet
    manager->AddLazyWindow(UiWindows::RestoreProfileWindow, parent,
                           LayoutWindowBuilder<RestoreProfileWindow>(RESTORE_PROFILE_WINDOW_ADDRESS, "InstallSettingsWindows"));
    // First among the windows, so that what the settings open (consent, gift code) draws above them.
    if (l) l->SetSiblingIndex(0);
    // Moved to the front after the pop-up, which pushes the pop-up from index 0 to 1, so the
    // language list draws above the settings. Swapping the two calls would reverse that.
    if (s) s->SetSiblingIndex(0);
    return true;
}

}  // namespace Zelv::UI
