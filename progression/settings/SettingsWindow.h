#pragma once
// The settings window (sound, music, shadow rover and share switches, the language list, the
// community links, withdrawing consent, the gift code and the player id) and the language pop-up,
// whose entries switch the interface's language in place.
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"
#include "ui/widgets/Widgets.h"

#include <string>
#include <vector>

namespace Zelv::UI {

class UIManager;

class SettingsWindow : public WindowUI {
public:
    engine::Ref<engine::ui::Text> _soundHeader, _musicHeader, _replaysHeader, _socialHeader, _languageHeader;
    engine::Ref<engine::ui::Text> _selectedLanguageText, _helpText, _consentLabel, _versionText;
    engine::Ref<engine::ui::Button> _backgroundBackButton, _communityChatButton, _communityForumButton, _languageButton,
        _helpButton, _withdrawConsentButton, _manualLoginButton, BtnExchange, BtnCopyUserID, _versionButton;
    engine::Ref<SwitcherUI> _soundSwitcher, _musicSwitcher, _replaysSwitcher, _shareSwitcher;
    engine::Ref<engine::ui::Text> TxtUserID;
    engine::Ref<engine::GameObject> ReplayPart, SharePart;

    SettingsWindow();
    static void DeclareFields(engine::Fields<SettingsWindow>& f);

    TopPanel::State TopPanelState() const override { return _topPanelState; }
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
    void Close() override { WindowUI::Close(); }
    void Maximize(bool withAnimation) override { WindowUI::Maximize(withAnimation); }
    void Minimize(bool) override { Close(); }
    void OpenExchangeWindow();
    void CopyUserID();

    static std::string VersionText();

private:
    bool _userIdShown = false;
};

class LanguageCollectionItemUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _background;
    std::string _defaultSprite, _selectedSprite;
    std::string language;  // the localisation's name, as its file in content/Config/
    engine::Ref<engine::ui::Button> _button;

    static void DeclareFields(engine::Fields<LanguageCollectionItemUI>& f);
    void Awake() override;
    void OnDestroy() override;
    // The background shows the selected sprite for the language in use, the default one otherwise.
    void UpdateState();

private:
    uint64_t _clickToken = 0;
};

class PopUpSelectLanguage : public WindowUI {
public:
    engine::Ref<engine::ui::Button> _backButton, _backgroundBackButton;
    engine::Ref<engine::ui::Text> _headerText;
    std::vector<engine::Ref<LanguageCollectionItemUI>> _uiButtons;

    static void DeclareFields(engine::Fields<PopUpSelectLanguage>& f);
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
};

// The interface's language: the preference "Language" (default the shipped localisation).
std::string CurrentLanguage();
// Loads content/Config/<language>.json as the localisation, stores the choice and refreshes the
// texts of every open window; false (nothing changes) for a language without a readable file.
bool SwitchLanguage(const std::string& language);

inline constexpr const char* SETTINGS_WINDOW_ADDRESS = "Assets/UI/Settings/SettingsWindow.prefab";
inline constexpr const char* LANGUAGE_POPUP_ADDRESS = "Assets/UI/Settings/PopUpSelectLanguage.prefab";

void RegisterSettingsComponents();
// Builds both windows under the interface's windows and hands them to the window manager.
bool InstallSettingsWindows(UIManager* manager);

}  // namespace Zelv::UI
