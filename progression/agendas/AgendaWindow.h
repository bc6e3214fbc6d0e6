#pragma once
// The agenda window: the week's tasks as rows sorted by what the player can do with them, the medal
// bar with the six gifts as chests at their thresholds, the bubble with a gift's content, and the
// time left until the board is replaced. Built by AgendaWindow::Build from the layout values of
// content/UI/AgendaWindow.json.
#include "core/toolkit/EventCenter.h"
#include "data/catalogue/Currency.h"
#include "engine/kernel/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "progression/agendas/AgendaBoard.h"
#include "ui/ViewUI.h"
#include "ui/widgets/Widgets.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

struct ShowAgendaGiftDetailMessage {
    Agenda::AgendaGiftState State;
    engine::Vector3 Position;
};

// One currency amount in the gift bubble.
class CurrencyView : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _image;
    engine::Ref<engine::ui::Image> _shine;  // optional
    engine::Ref<engine::ui::Text> _count;
    static void DeclareFields(engine::Fields<CurrencyView>& f);
    void Init(const GameCurrency::CurrencyItem& item) { Init(item.CurrencyType, item.Price); }
    void Init(GameCurrency::CurrencyTypes type, int amount);
};

// The bubble over a gift chest: its currencies (crystals, keycards, coins from the top) and skin.
class AgendaGiftRewardView : public engine::Component {
public:
    engine::Ref<engine::GameObject> _pilotSkinContainer;
    engine::Ref<engine::ui::Image> _pilotSkin;
    engine::Ref<engine::GameObject> _container;
    engine::Ref<CurrencyView> CurrencyViewPrefab;
    engine::Ref<engine::GameObject> BlockRaycast;
    engine::Ref<engine::ui::Button> BtnClose;

    void Initialize(engine::GameObject* blockRaycast, engine::ui::Button* close);
    void Show(const Agenda::AgendaGiftState& state, const engine::Vector3& position);
    // A bundle's currencies and skin; showing the bundle already shown closes the bubble.
    void Show(const CompositeResource& reward, const engine::Vector3& position);
    void Hide();
    CurrencyView* GetCurrencyView();
    const std::vector<CurrencyView*>& CurrencyItems() const { return _currencyItems; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ClearCurrencies();
    void ShowSkin(const std::vector<std::string>& skins);
    void PlayOpen();
    bool _showThisFrame = false;
    std::optional<CompositeResource> _lastReward;
    std::vector<CurrencyView*> _currencyItems;
    std::deque<CurrencyView*> _currencyViewPool;
};

// One agenda row.
class AgendaView : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _title, _description, _rewardTitle, _medals, _currency;
    engine::Ref<engine::ui::Button> ButtonClaim, ButtonGo;
    engine::Ref<engine::GameObject> ButtonGoCanvasGroup, UnlockMissionTips, _checkMark;

    static void DeclareFields(engine::Fields<AgendaView>& f);
    void Awake() override;
    void SetCom(const Agenda::AgendaState& state);
    int AgendaID() const { return _agendaID; }
    static std::string GetTitle(const Agenda::TableAgenda& row);
    static std::string GetAgendaDescription(const Agenda::TableAgenda& row);

private:
    int _agendaID = 0;
};

// One gift chest on the medal bar.
class AgendaGiftView : public engine::Component {
public:
    static constexpr const char* ANIM_NAME = "GiftGlow";
    engine::Vector2 _smallGlowScale{2, 2};
    engine::ui::ColorF _smallGlowColor{8 / 255.f, 76 / 255.f, 1, 1};
    engine::Vector2 _bigGlowScale{4, 4};
    engine::ui::ColorF _bigGlowColor{1, 0.2f, 0, 1};
    std::string _smallGift, _bigGift;
    engine::Ref<engine::ui::Button> _button;
    engine::Ref<engine::ui::Image> _glow, _giftImage;
    engine::Ref<engine::GameObject> _checkMark, TipsClaim, Glow, TopNode;

    static void DeclareFields(engine::Fields<AgendaGiftView>& f);
    void Awake() override;
    void SetCom(const Agenda::AgendaGiftState& state, int currentMedals, bool isBig);
    bool CanClaim() const;
    const Agenda::AgendaGiftState& State() const { return _state; }
    void OnClick();

private:
    void PlayGlow();
    Agenda::AgendaGiftState _state;
    int _currentMedals = 0;

public:
    engine::tween::Tween GlowAnimation;  // the "GiftGlow" loop while it plays
};

class AgendaWindow : public WindowUI, public Brantle::Event::IHandleEvent {
public:
    engine::Ref<engine::ui::Text> _giftTitle, _medalsCount, _totalMedals, TxtCountTime;
    engine::Ref<engine::ui::Image> _medalsIcon;
    engine::Ref<CustomSliderUI> _giftSlider;
    engine::Ref<engine::GameObject> _giftParent;
    engine::Ref<engine::ui::ScrollRect> _scrollRect;
    engine::Ref<AgendaGiftRewardView> _agendaGiftReward;
    engine::Ref<engine::ui::Button> BtnCloseAgendaGiftRewardView;
    engine::Ref<engine::GameObject> BtnCloseAgendaGiftRewardViewCanvasGroup;
    engine::Ref<AgendaView> AgendaViewPrefab;
    engine::Ref<AgendaGiftView> GiftViewPrefab;

    Flow::UiWindows Id() const { return Flow::UiWindows::DailyActivities; }
    TopPanel::State TopPanelState() const override;
    std::vector<Brantle::Event::EventID> EventList() override { return {Brantle::Event::EventID::ShowAgendaGiftDetail}; }
    void HandleEvent(Brantle::Event::EventID id, const std::any& data) override;

    void Awake() override;
    void Open(bool isForce) override;
    void Close() override;
    void OnDestroy() override;
    void Update() override;

    void UpdateAgendaProcess(bool tween);
    void UpdateAgendaView();
    void UpdateGiftView();
    AgendaView* GetAgendaViewItem();
    AgendaGiftView* GetAgendaGiftViewItem();
    static int GetSortPriority(const Agenda::AgendaState& state);
    engine::Vector2 CalculateGiftViewAnchoredPosition(int medals) const;
    void ShowGiftDetail(const ShowAgendaGiftDetailMessage& message);
    void OnAgendaUpdated();
    void OnAgendaResetSuccess();

    const std::vector<AgendaView*>& Items() const { return _items; }
    const std::vector<AgendaGiftView*>& GiftItems() const { return _giftItems; }
    // "重置时间" with the days, hours, minutes and seconds of a countdown, in the loaded language.
    static std::string CountdownText(float seconds);

    // Builds the window under parent (inactive until opened).
    static AgendaWindow* Build(engine::GameObject* parent);

private:
    void Unsubscribe();
    std::vector<AgendaView*> _items;
    std::deque<AgendaView*> _pool;
    std::vector<AgendaGiftView*> _giftItems;
    std::deque<AgendaGiftView*> _poolGiftItems;
    std::unique_ptr<Brantle::Event::EventListener> _listener;
    engine::tween::Tween _tweenSlider, _tweenTxtMedals;
    std::optional<CoreToolkit::HandlerList<>::Token> _updatedToken, _resetToken;
    int64_t _shownSeconds = -1;
};

// Names the window's components and declares their fields, so their copies keep them (Build calls it).
void RegisterAgendaComponents();

}  // namespace Zelv::UI
