#pragma once
// The card of one rover part: name, rarity, category, icon, level, property rows with the next
// level's gain, the bar of cards held against the next level's need, copies, modifiers and an
// extra property bought at the maximum level. Its action is the upgrade: the next level's price
// is paid, the level rises through the player progress, the card animates, and a level that adds
// a copy opens the doubling window.
#include "core/toolkit/HandlerList.h"
#include "data/catalogue/CompositeResource.h"
#include "data/profile/ProfileItems.h"
#include "engine/reactive/Disposable.h"
#include "progression/upgrade/PartDoubling.h"
#include "progression/upgrade/PartPropertyRow.h"
#include "progression/upgrade/PartWindowConfig.h"
#include "ui/Buttons.h"
#include "ui/UIManager.h"
#include "ui/ViewUI.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/Particles.h"
#include "ui/widgets/Tips.h"
#include "ui/widgets/Tooltip.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::Upgrade {

using GameCurrency::CurrencyItem;

class PartUpgradeWindow : public UI::WindowUI {
public:
    using UpgradeWindowState = Upgrade::UpgradeWindowState;
    // How the next draw of the level-dependent data goes: at once, animated, or at once without the
    // copies (the doubling window shows the new copy first).
    enum class OpenWindowType : int { Open = 0, Upgrade = 1, UpgradeWithoutAnim = 2 };

    // What the card needs from the screens above it (the garage's play button check).
    struct Hooks {
        static inline std::function<void()> checkPlayButton;
    };
    // Raised with the part id once an upgrade has been paid and saved (the level has risen).
    static inline CoreToolkit::HandlerList<const std::string&> OnPartUpgraded;

    engine::Ref<engine::ui::Button> _backButton;
    engine::Ref<engine::ui::Button> _backgroundButton;
    engine::Ref<UI::ApplyAnimatedButtonWithGrayscale> _upgradeButton;
    engine::Ref<engine::ui::Text> _upgradeButtonText;
    engine::Ref<engine::ui::Button> _infoButton;
    engine::Ref<UI::UITipAnchorComponent> _extraDescriptionBubble;
    engine::Ref<engine::ui::Text> _nameText;
    engine::Ref<engine::ui::Text> _levelText;
    engine::Ref<engine::ui::Text> _rarityText;
    engine::Ref<engine::ui::Text> _categoryText;
    engine::Ref<engine::GameObject> _copiesBlock;
    engine::Ref<engine::ui::Text> _countLabelText;
    engine::Ref<engine::ui::Text> _countValueText;
    engine::Ref<engine::ui::Text> _nextCountLevelText;
    engine::Ref<engine::ui::Text> _planetText;
    engine::Ref<engine::ui::CanvasGroup> _levelShineGroup;
    engine::Ref<UI::UIParticleSystem> _levelShineParticles;
    engine::Ref<engine::ui::Image> _partImage;
    engine::Ref<UI::CardSliderAnimationUI> _cardSlider;
    engine::Ref<engine::GameObject> _propertiesContainer;
    engine::Ref<engine::ui::RectTransform> _uiTooltipNotEnoughCardsPosition;
    engine::Ref<UI::TooltipUI> _tooltip;
    engine::Ref<engine::GameObject> _extraBlock;
    engine::Ref<engine::ui::Text> _extraHeaderText;
    engine::Ref<engine::ui::Text> _extraText;
    engine::Ref<engine::ui::Text> _extraLevelRequirementText;
    engine::Ref<UI::ApplyAnimatedButtonWithGrayscale> _extraBuyButton;
    engine::Ref<engine::GameObject> _extraAvailableMarker;
    engine::Ref<engine::GameObject> _modifierBlock;
    engine::Ref<engine::ui::Text> _modifierHeaderText;
    engine::Ref<engine::ui::Text> _modifierNoteText;
    engine::Ref<UI::ScaleBumpAnimationUI> _levelTextAnimation;
    engine::Ref<UI::ScaleBumpAnimationUI> _partCountValueAnimation;
    engine::Ref<PartShineAnimationUI> _partShineAnimation;
    engine::Ref<UI::UIParticleSystem> _idleParticles;
    engine::Ref<engine::ui::Image> _mainShineImage;
    std::vector<engine::Ref<engine::ui::Image>> _partRarityShineImages;
    std::vector<engine::Ref<engine::ui::Image>> _partRarityDownshineImages;
    std::vector<engine::ui::ColorF> _partRarityShineImageColors;      // one a rarity
    std::vector<engine::ui::ColorF> _partRarityDownshineImageColors;  // one a rarity
    engine::Ref<engine::ui::RectTransform> _rarityTextGlow;
    engine::Vector2 _rarityTextGlowRestPosition{0, 0};

    float _upgradeAnimationDelay = 0.3f;
    float _levelTextAnimDelay = 0.7f;
    float _propertyContainerAnimDelay = 1.1f;
    float _delayBetweenPropertyUpdate = 1.05f;
    float _partCountAfterOpenAnimDelay = 0.7f;
    float _partCountValueAnimDelay = 0.7f;

    static void DeclareFields(engine::Fields<PartUpgradeWindow>& f);

    // ---- derived values
    const ConstructorPartWindowConfig* Config() const { return _partConfig.get(); }
    Data::RoverPartPtr Part() const;
    std::string PartId() const { return _partConfig ? _partConfig->PartID : std::string(); }
    UpgradeWindowState WindowState() const;
    int CurrentPartLevel() const;
    bool IsPartReachMaxLevel() const;
    // The next level's price; none at the maximum level or when the price table lacks the level.
    std::optional<CompositeResource> NextLevelPrice() const;
    CurrencyItem CurrentPartUpgradeCurrencyPrice() const;
    int NeededCoinsToUpgrade() const;
    // The first currency of the next level's price the wallet is short of, by the missing amount.
    std::optional<CurrencyItem> UpgradeShortfall() const;
    std::optional<CurrencyItem> CurrentPartExtraCurrencyPrice() const;
    // What the wallet lacks for the extra, in the extra price's own currency (0 of it: nothing).
    CurrencyItem NeededCoinsToExtra() const;
    int CurrentPartUpgradeCardPrice() const;
    int PartFreeCards() const;
    bool IsEnoughCardsToUpgrade() const;
    bool IsPackage() const;
    OpenWindowType CurrentOpenWindowType() const { return _openWindowType; }
    const std::shared_ptr<Data::ProfileItems::UserPart>& OwnedPart() const { return _partUserProgress; }

    // ---- window operations
    void Awake() override;
    void SetWindowConfig(std::shared_ptr<UI::BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Minimize(bool withAnimation) override;
    void Close() override;
    void PartUpgradeClick();
    void OnPartInfoClick();
    void OnBuyExtraClick();
    void SetInteractableButtons(bool interactable);

    // The rows bound to the properties shown (the toolbar row included), in order.
    std::vector<RoverPartPropertyUI*> PropertyRows() const;
    const engine::tween::Sequence& UpgradeSequence() const { return _partUpgradeSequence; }
    const engine::tween::Sequence& CountSequence() const { return _partCountOpen; }
    UI::ApplyAnimatedButtonWithGrayscale* UpgradeButton() const { return _upgradeButton.Get(); }

private:
    void UnwrapPartData();
    void UnwrapLevelDependedData();
    void UnwrapRarityData();
    std::optional<engine::tween::Sequence> UpdatePartProperties(bool withAnimation);
    void DrawCardLevel(bool isMaxLevel);
    void DrawPartLevelValue(int level);
    void DrawPartModifiers();
    void DrawPartCount();
    void DrawUpgradeButton();
    void DrawExtraBuyButton();
    engine::tween::Sequence LevelLineAnimation(int newLevel);
    void OpenNotEnough(const CurrencyItem& needed);
    // The floating tooltip over the upgrade button.
    void ShowTooltip(const std::string& text);
    void OpenDoubling();
    // The owned part, or the level-0 stand-in a package is drawn with.
    const Data::ProfileItems::UserPart* ShownPart() const;

    std::shared_ptr<ConstructorPartWindowConfig> _partConfig;
    std::shared_ptr<Data::ProfileItems::UserPart> _partUserProgress;
    std::shared_ptr<Data::ProfileItems::UserPart> _packagePart;
    OpenWindowType _openWindowType = OpenWindowType::Open;
    engine::tween::Sequence _partUpgradeSequence;
    engine::tween::Sequence _partCountOpen;
    engine::tween::Sequence _levelLine;
    std::vector<engine::Ref<RoverPartPropertyUI>> _rows;
};

// Registers the part windows' components.
void RegisterPartWindows();

inline constexpr const char* PART_UPGRADE_WINDOW_ADDRESS = "Assets/UI/PartUpgrade/PartUpgradeWindow.prefab";
inline constexpr const char* PART_DOUBLING_WINDOW_ADDRESS = "Assets/UI/PartUpgrade/PartDoublingWindow.prefab";

// Builds the part card and the doubling window into the manager's window layer.
bool InstallPartWindows(UI::UIManager* manager);
// Opens the card of a part (the garage's part taps).
void OpenPartWindow(const std::string& partId);

}  // namespace Zelv::Upgrade
