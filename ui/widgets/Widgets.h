#pragma once
// Widgets the screens are built from: badges and the game-wide notification registry, the
// currency slot and its count animation, the top bar's currency row, the value-only slider, the
// slider with a progress text and the on/off switch.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/Currency.h"
#include "data/profile/Notifiers.h"
#include "data/profile/Wallet.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/reactive/Disposable.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "ui/widgets/MaterialComponents.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/SpriteHelperUI.h"
#include "ui/TopPanel.h"
#include "ui/ViewUI.h"
#include "core/flow/FlowServices.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/Tips.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zelv::UI {

using GameCurrency::CurrencyTypes;
using engine::tween::EaseType;

// --- badges

class NotificationMark : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _flag;
    engine::Ref<engine::ui::Text> _flagText;
    engine::Ref<engine::ui::Image> _circle;
    engine::Ref<engine::ui::Text> _circleCounter;
    engine::Ref<UITipAnchorComponent> _tip;
    bool _showExactAmount = true;
    bool AllowTip = false;
    // The flag text's localisation, found on its object when the badge is made (may be absent).
    engine::Ref<UITextLocalization> FlagTextLocalization;

    static void DeclareFields(engine::Fields<NotificationMark>& f);
    void Awake() override;

    void Refresh(const INotifier& notifier);
    void FlagState(Presets::InGameText gameText);
    void CircleState(int circle);
    void Hide();

private:
    void SetFlag(bool on);
    void SetCircle(bool on);
    void CloseTip();
};

enum class NotificationName { ShopNew = 0 };
enum class ModifyType { Add = 0, Remove = 1 };
struct NotificationChanged {
    ModifyType Type;
    NotificationName Name;
};

// Named game-wide notifications of this run (not saved). Every register or done raises the event,
// changed or not.
class GameNotification {
public:
    static inline std::set<NotificationName> Notifications;
    static inline CoreToolkit::HandlerList<const NotificationChanged&> OnNotificationChanged;

    static bool HasNotification(NotificationName name);
    static void RegisterNotification(NotificationName name, bool isTemp = false);
    static void MarkNotificationDone(NotificationName name);
    // Adds and removes a handler of OnNotificationChanged.
    static int Subscribe(std::function<void(const NotificationChanged&)> handler);
    static void Unsubscribe(int id);
    static void Reset();
};

// --- currency slot

// What one change of a slot's balance animates: the number to end on and, depending on the kind,
// the number to count from and the bounds of the star bar.
struct CurrencySlotAnimationConfig {
    CurrencyTypes CurrencyType = CurrencyTypes::COINS;
    int ToValue = 0;
    std::optional<int> FromValue, MinValue, MaxValue;

    static CurrencySlotAnimationConfig GetSimpleConfig(int to);
    static CurrencySlotAnimationConfig GetCoinsSlotConfig(int from, int to);
    static CurrencySlotAnimationConfig GetStarSlotConfig(int from, int to, int min, int max);
};

// The part every slot animation shares: the icon swells while its material flashes, then snaps
// back; each kind adds what the number (and the star bar) do meanwhile. A sequence is the first
// look (InitialCallback), the swell (GetIconScaleSequence), the punch (GetIconPunchSequence) and
// Completed.
class BaseCurrencySlotAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _icon;
    // Flashes the icon's material: the property runs from 1 to 0 while the icon swells (0 after).
    engine::Ref<UIMaterialPropertyHandler> _materialPropertyHandler;
    // The icon swells to this scale, then punches back to 1.
    engine::Vector3 _currencyIcomScaleTargetValue{1.2f, 1.2f, 1.2f};
    float _currencyIconScaleDuration = 0.2f;
    EaseType _currencyIconScaleEase = EaseType::InQuad;
    float _currencyIconPunchDuration = 0.2f;
    EaseType _currencyIconPunchEase = EaseType::OutBack;
    // Raised at the end of each sequence.
    CoreToolkit::HandlerList<> Completed;
    // The configuration of the next sequence, written by the slot before it asks for one.
    CurrencySlotAnimationConfig _config;

    static void DeclareFields(engine::Fields<BaseCurrencySlotAnimationUI>& f);

    void Setup(std::function<void(int)> setter) { _setter = std::move(setter); }
    // Set up for a wallet entry: keeps the setter; a kind may also show the entry's balance.
    virtual void Setup(const GameCurrency::Currency& model, std::function<void(int)> setter);
    void SetupAnimation(const CurrencySlotAnimationConfig& config) { _config = config; }
    // A new sequence for _config, unplayed; it is also kept as the last sequence.
    virtual engine::tween::Sequence GetAnimationSequence();
    // The slot lets its animation take its start values when the slot is made.
    virtual void SetInitialValues() { _wasInit = true; }
    bool _wasInit = false;
    // Whether the last sequence still plays.
    bool IsPlaying() const { return _hasSequence && _sequence.IsPlaying(); }
    // Manual triggers for trying a look out while the game runs: a sequence for _config, played.
    void PlaySequence();
    static bool IsPlayMode();

protected:
    // What the number (and bar) show when the sequence starts: the target.
    virtual void InitialCallback(const CurrencySlotAnimationConfig& config);
    // Appends the swell with its flash, with the scale ease.
    virtual void GetIconScaleSequence(engine::tween::Sequence& seq);
    // Appends the punch: the icon back to scale 1 with the punch ease.
    virtual void GetIconPunchSequence(engine::tween::Sequence& seq, const CurrencySlotAnimationConfig& config);
    void EnsureInit() {
        if (!_wasInit) SetInitialValues();
    }
    engine::Transform* IconTransform() const { return _icon.Get() ? _icon.Get()->GetTransform() : nullptr; }
    std::function<void(int)> _setter;
    engine::tween::Sequence _sequence;
    bool _hasSequence = false;
};

// Counts the slot's number from one value to another while the icon swells and punches back.
// The number shown stays between the two values (the punch's overshoot shapes only the icon) and
// ends on the target exactly.
class CurrencySlotCoinsAnimationUI : public BaseCurrencySlotAnimationUI {
public:
    // A gain of DeltaCap or more counts for DurationCap seconds.
    static constexpr double DeltaCap = 100.0;
    static constexpr double DurationCap = 1.0;

    static void DeclareFields(engine::Fields<CurrencySlotCoinsAnimationUI>& f);

    // Duration of a count: (to - from) / DeltaCap seconds, clamped to [0, DurationCap]; a decrease
    // jumps at once.
    static double CountDuration(int from, int to);
    // A sequence counting from one value to another (FromValue and ToValue of _config).
    engine::tween::Sequence GetSequence(int from, int to);

protected:
    // Shows FromValue (ToValue when none is given).
    void InitialCallback(const CurrencySlotAnimationConfig& config) override;
    // The count with the punch joined to it.
    void GetIconPunchSequence(engine::tween::Sequence& seq, const CurrencySlotAnimationConfig& config) override;

private:
    float _count = 0;
};

class CustomSliderUI;

// The stars slot: the number and the star bar move to the new balance at once when the icon
// snaps back, and a bright segment over the bar marks the stars just gained, then shrinks away.
class CurrencySlotStarAnimationUI : public BaseCurrencySlotAnimationUI {
public:
    engine::Ref<CustomSliderUI> _customSlider;
    engine::Ref<engine::ui::RectTransform> _customSliderShine;
    float _customSliderShineDuration = 0;
    EaseType _customSliderShineEase = EaseType::Unset;

    static void DeclareFields(engine::Fields<CurrencySlotStarAnimationUI>& f);

    // Also puts the bar on the current star-road stage at the displayed balance.
    void Setup(const GameCurrency::Currency& model, std::function<void(int)> setter) override;
    // Stars the shine covers for a change: none for no change, one when the balance passes the
    // bar's end, else the gain (never negative).
    static int ShineUnits(const CurrencySlotAnimationConfig& config);
    // A manual trigger: the top bar's stars slot counts to the real star balance plus one.
    static void PlayStarSequence();

protected:
    // Applies the bounds to the bar and shows the start value on bar and number.
    void InitialCallback(const CurrencySlotAnimationConfig& config) override;
    // The snap to the new balance in front of the punch, the shine shrinking with it.
    void GetIconPunchSequence(engine::tween::Sequence& seq, const CurrencySlotAnimationConfig& config) override;
};

class CurrencySlot : public engine::Component {
public:
    static inline const std::string TIP_TEXT_FORMAT = "BUBBLE_CURRENCY_{0}";
    // Lower and upper star counts of the star-road stage the star bar shows; the reward road's
    // bar stage unless replaced.
    static inline std::function<std::pair<int, int>()> StarBarStageHook;
    static std::pair<int, int> StarBarStage();

    engine::Ref<engine::ui::Image> _currencyIcon;
    engine::Ref<engine::ui::Text> _currencyLabel;
    engine::Ref<engine::ui::Button> _uiButtonAddCurrency;
    engine::Ref<BaseCurrencySlotAnimationUI> _currencySlotAnimation;
    engine::Ref<UITipAnchorComponent> _tipAnchor;

    static void DeclareFields(engine::Fields<CurrencySlot>& f);
    BaseCurrencySlotAnimationUI* CurrencySlotAnimation() const { return _currencySlotAnimation.Get(); }

    CurrencyTypes CurrencyType = CurrencyTypes::COINS;

    void Awake() override;
    void OnDestroy() override;
    void Setup(const GameCurrency::Currency& model);
    int FormattedCount() const { return _currentCurrencyValue; }
    void SetFormattedCount(int value);
    virtual void SetCurrencyValue(int value);
    std::optional<engine::tween::Sequence> GetAnimationForCurrencySlot(int value);
    void SetButtonsState(bool isActive);
    void SetTipAnchor(TipAnchor anchor);
    void ShowOrHideTip();
    bool TryShowTip();
    std::string TipText() const;
    engine::ui::RectTransform* ViewContainer() const;
    // The catalogue's icon of the currency (a currency without one keeps the layout's icon).
    void SetCurrencyIcon(CurrencyTypes type);
    // Where reward effects fly to: the icon's screen point and its rect's size as (w, h, 0);
    // zero without an icon.
    engine::Vector3 CurrencyIconPosition() const;
    engine::Vector3 CurrencyIconSize() const;
    // A slot has no accrual particles of its own.
    class AccrualParticlesControllerUI* AccrualParticleController() const { return nullptr; }
    float AnimationPrewarmTime() const { return 0; }

private:
    mutable engine::Ref<engine::ui::RectTransform> _thisTransform;
    int _currentCurrencyValue = 0;
    engine::tween::Sequence _sequence;
    bool _hasSequence = false;
    uint64_t _clickSub = 0;
};

// The top bar with its currency row: follows the state of the current view.
class CurrencyTopPanel : public TopPanel {
public:
    static constexpr float CURRENCY_POS_X = -26.f;
    static constexpr float CURRENCY_POS_X_OFFSET = -135.f;
    // The row of a state that names no currencies, in this order.
    static inline const std::vector<CurrencyTypes> _defaultCurrencies{CurrencyTypes::KEYCARDS, CurrencyTypes::COINS,
                                                                      CurrencyTypes::CRYSTALS};

    engine::Ref<engine::GameObject> _containerBackButton;
    engine::Ref<engine::GameObject> _containerPilotSkinsButton;
    engine::Ref<engine::GameObject> _containerStarRoadButton;
    engine::Ref<engine::GameObject> _settingsButton;
    engine::Ref<engine::ui::Text> _windowNameLabel;
    engine::Ref<engine::ui::RectTransform> _uiCurrencyContainer;
    engine::Ref<CurrencySlot> _starsCurrencySlot;
    engine::Ref<NotificationMark> starRoadMark;
    engine::Ref<engine::GameObject> _starRoadNewShine;
    engine::Ref<engine::ui::Image> _starRoadBackgroundImage;
    engine::Ref<engine::ui::RectTransform> _panelBackgroundRectTransform;
    std::string _starRoadDefaultBackground = "TopBar/star_road_default";
    std::string _starRoadNewBackground = "TopBar/star_road_new";

    // The star-road notifier of the player progress; none before start-up loaded it. Unset: the
    // notifier of the loaded player progress.
    std::function<const INotifier*()> StarRoadNotifier;

    // The buttons (when unset, the button on the matching container or object is used).
    engine::Ref<engine::ui::Button> _backButton, _pilotSkinsButton, _starRoadButton;
    engine::Ref<engine::ui::Image> _uiCerrentSettingsImg;  // shows one of the two icons
    std::string _uiSettingsIcon = "TopBar/settings";
    std::string _uiCloseIcon = "TopBar/close";
    // How the bar reaches windows: the window manager unless replaced.
    std::function<WindowUI*(Flow::UiWindows)> OpenWindowHook;
    std::function<WindowUI*(Flow::UiWindows)> FindWindowHook;

    void OnEnable() override;
    void OnDisable() override;
    void StarRoadClicked();
    void PilotClicked();
    void SettingsClicked();

    static void DeclareFields(engine::Fields<CurrencyTopPanel>& f);

    void SetState(const State& state) override;
    CurrencySlot* GetCurrencySlotPosition(CurrencyTypes type) const;
    void SetButtonsActiveForSlots(bool isActive);
    void SetButtonsActive(bool active) override;
    bool HasCurrencyRow() const override;
    float PanelHeight() const;
    void BackClicked();
    bool StarRoadClickBlocked() const { return _isBlockStarRoadClick; }
    const std::vector<CurrencySlot*>& CurrencySlots() const { return _currencySlots; }
    void OnDestroy() override;

    static engine::rx::Disposable BindCurrencyView(CurrencySlot* view, const GameCurrency::Currency& model,
                                                   std::function<void(int)> action = {});
    // The stars slot bound to the stars wallet entry.
    static engine::rx::Disposable BindStarView(CurrencySlot* view);

private:
    engine::rx::CompositeDisposable _stateDisposable;
    std::vector<CurrencySlot*> _currencySlots;
    std::function<void()> _backButtonAction;
    bool _isBlockStarRoadClick = false;
    engine::tween::Tween _slide;
    engine::ui::Button* ButtonOf(const engine::Ref<engine::ui::Button>& button, const engine::Ref<engine::GameObject>& holder) const;
    void WireButtons();
    WindowUI* OpenWindow(Flow::UiWindows id);
    WindowUI* FindWindow(Flow::UiWindows id);
    std::vector<std::pair<engine::ui::Button*, uint64_t>> _buttonSubs;
    engine::Ref<WindowUI> _watchedSettings;
    uint64_t _settingsCloseSub = 0;
};

// Names of the currencies a state lists, as wallet types; unknown names are dropped with a warning.
std::vector<CurrencyTypes> ParseCurrencies(const std::vector<std::string>& names);

// --- sliders

// A bar that only shows a value between a minimum and a maximum through a filled image.
class CustomSliderUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _fillRect;
    float m_MinValue = 0, m_MaxValue = 1;
    bool m_WholeNumbers = false;
    float m_Value = 0;

    static void DeclareFields(engine::Fields<CustomSliderUI>& f);

    float MinValue() const { return m_MinValue; }
    void SetMinValue(float v);
    float MaxValue() const { return m_MaxValue; }
    void SetMaxValue(float v);
    bool WholeNumbers() const { return m_WholeNumbers; }
    void SetWholeNumbers(bool v);
    float Value() const;
    void SetValue(float v) { Set(v); }
    float NormalizedValue() const;
    void SetNormalizedValue(float v);
    engine::ui::Image* FillRect() const { return _fillRect.Get(); }

private:
    void Set(float input, bool force = false);
    void Refresh();
};

// Lays a segment over the last `value` units of a bar's filled part: right-aligned to the end of
// the fill, as wide as that many units of the bar's range.
struct CustomSliderUIHelper {
    static void SnapToValue(const CustomSliderUI& slider, engine::ui::RectTransform& customSliderShine, float value);
};

// A slider with a "current / max" text.
class BaseSliderWithText : public engine::Component {
public:
    engine::Ref<engine::ui::Slider> _uiTargetSlider;
    engine::Ref<engine::ui::Text> _uiTextUserProgress;
    std::string _uiTextUserProgressFormat;  // localisation key of the text's format

    static void DeclareFields(engine::Fields<BaseSliderWithText>& f);

    // The format with the progress format put in ("{0}/{1}" after localisation).
    virtual std::string FormattedProgressText() const;
    virtual std::string FormattedFullProgressText() const;
    virtual void SetValue(int currentValue, int maxValue);
};

class TextFieldAnimationUI;

// A slider with a "current / max" text that counts to a new value while the bar fills.
class AnimatedSliderWithText : public BaseSliderWithText {
public:
    float AnimationTime = 0.5f;

    static void DeclareFields(engine::Fields<AnimatedSliderWithText>& f);

    // Counts the text from currentValue by addingValue over AnimationTime (the counting text on
    // the progress text's object, with its ticks) while the bar moves to the new share of
    // maxValue; without a maximum the bar stays full. Unplayed.
    virtual engine::tween::Sequence SetAnimatedValue(int currentValue, int addingValue, int maxValue);
    TextFieldAnimationUI* CountingText() const;
};

// An on/off switch whose knob slides along the track.
class SwitcherUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextOn, _uiTextOff;
    engine::Ref<engine::ui::RectTransform> _uiRect;
    engine::Ref<engine::ui::RectTransform> _uiContainerSwitcher;
    engine::Ref<engine::ui::Button> _uiButtonChangeStatus;
    engine::Ref<engine::ui::Image> _uiImageSwitcherEnable, _uiImageSwitcherDisable;
    float _switchAnimTime = 0.2f;

    static void DeclareFields(engine::Fields<SwitcherUI>& f);

    std::function<void(bool)> ChangeStatusEvent;
    // Plays the switch sound (the interface channel); set by the owner.
    static inline std::function<void()> PlaySwitchClick;

    bool IsOn() const { return _isSwitcherOn; }
    void Initialize(bool defaultStatus);
    void ChangeStatus(bool newStatus, bool withAnimation);
    float KnobTargetX(bool on) const;
    void OnEnable() override;
    void OnDisable() override;

private:
    void TextVisibilitySwitcher(bool state);
    bool _isSwitcherOn = false;
    std::vector<engine::tween::Tween> _tweens;
    uint64_t _clickSub = 0;
};

void RegisterWidgetComponents();

}  // namespace Zelv::UI
