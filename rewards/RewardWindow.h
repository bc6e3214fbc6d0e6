#pragma once
// The reward window: the one window that shows what a reward flow has just credited. It plays the
// box of the chest (unless shown as is), then every currency, part card and pilot skin one at a
// time, each waiting for a tap, then a summary of all rewards when there are two or more, and
// closes itself. It credits nothing: the flow credited before opening it. However it closes (the
// end of the presentation, the back key, closing mid-animation, closing twice) every displayed
// balance jumps to the real one, and nothing is granted again.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/TweenHelpers.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "engine/kernel/Routine.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "rewards/ChestBox.h"
#include "rewards/RewardWindowConfig.h"
#include "rewards/UIFx.h"
#include "ui/SpriteHelperUI.h"
#include "ui/ViewUI.h"
#include "rover/race/PilotSkinner.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/ElementAnimations.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {
class CardSliderAnimationUI;
class CurrencySlot;
}
namespace Zelv::GameCurrency {
class Currency;
}

namespace Zelv::UI::Windows {

// Timings and sizes of the window, read from content (UI/RewardWindow); defaults when absent.
struct RewardWindowStyle {
    float FullscreenPauseDuration = 0.8f;  // before the tap prompt shows
    float ItemSequenceDelay = 0.12f;       // between the summary's cards
    float PopDuration = 0.35f;             // header, value and card pops
    float CountDuration = 0.6f;            // balance counters
    float BoxDuration = 0.6f;              // the box landing and opening
    float ShineDuration = 0.35f;
    float SummarySpacing = 200;            // summary cards, centre to centre
    float CardScale = 1.35f;               // the single card, against the summary's
    // Parses the resource; keys it does not know or values of the wrong type are an error.
    static RewardWindowStyle Parse(const std::string& json);
    // The content resource, or the defaults (logged) when it is missing or malformed.
    static RewardWindowStyle Load();
};

// --- containers: the views inside a card for one kind of reward

// An amount of one currency: its icon and its quantity. Shared by the reward cards and the star
// road's currency cells.
class BaseCurrencyContainerUI : public engine::Component {
public:
    struct CustomCurrencySprite {
        GameCurrency::CurrencyTypes type = GameCurrency::CurrencyTypes::COINS;
        std::string sprite;
    };
    engine::Ref<engine::ui::Image> _uiImageCurrency;
    engine::Ref<engine::ui::Text> _uiTextCurrencyQuantity;
    const SpriteHelperUI* SpriteHelperUi = nullptr;  // unset: the window manager's catalogue
    bool _paintTextToCurrencyColor = false;
    bool _showCurrencyIconInText = false;
    std::vector<CustomCurrencySprite> _customSprites;

    // The small-pack reward picture of the currency (or this container's own picture for it), then
    // the quantity.
    virtual void SetCurrencyData(const CurrencyUIAdapter& adapter);
    void SetCurrencyData(const GameCurrency::CurrencyItem& item, const std::string& sprite);
    // The reward picture of the currency, the small pack's when isSmallPack, then the quantity.
    void SetCurrencyData(const GameCurrency::CurrencyItem& item, bool isSmallPack);
    // The amount, with the currency's icon on its right when _showCurrencyIconInText, in the
    // currency's colour when _paintTextToCurrencyColor.
    void SetQuantityData(const GameCurrency::CurrencyItem& item);

protected:
    const SpriteHelperUI& Sprites() const;
};

class RewardCurrencyContainerUI : public BaseCurrencyContainerUI {
public:
    engine::Ref<engine::ui::Text> _uiTextCurrencyName;
    engine::Ref<engine::ui::Text> _uiTextYourCurrency;
    engine::Ref<engine::ui::Text> _uiTextUserCurrencyValue;
    engine::Ref<engine::GameObject> _uiAnimationContainerUserCurrency;  // the player's balance block
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;                  // its fade
    GameCurrency::CurrencyItem _currencyBeforeIncrement;

    using BaseCurrencyContainerUI::SetCurrencyData;
    // Icon, quantity, name and the player's balance before the reward.
    void SetCurrencyData(const CurrencyUIAdapter& adapter) override;
    // Counts the player's balance up by `adding` while it pulses, ticking; with isSavingValue a
    // following accrual counts on from the new value.
    engine::tween::Sequence GetCurrencyAccrualAnimation(const GameCurrency::CurrencyItem& adding, bool isSavingValue,
                                                        float duration);
    // Only the player's balance block, under `caption`: the reward's own picture, name and amount
    // hide (the balance takes coins paid on another reward's card). The balance text itself shows
    // with the next accrual.
    void ShowBalanceOnly(const std::string& caption);
    engine::ui::Text* CurrnencyName() const { return _uiTextYourCurrency.Get(); }
    engine::GameObject* CurrencyContainer() const { return _uiAnimationContainerUserCurrency.Get(); }

    // The balance block rises from (0, startOffset) to its place while it fades in; hidden until
    // the sequence starts.
    engine::tween::Sequence GetCurrencyJump(float startOffset, float duration);
    // The currency's name drops in from (0, startOffset) to where it stood, fading in.
    engine::tween::Sequence GetCurrencyFieldJump(float startOffset, float duration);
    // The quantity grows from 0 to 1 along the curve.
    engine::tween::Sequence GetCurrencyQuantityJump(const engine::tween::AnimationCurve& curve, float duration);
};

// A part: its name, card count, picture and rarity frame.
class BasePartContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextPartName;
    engine::Ref<engine::ui::Text> _uiTextPartQuantity;
    engine::Ref<engine::ui::Image> _uiImagePart;
    engine::Ref<engine::ui::Image> _uiPartRarityBorder;  // may be absent

    // The localised name and the quantity through the format, in white; the part's picture and
    // rarity frame.
    void SetPartData(const Data::RoverPartDataItem& part, int quantity, const std::string& format);
    // The name drops in from (0, startOffset) to where it stood, fading in.
    engine::tween::Sequence GetNameFieldJump(float startOffset, float duration);
    // The quantity grows from 0 to 1 along the curve.
    engine::tween::Sequence GetQuantityFieldJump(const engine::tween::AnimationCurve& curve, float duration);

    // An object's anchored y from `from` to `to`, and a fade of its canvas group (made on first use).
    static engine::tween::Sequence GetAnchorJumpYSequence(engine::ui::RectTransform* rect, float from, float to, float duration);
    static engine::tween::Sequence GetFade(engine::GameObject* o, float from, float to, float duration);
};

// A part with its card bar.
class BasePartContainerWithSliderUI : public BasePartContainerUI {
public:
    engine::Ref<CardSliderAnimationUI> _cardSlider;

    using BasePartContainerUI::SetPartData;
    // Name, icon, "+N" of every card received (those that went to the part and the surplus) and
    // the card bar at the free cards before, up to the next level's price (no maximum at the last
    // level, or for a part the player does not own).
    void SetPartData(const PartCardUIAdapter& card);
    // The same for a part the player owns; the bar hidden until its jump, and left out for a new part.
    void SetPartData(std::shared_ptr<Data::UserPart> part, const PartCardUIAdapter& card);
    engine::tween::Sequence GetIncrementCardsAnimation(int increment);
    // The bar rises from (0, startOffset) and fades in (not for a new part).
    engine::tween::Sequence GetSliderJump(float startOffset, float duration);
    CardSliderAnimationUI* SliderContainer() const { return _cardSlider.Get(); }
    int MaxCardsCount() const;
    int NextLvlCardsCount() const;
    int BarMaximum() const { return _maximum; }

private:
    std::shared_ptr<Data::UserPart> _partProgress;
    int _cardCountBeforeUpdate = 0;
    bool _cardSliderNeedDisable = false;
    std::string _partId;
    int _maximum = -1;
};

// A daily deal's product: its picture (or the currency's), the name with the quantity, a shine
// in the product's colour and a card bar.
class DailyDealsContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextProductQuantity;
    engine::Ref<engine::ui::Image> _uiImageProduct, _uiImageCurrency, _uiProductShine;
    engine::Ref<CardSliderAnimationUI> _cardSlider;

    void InitBaseData(const std::string& sprite, const std::string& nameAndQuantity, engine::ui::ColorF shadow);
    // The currency's picture in place of the product's, or back.
    void SwitchToCurrency(bool toCurrency);
    // A bought deal shows no card bar.
    void DisableSlider(bool isPurchased);
    void UpdateSlider(int before, int nextLevelCards, Data::RarityType rarity);
    CardSliderAnimationUI* SliderContainer() const { return _cardSlider.Get(); }
};

class RewardSkinPartContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextSkinName;
    engine::Ref<engine::GameObject> _uiContainerHelmet, _uiContainerChest, _uiContainerPants;
    void SetSkinPartData(const Data::SkinPtr& skin);
};

// A planet: its biome's icon and its name.
class BaseLocationContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _uiLocationIcon;
    engine::Ref<engine::ui::Text> _uiLocationTitle;  // may be absent
    engine::Ref<engine::ui::Text> _uiTextQuanity;    // may be absent; left empty
    void SetData(const Data::GameLocationDataItem& location);
};

// --- one reward card: a rarity frame around the matching container

class RewardItemCard : public engine::Component {
public:
    engine::Ref<BasePartContainerWithSliderUI> _partContainer;
    engine::Ref<RewardCurrencyContainerUI> _currencyContainer;
    engine::Ref<RewardSkinPartContainerUI> _skinContainer;
    engine::Ref<BaseLocationContainerUI> _locationContainer;  // may be absent: a location then shows nothing
    engine::Ref<engine::ui::Image> _uiImageMainBackground, _rarityBorder;
    // The frame of each rarity, Common to Legendary; an empty one shows no frame.
    std::vector<std::string> _rarityBorderSprites{"Rarity/border_common", "Rarity/border_rare", "Rarity/border_epic",
                                                  "Rarity/border_legendary"};
    // The glow behind the card: a part's (its colour then follows the rarity) and a currency's
    // (its colour then follows the currency).
    std::string _backgroundPartSprite = "Fx/soft_dot", _backgroundCurrencySprite = "Fx/soft_dot";
    engine::ui::ColorF _backgroundPartColor{1, 1, 1, 1}, _backgroundCurrencyColor{1, 1, 1, 1};
    engine::Ref<engine::GameObject> _uiContainerIsNewPart;  // the "new" mark; may be absent

    enum class Kind { None, Currency, Part, Skin, Location };
    // Shows the container of the reward's kind and hides the others. A location the catalogue
    // does not hold raises the catalogue's error.
    Kind SetReward(const RewardUIItem& item);
    Kind CurrentKind() const { return _kind; }

private:
    Kind _kind = Kind::None;
};

// --- the animation of one reward (also the summary's cards; pooled)

// What the components of an item share: the header that pops in, the "+value" that pops in and the
// coloured shine behind the reward. A block whose view is absent plays nothing.
class UIRewardWindowContainerComponent : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _header;
    UI::SequenceData<engine::Vector3> _headerScaleSequence{{0, 0, 0}, {1, 1, 1}, 0.35f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::ui::Text> _rewardValue;
    UI::SequenceData<engine::Vector3> _rewardValueScaleSequence{{0, 0, 0}, {1, 1, 1}, 0.35f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::GameObject> _shineContainer;
    engine::Ref<engine::ui::Image> _shineImage;
    UI::SequenceData<engine::Vector3> _shineImageScaleSequenceData{{0, 0, 0}, {1, 1, 1}, 0.35f, engine::tween::EaseType::OutQuad};
    // The card the reward is shown on (shared by the components of an item).
    engine::Ref<RewardItemCard> _card;

    // Header and value at scale 0 and empty, the shine at scale 0.
    virtual void ResetAnimation();
    engine::tween::Sequence HeaderSequence(const std::string& header);
    // "+label", in the colour when one is given (else the text's own).
    engine::tween::Sequence RewardValueSequence(const std::string& label, std::optional<engine::ui::ColorF> color);
    // The shine in the colour's red, green and blue, keeping its own alpha.
    engine::tween::Sequence ShineImageSequence(engine::ui::ColorF color);
    // Scales an object through the data, its start first showing the object.
    static engine::tween::Sequence ScaleSequence(const UI::SequenceData<engine::Vector3>& data, engine::GameObject* o,
                                                 std::function<void()> onStart = {});
    // The value text's own colour, for a value given none (read from the text on first use when unset).
    std::optional<engine::ui::ColorF> _rewardValueColor;
};

// A currency: its name, its picture with the shine in its colour, "+amount" with its icon, the card
// counting the player's balance up with pulses and ticks, and the balance bar counting from the value
// before to the value after on a model of its own. The wallet is not touched.
class UIRewardWindowCurrencyComponent : public UIRewardWindowContainerComponent {
public:
    engine::Ref<engine::ui::Image> _currencyImage;
    UI::SequenceData<engine::Vector3> _currencyImageSequenceData{{0, 0, 0}, {1, 1, 1}, 0.35f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::ui::Text> _barHeader;
    engine::Ref<CurrencySlot> _currencyBar;
    UI::SequenceData<engine::Vector3> _currencyBarSequenceData{{0, 0, 0}, {1, 1, 1}, 0.3f, engine::tween::EaseType::OutBack};
    float _countDuration = 0.6f;  // the card's own balance counting up

    void ResetAnimation() override;
    // Shows the model's displayed balance on the bar at once, pops the bar in, then counts it to the
    // model's real balance. Nothing without a bar.
    virtual engine::tween::Sequence CurrencyBarSequence(std::shared_ptr<GameCurrency::Currency> model, int amount);
    engine::tween::Sequence CurrencyAnimationSequence(const CurrencyUIAdapter& currency);
};

// A part card: its name, the new or the plain shine in its rarity's colour, its picture, "+cards"
// with the rarity's card icon, the "new" badge of a new part, the card bar filling by the cards
// received, and surplus cards turning into coins: the bar says the part is full, fades out, and a
// coin counter fades in and counts up by the part's share of the compensation.
class UIRewardWindowPartComponent : public UIRewardWindowContainerComponent {
public:
    bool _checkAddedValueEqualsExtraValue = true;
    engine::Ref<engine::GameObject> _defaultShineContainer, _newShineContainer, _partContainer;
    engine::Ref<engine::ui::Image> _partImage, _partShineImage;
    UI::SequenceData<engine::Vector3> _partImageSequenceData{{0, 0, 0}, {1, 1, 1}, 0.35f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::GameObject> _partImageNewBackground, _partImageNewContainer;
    engine::Ref<engine::ui::Text> _partImageNewText;
    UI::SequenceData<engine::Vector3> _partImageNewTextSequenceData{{3, 3, 3}, {1, 1, 1}, 0.25f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::ui::RectTransform> _partTransformNewShine;
    UI::SequenceData<engine::Vector2> _partImageNewShineSequenceData{{-30, 0}, {30, 0}, 0.4f, engine::tween::EaseType::InOutQuad};
    engine::Ref<engine::GameObject> _partsBarContainer;
    engine::Ref<engine::ui::Text> _partsBarHeader;
    engine::Ref<CardSliderAnimationUI> _partsBarSlider;
    UI::SequenceData<float> _partsBarFadeOutSequenceData{1, 0, 0.3f, engine::tween::EaseType::InQuad};
    engine::Ref<CurrencySlot> _currencySlot;
    UI::SequenceData<float> _currencySlotFadeInSequenceData{0, 1, 0.3f, engine::tween::EaseType::OutQuad};
    UI::SequenceData<engine::Vector3> _partsBarSequenceData{{0, 0, 0}, {1, 1, 1}, 0.3f, engine::tween::EaseType::OutBack};
    float _surplusPause = 0.35f;  // the full bar shown before it fades
    // Set on a card that plays the surplus of its part cards itself (the card out of a chest): the
    // part's sequence then leaves it out.
    bool _surplusOnCard = false;

    void ResetAnimation() override;
    engine::tween::Sequence PartAnimationSequence(const PartCardUIAdapter& card);
    // Surplus cards turning into coins, for a part the player owns: the bar's header says the part
    // is full (its text changing over barFade's duration), a pause of `delay`, the bar fading along
    // barFade, then the coin counter fading in and counting up by the part's share of the
    // compensation. Empty without surplus cards, a bar or a coin counter.
    engine::tween::Sequence SurplusSequence(const PartCardUIAdapter& card, const UI::SequenceData<float>& barFade, float delay);
    // The badge's text popping from large and its light sweeping across.
    engine::tween::Sequence NewBadgeSequence();
};

// A pilot skin: the skin on the preview pilot with the slot it dresses, the shine in the
// legendary colour and the "new" badge.
class UIRewardWindowPilotSkinComponent : public UIRewardWindowContainerComponent {
public:
    engine::Ref<engine::GameObject> _newShineContainer, _partContainer;
    UI::SequenceData<engine::Vector3> _partImageSequenceData{{0, 0, 0}, {1, 1, 1}, 0.35f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::GameObject> _partImageNewBackground, _partImageNewContainer;
    engine::Ref<engine::ui::Text> _partImageNewText;
    UI::SequenceData<engine::Vector3> _partImageNewTextSequenceData{{3, 3, 3}, {1, 1, 1}, 0.25f, engine::tween::EaseType::OutBack};
    engine::Ref<engine::ui::RectTransform> _partTransformNewShine;
    UI::SequenceData<engine::Vector2> _partImageNewShineSequenceData{{-30, 0}, {30, 0}, 0.4f, engine::tween::EaseType::InOutQuad};
    engine::Ref<Physics::BasePilotSkinner> _skinnerUI;  // may be absent
    engine::Ref<engine::GameObject> _headContainer, _torsoContainer, _pantsContainer;

    void ResetAnimation() override;
    engine::tween::Sequence SkinAnimationSequence(const SkinUIAdapter& skin);
};

// The star pass's activation: the pass grows in with its shine, its stars burst, then it settles
// under the header "STAR PASS ACTIVATED".
class UIRewardWindowStarPassComponent : public UIRewardWindowContainerComponent {
public:
    bool _needAnimation = true;
    engine::Ref<engine::GameObject> _passContainer;
    engine::Ref<engine::ui::Image> _passShineImageTop;
    engine::ui::ColorF _passImageStartColorAnimation{1, 1, 1, 0}, _passImageFinishColorAnimation{1, 0.9f, 0.5f, 1};
    float _passImageAnimationDuration = 0.4f;
    UI::SequenceData<engine::Vector3> _passImageStartSequenceData{{0, 0, 0}, {1.2f, 1.2f, 1.2f}, 0.4f, engine::tween::EaseType::OutBack};
    engine::Vector3 _passImageFinishSequenceData{1, 1, 1};
    float _passImageFinishAnimationTime = 0.3f;
    engine::tween::EaseType _passImageFinishAnimationEase = engine::tween::EaseType::InOutQuad;
    engine::Ref<engine::GameObject> _defaultShineContainer;
    engine::Vector3 _shineStartSequenceData{0, 0, 0}, _shineStartEndValueSequenceData{1.3f, 1.3f, 1.3f};
    engine::tween::EaseType _shineStartAnimationEase = engine::tween::EaseType::OutQuad;
    engine::Vector3 _shineFinishEndValueSequenceData{1, 1, 1};
    engine::tween::EaseType _shineFinishAnimationEase = engine::tween::EaseType::InQuad;
    engine::Ref<engine::ui::CanvasGroup> _uiParticleBigStarAnimation, _uiParticleSmallStarAnimation;
    engine::Ref<engine::GameObject> _uiParticleBigStar, _uiParticleSmallStar;
    engine::Ref<engine::ui::Text> _barHeader;
    UI::SequenceData<engine::Vector3> _headerBarSequenceData{{0, 0, 0}, {1, 1, 1}, 0.3f, engine::tween::EaseType::OutBack};

    void ResetAnimation() override;
    engine::tween::Sequence StarPassAnimationSequence();
};

class UIRewardWindowItemAnimation : public engine::Component, public Fx::IPoolObject {
public:
    engine::Ref<engine::ui::Button> _fullscreenButton;  // may be absent
    engine::Ref<UIRewardWindowCurrencyComponent> _currencyComponent;
    engine::Ref<UIRewardWindowPartComponent> _partComponent;
    engine::Ref<UIRewardWindowPilotSkinComponent> _skinComponent;
    engine::Ref<UIRewardWindowStarPassComponent> _starPassComponent;
    // The views the components share.
    engine::Ref<RewardItemCard> _card;
    engine::Ref<engine::ui::Text> _header, _rewardValue;
    engine::Ref<engine::ui::Image> _shineImage;
    engine::Ref<engine::ui::Text> _barHeader;
    engine::Ref<CurrencySlot> _currencyBar;
    RewardWindowStyle Style;

    // The component of the reward's kind shows it; a location shows nothing (none).
    std::optional<engine::tween::Sequence> GetSequence(const RewardUIItem& item);
    engine::tween::Sequence CurrencyAnimationSequence(const CurrencyUIAdapter& currency);
    engine::tween::Sequence PartAnimationSequence(const PartCardUIAdapter& card);
    engine::tween::Sequence SkinAnimationSequence(const SkinUIAdapter& skin);
    engine::tween::Sequence StarPassAnimationSequence();
    // A planet on the reward card (the single-reward window's and the chest's): header PLANET, the
    // card with a warm shine; nothing for a card without a location view.
    std::optional<engine::tween::Sequence> LocationSequence(const LocationUIAdapter& location);
    void ResetAnimation();
    void ResetObject() override { ResetAnimation(); }
};

// An item: the card with a shine behind it and its four components. The single item names the
// reward above the card and its value below (the card's own name labels stay hidden), with the
// balance bar, the card bar and the coin counter beside it; a summary card carries its own name.
UIRewardWindowItemAnimation* BuildRewardItem(engine::GameObject* parent, const std::string& name, bool single,
                                             const RewardWindowStyle& style);

// --- the pieces of the presentation

// The box of each chest type, dropping to where it lands and opening.
class UIRewardWindowBoxAnimation : public engine::Component {
public:
    engine::Ref<UIChestComponent> _smallCrate, _mediumCrate, _largeCrate, _locationCardPackCrate;
    engine::Ref<engine::ui::RectTransform> _finishPosition;  // where the box lands
    engine::Vector2 _dropStart{0, 0};                        // where a reset puts each box (anchored)

    // The box of the type opening; empty for AsIs.
    engine::tween::Sequence GetChestSequence(UI::ChestType type);
    // Shows the box, drops it onto the finish position and opens it; empty without a box.
    engine::tween::Sequence GetOpenSequence(UIChestComponent* chest, bool isFirstFromRaceStat);
    UIChestComponent* GetChest(UI::ChestType type) const;
    // Hides this piece and every box, each reset and back at the drop start.
    void Reset();
};

// The flash over the rays behind the rewards once the box has opened.
class UIRewardWindowFullscreenShineAnimation : public engine::Component {
public:
    UI::SequenceData<float> _fadeInSequenceData{1, 0, 0.35f, engine::tween::EaseType::OutQuad};
    // The shine's strength: the alpha of the white flash over the rays.
    engine::Ref<engine::ui::CanvasGroup> _shinePower;
    UI::SequenceData<float> _fadeOutSequenceData{1, 0, 0.5f, engine::tween::EaseType::InQuad};
    engine::Ref<engine::ui::Image> _shineGraphic;

    // The rays at full alpha, the flash from its start strength to its end.
    engine::tween::Sequence ShineInSequence();
    // The rays' alpha to the fade-out's end value.
    engine::tween::Sequence ShineOutSequence();
    void ResetAnimation();
};

// The badge counting the part cards still to come.
class UIRewardWindowItemCounterAnimation : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _counterLabel, _counterText;
    engine::Ref<engine::ui::Image> _counterImage;
    UI::SequenceData<float> _fadeOutSequenceData{1, 0, 0.15f, engine::tween::EaseType::InQuad};
    UI::SequenceData<float> _fadeInSequenceData{0, 1, 0.15f, engine::tween::EaseType::OutQuad};

    void Setup(const std::string& value, const std::string& sprite);
    void Setup(int value, GameCurrency::CurrencyTypes type);
    void ChangeText(const std::string& value);
    // The number fades out, changes, and fades back in.
    engine::tween::Sequence ChangeTextSequence(const std::string& value);
    void ResetAnimation();
};

// The summary: every reward of the chest side by side on pooled items, each starting a little after
// the one before.
class UIRewardWindowAllRewardsAnimation : public engine::Component {
public:
    // Makes an item under the summary (the pool's template).
    std::function<UIRewardWindowItemAnimation*(engine::GameObject* parent)> _itemAnimationPrefab;
    engine::Ref<engine::ui::Text> _header;
    float _itemSequenceDelay = 0.12f;
    float _spacing = 200;  // item centres, five a row

    // Shows the summary with the header (empty for none) and one item a reward, the i-th starting
    // _itemSequenceDelay x i seconds after the first, all running together.
    engine::tween::Sequence AllRewardsSequence(const std::vector<RewardUIItem>& rewards, const std::optional<std::string>& header);
    // Every item back to the pool; the summary hidden.
    void ResetAnimation();
    int ItemCount() const { return int(_items.size()); }

    void Awake() override;
    void OnDisable() override;

private:
    std::unique_ptr<Fx::UIPool> _rewardItemPool;
    std::vector<UIRewardWindowItemAnimation*> _items;
};

// --- the presentation

class UIRewardWindowAnimation : public engine::Component {
public:
    engine::Ref<UIRewardWindowItemAnimation> _itemAnimation;
    engine::Ref<UIRewardWindowBoxAnimation> _chestAnimation;
    engine::Ref<UIRewardWindowItemCounterAnimation> _counterAnimation;
    engine::Ref<UIRewardWindowFullscreenShineAnimation> _fullscreenShineAnimation;
    engine::Ref<UIRewardWindowAllRewardsAnimation> _allRewardsAnimation;
    engine::Ref<engine::ui::Button> _fullscreenButton;
    engine::Ref<engine::ui::Text> _fullscreenText;
    float _fullscreenPauseDuration = 0.8f;  // before the tap prompt shows
    RewardWindowStyle Style;

    CoreToolkit::HandlerList<> AnimationCompleted;

    void SetConfig(std::shared_ptr<RewardWindowConfig> config) { _config = std::move(config); }
    void Play();
    void Stop();
    void OnFullscreenButtonClicked();
    // The steps shown so far ("box Big", "currency COINS", "part <id>", "skin <id>", "summary 4").
    const std::vector<std::string>& StepLog() const { return _log; }
    int SummaryCount() const { return _allRewardsAnimation ? _allRewardsAnimation->ItemCount() : 0; }

    void OnDisable() override;

private:
    static engine::Routine Presentation(UIRewardWindowAnimation* self);
    static engine::Routine TapWait(UIRewardWindowAnimation* self);
    static engine::Routine ItemStep(UIRewardWindowAnimation* self, UIRewardWindowItemAnimation* item, RewardUIItem reward,
                                    bool waitForSequence);
    // Plays the step's sequence with the tap wait: the first tap completes it, the next moves on.
    static engine::Routine PlayStep(UIRewardWindowAnimation* self, engine::tween::Sequence s, bool waitForSequence);
    void ResetAll();
    // Logs a step shown and keeps it for StepLog.
    void Note(std::string step);

    std::shared_ptr<RewardWindowConfig> _config;
    engine::RoutineHandle _routine, _tapWait;
    TweenSequenceHelper::SkipFunction _lastAnimationInterrupt;
    engine::tween::Sequence _promptSequence;
    std::vector<std::string> _log;
};

class UIRewardWindow : public WindowUI {
public:
    engine::Ref<UIRewardWindowAnimation> _animation;

    TopPanel::State TopPanelState() const override;
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    // The prompt under the rewards, in the language loaded by now.
    void InitTextFields() override;
    void Open(bool isForce) override;
    void Close() override;
    void Awake() override;
    // The presentation has ended: the window closes.
    void OnAnimationCompleted();

    UIRewardWindowAnimation* Animation() const { return _animation.Get(); }
    int CloseCount() const { return _closes; }

    // Builds the window under parent (inactive until opened).
    static UIRewardWindow* Build(engine::GameObject* parent);

private:
    std::shared_ptr<RewardWindowConfig> _rewardConfig;
    bool _open = false;
    int _closes = 0;
};

}  // namespace Zelv::UI::Windows
