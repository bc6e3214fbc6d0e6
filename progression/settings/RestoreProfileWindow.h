#pragma once
// The summary of another account's progress (id, stars, missions, parts, currencies) with a
// confirmation panel for switching to it and one for keeping this one. Neither answer changes
// anything: the window shows and confirms only.
#include "data/catalogue/RewardRecords.h"
#include "data/profile/Wallet.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"
#include "ui/widgets/Widgets.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelv::UI {

struct RestoreProfileWindowConfig : BaseWindowConfig {
    std::string ID;
    int ttl_stars = 0;
    int ttl_mission_count = 0;
    int ttl_rover_parts_count = 0;
    std::vector<Backend::SubclassCurrency> wallet;
};

class RestoreProfileWindow : public WindowUI {
public:
    engine::Ref<engine::GameObject> _informationPanel, _switchPanel, _keepPanel;
    engine::Ref<CustomSliderUI> _starSlider;
    engine::Ref<engine::GameObject> _currencyContainer;  // its children are the currency slots
    engine::Ref<engine::ui::Text> _header, _nameText, _starsText, _missionsLabel, _missionsText, _partsLabel, _partsText,
        _switchLabel, _switchText, _keepText, _confirmSwitchText, _confirmKeepText;
    engine::Ref<engine::ui::Button> _switchButton, _closeButton, _confirmSwitchButton, _backFromSwitchButton, _confirmKeepButton,
        _backFromKeepButton;

    static void DeclareFields(engine::Fields<RestoreProfileWindow>& f);
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
    void Close() override;
    void TrySwitchAccount();
    void TryNotSwitchAccount();
    void CloseSwitchAccount();
    void NotSwitchAccount();
    void CloseNotSwitchAccount();
    void SwitchAccount() { Close(); }
    // The wallet's coins, crystals and keycards in its order, as entries of their own (not the
    // player's); an id that names no currency is skipped with a warning.
    static std::vector<std::shared_ptr<GameCurrency::Currency>> GetAnotherAccountCurrency(const std::vector<Backend::SubclassCurrency>& wallet);
    const std::vector<std::shared_ptr<GameCurrency::Currency>>& ShownWallet() const { return _otherProfileWalletState; }

private:
    void ShowPanel(int which);
    std::shared_ptr<RestoreProfileWindowConfig> _restoreConfig;
    std::vector<std::shared_ptr<GameCurrency::Currency>> _otherProfileWalletState;
};

inline constexpr const char* RESTORE_PROFILE_WINDOW_ADDRESS = "Assets/UI/Settings/RestoreProfileWindow.prefab";

}  // namespace Zelv::UI
