#pragma once
// The hidden cheat panel for testers: invisible over the game until a quick burst of taps lands in
// the top-left corner. With cheat mode off it shows a password pad, checked against the salted
// developer secret "password_admin" of the settings (exactly, in constant time, one check at a
// time, with a growing wait after wrong attempts); with cheat mode on it opens on its pages, which
// set currencies, unlock missions and parts, reset offers and agendas and switch the SDK log.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Zelv::Cheat {

struct ISwitch {
    virtual ~ISwitch() = default;
    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
};

struct ILoadComponentsInScene {
    virtual ~ILoadComponentsInScene() = default;
    // Binds the component's fields to its named children.
    virtual void LoadComponentsInScene() = 0;
};

// Shown: alpha 1 and blocking pointers; hidden: alpha 0 and letting them through.
void StateShow(engine::ui::CanvasGroup* group);
void StateHide(engine::ui::CanvasGroup* group);

// What the pages and the pad show and ask of the game, replaceable in tests.
struct CheatHooks {
    static inline std::function<void(const std::string& text)> toast;  // unset: the SDK facade's toast, 1 s
    static inline std::function<void()> resetDaily;                     // the daily deals' cheat reset
    static inline std::function<void()> resetAdSales;                   // the advert offers' cheat reset
    static inline std::function<void()> resetAgenda;                    // the agenda board's cheat reset
    static void Toast(const std::string& text);
};

// ---- the pages

class CheatCurrencyContent : public engine::Component {
public:
    struct CurrencyData {
        int Type;  // GameCurrency::CurrencyTypes
        std::string IconName;
    };
    static const std::vector<CurrencyData>& Currencies();

    int CurrentCurrency = 0;  // index into Currencies(): COINS first
    engine::Ref<engine::ui::Text> TxtCount;
    engine::Ref<engine::ui::Image> Icon;
    engine::Ref<engine::ui::CanvasGroup> CanvasGroup;
    engine::Ref<engine::ui::Button> BtnSubmit, BtnNext, BtnBackspace;
    std::vector<engine::ui::Button*> ButtonNum;

    static void DeclareFields(engine::Fields<CheatCurrencyContent>& f) {}
    void LoadComponents();
    void Awake() override;
    void OnEnable() override { RefreshIcon(); }
    void Show();
    void Hide();
    void TypeDigit(int digit);
    void Backspace();
    void Next();
    void Submit();
    void RefreshIcon();
    // The stars a star total gives each campaign mission, in the progress's order.
    static std::vector<std::pair<std::string, int32_t>> SpreadStars(const std::vector<std::string>& missions, int32_t amount);
};

class CheatMissionContent : public engine::Component, public ILoadComponentsInScene {
public:
    static constexpr const char* _Chapters[5] = {"l1", "l2", "l3", "l4", "l5"};
    engine::Ref<engine::ui::Button> BtnUnlockAll, BtnUnlockChapter1, BtnUnlockChapter2, BtnUnlockChapter3, BtnUnlockChapter4,
        BtnUnlockChapter5;
    static void DeclareFields(engine::Fields<CheatMissionContent>& f) {}
    void LoadComponentsInScene() override;
    void Awake() override;
    void Unlock(const std::vector<int>& chapters);
};

class CheatPartItem : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> StateSelect;
    engine::Ref<engine::ui::Image> Icon;
    engine::Ref<engine::ui::Button> BtnSelect;
    static void DeclareFields(engine::Fields<CheatPartItem>& f) {}
    void SetCom(const std::string& partId, std::function<void(const std::string&)> click);
    void OnSelected(const std::string& currentId);
    const std::string& PartId() const { return _partId; }

private:
    std::function<void(const std::string&)> _click;
    std::string _partId;
};

class CheatSelectPartsWindow : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> ViewControl;
    engine::Ref<CheatPartItem> Prefab;
    engine::Ref<engine::ui::RectTransform> ItemContainer;
    engine::Ref<engine::ui::Button> BtnClose;
    static void DeclareFields(engine::Fields<CheatSelectPartsWindow>& f) {}
    void Awake() override;
    void Initialize(std::function<void(const std::string&)> onPartChanged);
    void Open(const std::string& selected);
    void Close();
    void Select(const std::string& partId);
    const std::vector<CheatPartItem*>& Items() const { return _items; }

private:
    std::vector<CheatPartItem*> _items;
    std::function<void(const std::string&)> _onPartChanged;
    std::string _currentSelect;
};

class CheatPartContent : public engine::Component, public ILoadComponentsInScene, public ISwitch {
public:
    engine::Ref<engine::ui::Button> BtnUnlockAllFullCard, BtnChangePart, BtnUnlockPart, BtnPartFullCard;
    engine::Ref<engine::ui::Text> TxtPartName;
    engine::Ref<engine::ui::Image> Icon;
    engine::Ref<CheatSelectPartsWindow> SelectPartsWindow;
    static void DeclareFields(engine::Fields<CheatPartContent>& f) {}
    void LoadComponentsInScene() override;
    void SwitchOn() override;
    void SwitchOff() override;
    void Awake() override;

    const std::string& CurrentSelectPart() const { return _currentSelectPart; }
    void SetCurrentSelectPart(const std::string& id) { ChangePart(id); }
    void ChangePart(const std::string& id);
    void OnPartChanged();
    void UnlockPart();
    void FullCard();
    void UnlockAllFullCard();
    const std::vector<std::string>& PartsIds() const { return _partsIds; }

private:
    void Init();
    bool _initialized = false;
    std::vector<std::string> _partsIds;
    std::string _currentSelectPart;
    std::string _stringBuilder;
};

class CheatSaleContent : public engine::Component, public ILoadComponentsInScene {
public:
    engine::Ref<engine::ui::Button> Btn_ResetDaily, Btn_ResetAdSales, Btn_ResetAgenda;
    static void DeclareFields(engine::Fields<CheatSaleContent>& f) {}
    void LoadComponentsInScene() override;
    void Awake() override;
};

class CheatSdkContent : public engine::Component, public ILoadComponentsInScene {
public:
    engine::Ref<engine::ui::Button> Btn_OpenLog, Btn_CloseLog;
    static void DeclareFields(engine::Fields<CheatSdkContent>& f) {}
    void LoadComponentsInScene() override;
    void Awake() override;
};

// ---- the pad, the pages' host and the panel

class CheatPasswordView : public engine::Component, public ILoadComponentsInScene, public ISwitch {
public:
    static const std::vector<std::string> _NumChars, _LayoutQChars, _LayoutAChars, _LayoutZChars;
    // After a wrong attempt the next one waits 2 s, doubling with each further wrong one.
    static constexpr double kFirstWait = 2;
    static constexpr double kMaxWait = 60;

    engine::Ref<engine::ui::Text> TxtPassword;
    engine::Ref<engine::ui::CanvasGroup> PasswordTips;
    engine::Ref<engine::ui::Button> BtnClear, BtnEnter;
    engine::Ref<engine::GameObject> BtnCharPrefab;
    engine::Ref<engine::Transform> Layout_Num, Layout_Q, Layout_A, Layout_Z;
    engine::Ref<engine::ui::CanvasGroup> ViewControl;

    static void DeclareFields(engine::Fields<CheatPasswordView>& f) {}
    void LoadComponentsInScene() override;
    void SwitchOn() override;
    void SwitchOff() override;
    void Init();
    void Type(const std::string& c);
    void Clear();
    // Checks the typed password when something is typed.
    void Enter();
    const std::string& Typed() const { return _typed; }
    double WaitLeft() const;

private:
    void Refresh();
    bool _isInitialized = false;
    std::string _typed;
    bool _checking = false;
    int _wrongAttempts = 0;
    double _nextCheckAt = 0;
};

class CheatModifyView : public engine::Component, public ISwitch, public ILoadComponentsInScene {
public:
    engine::Ref<engine::ui::CanvasGroup> ViewControl;
    engine::Ref<CheatCurrencyContent> CurrencyContent;
    engine::Ref<CheatMissionContent> MissionContent;
    engine::Ref<CheatPartContent> PartContent;
    engine::Ref<CheatSaleContent> SaleContent;
    engine::Ref<CheatSdkContent> SdkContent;
    static void DeclareFields(engine::Fields<CheatModifyView>& f) {}
    void SwitchOn() override;
    void SwitchOff() override;
    void LoadComponentsInScene() override;
};

class CheatUI : public engine::Component, public ILoadComponentsInScene, public ISwitch {
public:
    static constexpr float CHECK_DURATION = 2.0f;
    static constexpr int CHECK_COUNT_CHEAT_OFF = 8;
    static constexpr int CHECK_COUNT_CHEAT_ON = 5;
    static inline int _CheckTimes = 15;

    engine::Ref<engine::ui::CanvasGroup> ViewControl;
    engine::Ref<CheatModifyView> ModifyView;
    engine::Ref<CheatPasswordView> PasswordView;
    engine::Ref<engine::ui::Button> BtnClose;
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    } RectBtn;
    bool IsOn = false;

    static void DeclareFields(engine::Fields<CheatUI>& f) {}
    void LoadComponentsInScene() override;
    void SwitchOn() override;
    void SwitchOff() override;
    void Show();
    void Hide();
    void RefreshClickTimes();
    // Makes the panel's objects, the first time the panel opens (nothing of it is built before).
    void EnsureBuilt();
    // A press at GUI coordinates (origin top-left) at real time t.
    void OnPress(float x, float y, double t);

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Subscribe();
    void Unsubscribe();
    std::deque<double> _clickQueue;
    int _cheatHandler = -1;
    bool _built = false;
};

// Puts the panel's tap watcher on its own overlay canvas above the game's interface; the executable
// calls it once. The panel itself is made when it first opens (BuildCheatPanelObjects).
CheatUI* BuildCheatPanel();
// The panel's objects under the CheatUI object, named as the components expect.
void BuildCheatPanelObjects(engine::GameObject* root);

}  // namespace Zelv::Cheat
