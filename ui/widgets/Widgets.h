#pragma once
// Widgets the screens are built from: badges and the game-wide notification registry, the
// currency slot and its count animation, the top bar's currency row, the value-only slider, the
// slider with a progress text and the on/off switch.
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

    static void DeclareFields(engine::Fields<NotificationMark>& f);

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
    static bool HasNotification(NotificationName name);
    static void RegisterNotification(NotificationName name, bool isTemp = false);
    static void MarkNotificationDone(NotificationName name);
    static int Subscribe(std::function<void(const NotificationChanged&)> handler);
    static void Unsubscribe(int id);
    static void Reset();

private:
    static void Raise(const NotificationChanged& change);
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
// back; each kind adds what the number (and the star bar) do meanwhile.
class BaseCurrencySlotAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _icon;
    // Flashes the icon's material: the property runs from 1 to 0 while the icon swells (0 after).
    engine::Ref<UIMaterialPropertyHandler> _materialPropertyHandler;
    float _swellScale = 1.2f;
    float _swellTime = 0.1f;
    // The configuration of the next sequence, written by the slot before it asks for one.
    CurrencySlotAnimationConfig _config;

    static void DeclareFields(engine::Fields<BaseCurrencySlotAnimationUI>& f);

    void Setup(std::function<void(int)> setter) { _setter = std::move(setter); }
    // Set up for a wallet entry: keeps the setter; a kind may also show the entry's balance.
    virtual void Setup(const GameCurrency::Currency& model, std::function<void(int)> setter);
    // A new sequence for _config, unplayed.
    virtual engine::tween::Sequence GetAnimationSequence() = 0;

protected:
    // Appends the swell with its flash; returns the icon's transform (null without an icon).
    engine::Transform* AppendSwell(engine::tween::Sequence& seq);
    // The kill step: icon at scale 1, flash off.
    void ResetOnKill(engine::tween::Sequence& seq, engine::Transform* icon);
    std::function<void(int)> _setter;
};

// Counts the slot's number from one value to another while the icon swells and punches back.
// The number shown stays between the two values (the punch's overshoot shapes only the icon) and
// ends on the target exactly.
class CurrencySlotCoinsAnimationUI : public BaseCurrencySlotAnimationUI {
public:
    static void DeclareFields(engine::Fields<CurrencySlotCoinsAnimationUI>& f);

    // Duration of a count: (to - from) / 100 seconds, clamped to [0, 1]; a decrease jumps at once.
    static double CountDuration(int from, int to);
    engine::tween::Sequence GetSequence(int from, int to);
    // Counts from FromValue (ToValue when none is given) to ToValue.
    engine::tween::Sequence GetAnimationSequence() override;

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
    float _punchTime = 0.2f;

    static void DeclareFields(engine::Fields<CurrencySlotStarAnimationUI>& f);

    // Also puts the bar on the current star-road stage at the displayed balance.
    void Setup(const GameCurrency::Currency& model, std::function<void(int)> setter) override;
    engine::tween::Sequence GetAnimationSequence() override;
    // Stars the shine covers for a change: none for no change, one when the balance passes the
    // bar's end, else the gain (never negative).
    static int ShineUnits(const CurrencySlotAnimationConfig& config);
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

private:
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
    static void SnapToValue(const CustomSliderUI& slider, engine::ui::RectTransform& shine, float value);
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
