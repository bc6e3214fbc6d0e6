// The reward window's layout at 1280x720: a dimmed screen with a ray burst, the box, one large
// reward card between its header and value, the remaining-cards counter, the summary row and the
// tap prompt. Timings come from the content resource UI/RewardWindow.
#include "core/toolkit/TextPresets.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Layouts.h"

#include <tuple>

namespace Zelv::UI::Windows {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;

namespace {
constexpr eui::ColorF kOutline{0.05f, 0.07f, 0.18f, 1};

using LayoutKit::Node;
// Pictures of this window let taps through unless made buttons.
eui::Image* Img(GameObject* o, const std::string& sprite, eui::ImageType type = eui::ImageType::Simple) {
    return LayoutKit::Img(o, sprite, type, false);
}
// Digits of equal width keep a counting number from shifting sideways as its value changes, and
// raycastTarget off lets a tap on the text reach what lies under it. The component is returned so
// that callers can store it.
eui::Text* Label(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float fontSize) {
    auto* t = Node(parent, name, pos, size)->AddComponent<eui::Text>();
    t->fontSize = fontSize;
    t->alignment = eui::TextAnchor::MiddleCenter;
    t->monospaceDigits = true;
    t->raycastTarget = false;
    t->outlineColor = kOutline, t->outlineWidth = 2.5f;
    return t;
}

// A card of 170x220 with a container for each kind of reward.
RewardItemCard* BuildCard(GameObject* parent) {
    // The currency, part, skin and location containers cover the same 170x220 area and leave here
    // switched off, so a card shows its border and glow until one of them is activated. Two active
    // at once would draw over each other.
    auto* o = Node(parent, "Card", {0, 0}, {170, 220});
    auto* card = o->AddComponent<RewardItemCard>();
    card->_rarityBorder = Img(o, "Rarity/border_common", eui::ImageType::Sliced);
    auto* glow = Node(o, "Glow", {0, 18}, {150, 150});
    card->_uiImageMainBackground = Img(glow, "Fx/soft_dot");

    auto* cur = Node(o, "Currency", {0, 0}, {170, 220});
    auto* c = cur->AddComponent<RewardCurrencyContainerUI>();
    c->_uiImageCurrency = Img(Node(cur, "Icon", {0, 22}, {104, 104}), "Currencies/coins");
    c->_uiImageCurrency->preserveAspect = true;
    c->_uiTextCurrencyQuantity = Label(cur, "Quantity", {0, -62}, {150, 40}, 32);
    c->_uiTextCurrencyName = Label(cur, "Name", {0, 86}, {150, 30}, 20);
    // The player's balance under the card, its caption above it; the block rests at its holder's
    // origin, from where its jump starts.
    auto* own = Node(Node(cur, "YourCurrency", {0, -140}, {220, 60}), "Block", {0, 0}, {220, 60});
    // The card is 220 high, so its lower edge lies at -110; the 60-high block centred at -140
    // reaches from -110 to -170 and hangs right under it. The caption at 14 and the balance at -12
    // share that strip.
    c->_uiTextYourCurrency = Label(own, "Yours", {0, 14}, {220, 26}, 18);
    c->_uiTextUserCurrencyValue = Label(own, "Balance", {0, -12}, {200, 30}, 22);
    c->_uiTextUserCurrencyValue->color = {1, 0.86f, 0.4f, 1};
    // Hidden by itself as well as through its block, so activating the block brings up the caption
    // without the number; the number has to be activated separately.
    c->_uiTextUserCurrencyValue->GetGameObject()->SetActive(false);
    c->_uiAnimationContainerUserCurrency = own;
    c->_canvasGroup = own->AddComponent<eui::CanvasGroup>();
    own->SetActive(false);
    card->_currencyContainer = c;

    auto* pa = Node(o, "Part", {0, 0}, {170, 220});
    auto* p = pa->AddComponent<BasePartContainerWithSliderUI>();
    p->_uiImagePart = Img(Node(pa, "Icon", {0, 26}, {118, 118}), "");
    p->_uiImagePart->preserveAspect = true;
    p->_uiTextPartName = Label(pa, "Name", {0, 88}, {160, 30}, 19);
    p->_uiTextPartQuantity = Label(pa, "Quantity", {0, -54}, {150, 40}, 30);
    auto* slider = BuildCardSlider(pa);
    eui::RectOf(slider->GetGameObject())->anchoredPosition = {0, -140};
    slider->GetGameObject()->GetTransform()->SetLocalScale({0.42f, 0.42f, 1});
    p->_cardSlider = slider;
    card->_partContainer = p;

    auto* sk = Node(o, "Skin", {0, 0}, {170, 220});
    auto* s = sk->AddComponent<RewardSkinPartContainerUI>();
    s->_uiTextSkinName = Label(sk, "Name", {0, 88}, {160, 30}, 20);
    // Helmet, chest and pants lie in the same place and none is switched off here, so the skin
    // container alone would show them stacked. BuildRewardItem passes the three to the skin
    // component.
    s->_uiContainerHelmet = Node(sk, "Helmet", {0, 6}, {120, 120});
    Img(s->_uiContainerHelmet.Get(), "Rewards/skin_helm");
    s->_uiContainerChest = Node(sk, "Chest", {0, 6}, {120, 120});
    Img(s->_uiContainerChest.Get(), "Rewards/skin_chest");
    s->_uiContainerPants = Node(sk, "Pants", {0, 6}, {120, 120});
    Img(s->_uiContainerPants.Get(), "Rewards/skin_pants");
    card->_skinContainer = s;

    auto* lo = Node(o, "Location", {0, 0}, {170, 220});
    auto* l = lo->AddComponent<BaseLocationContainerUI>();
    l->_uiLocationIcon = Img(Node(lo, "Icon", {0, 20}, {120, 120}), "Biomes/terra");
    l->_uiLocationIcon->preserveAspect = true;
    l->_uiLocationTitle = Label(lo, "Name", {0, -72}, {160, 40}, 28);
    card->_locationContainer = l;

    auto* mark = Node(o, "New", {66, 114}, {72, 34});
    Img(mark, "UI/button_red", eui::ImageType::Sliced);
    Label(mark, "Text", {0, 1}, {70, 30}, 18)->text = Presets::TextPresets::NEW;
    card->_uiContainerIsNewPart = mark;
    for (auto* view : {cur, pa, sk, lo, mark}) view->SetActive(false);
    return card;
}

}  // namespace

namespace {

// Sets the shared views and the pop timings of a component.
template <typename C>
C* AddComponentOf(GameObject* parent, const std::string& name, UIRewardWindowItemAnimation* item, const RewardWindowStyle& style) {
    // The 10x10 node merely carries the component; what it animates belongs to the item. The
    // references are copied here, so the item's header, value, shine and card must be set before
    // this call, and a later change of them does not reach the component. A summary item has no
    // header or value, so those two stay empty.
    auto* o = Node(parent, name, {0, 0}, {10, 10});
    auto* c = o->template AddComponent<C>();
    c->_header = item->_header;
    c->_rewardValue = item->_rewardValue;
    // Takes the colour the value has at this moment, the gold given in BuildRewardItem; tinting
    // the text after the components are built would leave the old colour here.
    if (auto* v = item->_rewardValue.Get()) c->_rewardValueColor = v->color;
    c->_shineImage = item->_shineImage;
    // The container is the parent of the plain glow, which also holds the bright new-part shine,
    // so scaling it scales both.
    if (item->_shineImage) c->_shineContainer = item->_shineImage->GetGameObject()->GetTransform()->Parent()->GetGameObject();
    c->_card = item->_card;
    for (auto* data : {&c->_headerScaleSequence, &c->_rewardValueScaleSequence, &c->_shineImageScaleSequenceData})
        data->Duration = style.PopDuration;
    return c;
}

// The card's "new" mark as the badge of the item: a light sweeps across it as it comes in.
GameObject* NewBadge(RewardItemCard* card, eui::Text** text, eui::RectTransform** shine) {
    // The mark built by BuildCard is reused, and it is inactive by now, hence the true in the text
    // search below, which includes inactive objects.
    GameObject* badge = card->_uiContainerIsNewPart.Get();
    // The badge is 72 wide, so its left edge is at -36; the 22-wide light at -30 covers -41 to -19
    // and starts its sweep on that edge.
    auto* light = Node(badge, "Light", {-30, 0}, {22, 34});
    Img(light, "Fx/soft_dot")->color = {1, 1, 1, 0.55f};
    *shine = eui::RectOf(light);
    *text = badge->GetComponentInChildren<eui::Text>(true);
    return badge;
}

}  // namespace

// With single set this makes the large item with header, value and currency bar; without it, the
// small card of the summary row, whose references to those stay empty. The order matters: shines,
// card and texts come first because AddComponentOf copies them into the components.
UIRewardWindowItemAnimation* BuildRewardItem(GameObject* parent, const std::string& name, bool single,
                                             const RewardWindowStyle& style) {
    auto* o = Node(parent, name, {0, 0}, {220, 300});
    auto* item = o->AddComponent<UIRewardWindowItemAnimation>();
    // The shines behind the card, growing in together: the plain glow, and a brighter, wider one
    // behind a new part.
    auto* shineRoot = Node(o, "Shines", {0, 0}, single ? Vector2{440, 440} : Vector2{250, 250});
    auto* shine = Node(shineRoot, "Shine", {0, 0}, single ? Vector2{440, 440} : Vector2{250, 250});
    item->_shineImage = Img(shine, "Fx/soft_dot");
    item->_shineImage->color = {1, 1, 1, single ? 0.7f : 0.45f};
    auto* newShine = Node(shineRoot, "NewShine", {0, 0}, single ? Vector2{560, 560} : Vector2{300, 300});
    Img(newShine, "Rewards/rays")->color = {1, 0.95f, 0.7f, single ? 0.55f : 0.35f};
    newShine->SetActive(false);
    item->_card = BuildCard(o);
    auto* card = item->_card.Get();
    if (single) {
        item->_header = Label(o, "Header", {0, 230}, {520, 60}, 48);
        item->_rewardValue = Label(o, "Value", {0, -210}, {360, 60}, 56);
        item->_rewardValue->color = {1, 0.86f, 0.4f, 1};
        // the balance bar of a currency, right of the card
        item->_barHeader = Label(o, "BarHeader", {400, 40}, {320, 40}, 24);
        if (auto* bar = BuildCurrencySlot(o, "CurrencyBar")) {
            auto* r = eui::RectOf(bar->GetGameObject());
            // Anchors and pivot go to the centre so that the position counts from the middle of
            // the item: 400 to the right, and 54 below the bar's header at 40.
            r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
            r->anchoredPosition = {400, -14};
            if (auto* add = bar->_uiButtonAddCurrency.Get()) add->GetGameObject()->SetActive(false);  // a balance, not a shop
            item->_currencyBar = bar;
        }
        // The large item has its header above the card, so the small names on the card are
        // switched off. The location title is not among them and stays visible with its container.
        for (eui::Text* t : {card->_currencyContainer->_uiTextCurrencyName.Get(), card->_partContainer->_uiTextPartName.Get(),
                             card->_skinContainer->_uiTextSkinName.Get()})
            t->GetGameObject()->SetActive(false);
    }

    auto* currency = AddComponentOf<UIRewardWindowCurrencyComponent>(o, "CurrencyComponent", item, style);
    currency->_currencyImage = card->_currencyContainer->_uiImageCurrency;
    currency->_currencyImageSequenceData.Duration = style.PopDuration;
    currency->_barHeader = item->_barHeader;
    currency->_currencyBar = item->_currencyBar;
    currency->_countDuration = style.CountDuration;
    item->_currencyComponent = currency;

    auto* part = AddComponentOf<UIRewardWindowPartComponent>(o, "PartComponent", item, style);
    part->_defaultShineContainer = shine;
    part->_newShineContainer = newShine;
    // This is the whole card object, not the card's own member of the same name, so what the
    // component does to its container affects the border and the badge too.
    part->_partContainer = card->GetGameObject();
    part->_partImage = card->_partContainer->_uiImagePart;
    part->_partImageSequenceData.Duration = style.PopDuration;
    // The same object as _newShineContainer above: hiding or scaling it through one field shows in
    // the other.
    part->_partImageNewBackground = newShine;
    eui::Text* badgeText = nullptr;
    eui::RectTransform* badgeLight = nullptr;
    // NewBadge runs once for the item; the skin component below takes over its results instead of
    // calling it again, which would put a second light on the badge.
    part->_partImageNewContainer = NewBadge(card, &badgeText, &badgeLight);
    part->_partImageNewText = badgeText;
    part->_partTransformNewShine = badgeLight;
    if (auto* slider = card->_partContainer->_cardSlider.Get()) {
        part->_partsBarSlider = slider;
        part->_partsBarContainer = slider->GetGameObject();
        part->_partsBarHeader = slider->_uiTextUserProgress;
    }
    if (single) {
        // the coins paid for surplus cards, where the card bar was
        if (auto* slot = BuildCurrencySlot(card->_partContainer->GetGameObject(), "SurplusCoins")) {
            auto* r = eui::RectOf(slot->GetGameObject());
            r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
            r->anchoredPosition = {0, -140};
            slot->GetGameObject()->GetTransform()->SetLocalScale({0.8f, 0.8f, 1});
            if (auto* add = slot->_uiButtonAddCurrency.Get()) add->GetGameObject()->SetActive(false);
            // Slot and card slider share the position -140 under the card, so the slot starts
            // hidden; both active would overlap.
            slot->GetGameObject()->SetActive(false);
            part->_currencySlot = slot;
        }
    }
    item->_partComponent = part;

    // Skins and parts share the bright shine, the card and the badge, so whatever one component
    // leaves changed is what the other starts from.
    auto* skin = AddComponentOf<UIRewardWindowPilotSkinComponent>(o, "SkinComponent", item, style);
    skin->_newShineContainer = newShine;
    skin->_partContainer = card->GetGameObject();
    skin->_partImageSequenceData.Duration = style.PopDuration;
    skin->_partImageNewBackground = newShine;
    skin->_partImageNewContainer = part->_partImageNewContainer;
    skin->_partImageNewText = part->_partImageNewText;
    skin->_partTransformNewShine = part->_partTransformNewShine;
    skin->_headContainer = card->_skinContainer->_uiContainerHelmet;
    skin->_torsoContainer = card->_skinContainer->_uiContainerChest;
    skin->_pantsContainer = card->_skinContainer->_uiContainerPants;
    item->_skinComponent = skin;

    // The star pass: its badge over a glow, two star bursts, the header under it.
    auto* pass = AddComponentOf<UIRewardWindowStarPassComponent>(o, "StarPassComponent", item, style);
    auto* passGlow = Node(o, "PassGlow", {0, 0}, {420, 420});
    Img(passGlow, "Rewards/rays")->color = {1, 0.9f, 0.5f, 0.6f};
    passGlow->SetActive(false);
    pass->_defaultShineContainer = passGlow;
    auto* passObject = Node(o, "Pass", {0, 0}, {200, 200});
    pass->_passShineImageTop = Img(passObject, "StarRoad/pass_badge");
    pass->_passContainer = passObject;
    // Each row carries the addresses of two fields of the pass component, so the loop stores the
    // burst and its fade group straight into them. Around the 200-wide badge the big burst of 260
    // sticks out by 30 on each side, while the small one of 180 stays 10 inside.
    for (auto [starName, size, field, group] :
         {std::tuple{"BigStars", 260.f, &pass->_uiParticleBigStar, &pass->_uiParticleBigStarAnimation},
          std::tuple{"SmallStars", 180.f, &pass->_uiParticleSmallStar, &pass->_uiParticleSmallStarAnimation}}) {
        auto* stars = Node(passObject, starName, {0, 0}, {size, size});
        Img(stars, "Fx/soft_dot")->color = {1, 0.95f, 0.6f, 0.8f};
        *group = stars->AddComponent<eui::CanvasGroup>();
        *field = stars;
    }
    if (single) pass->_barHeader = Label(o, "PassHeader", {0, -200}, {600, 50}, 40);
    item->_starPassComponent = pass;

    item->Style = style;
    // Comes last, with the components and the style assigned, so that the reset finds the item
    // complete.
    item->ResetAnimation();
    return item;
}

UIRewardWindow* UIRewardWindow::Build(GameObject* parent) {
    // The timings are loaded once per build and handed to the window animation, the large item and
    // the summary factory, so they agree within one window.
    const RewardWindowStyle style = RewardWindowStyle::Load();
    auto* o = GameObject::Create("RewardWindow", parent);
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();

    auto* dim = GameObject::Create("Dim", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    Img(dim, "")->color = {0.05f, 0.07f, 0.16f, 0.85f};

    auto* anim = o->AddComponent<UIRewardWindowAnimation>();
    anim->Style = style;

    // The rays behind the rewards with the white flash of the opening over them.
    auto* rays = Node(o, "Rays", {0, 20}, {980, 980});
    auto* shine = rays->AddComponent<UIRewardWindowFullscreenShineAnimation>();
    shine->_shineGraphic = Img(rays, "Rewards/rays");
    shine->_shineGraphic->color = {1, 0.92f, 0.6f, 1};
    auto* flash = Node(rays, "Flash", {0, 0}, {760, 760});
    Img(flash, "Fx/soft_dot");
    // The flash fades through this group, apart from the rays, whose alpha sits in their own
    // colour; ShineInSequence and ShineOutSequence rely on that split.
    shine->_shinePower = flash->AddComponent<eui::CanvasGroup>();
    shine->_fadeInSequenceData.Duration = style.ShineDuration;
    // Fading out takes half as long again as the flash: a ShineDuration of 0.4 gives 0.4 in and
    // 0.6 out.
    shine->_fadeOutSequenceData.Duration = style.ShineDuration * 1.5f;
    anim->_fullscreenShineAnimation = shine;

    // One box per chest look; each drops from above the screen onto the landing place.
    auto* boxes = Node(o, "Box", {0, 0}, {1280, 720});
    eui::RectOf(boxes)->Stretch();
    auto* chests = boxes->AddComponent<UIRewardWindowBoxAnimation>();
    chests->_finishPosition = eui::RectOf(Node(boxes, "Landing", {0, -40}, {10, 10}));
    // On a screen 720 high the upper edge is at 360, so a box starting at 520 has its centre 160
    // above it.
    chests->_dropStart = {0, 520};
    // GetChest maps the chest types to these four boxes; a new look needs a box here and a case
    // there.
    chests->_smallCrate = UIChestComponent::Build(boxes, UI::ChestType::Small);
    chests->_mediumCrate = UIChestComponent::Build(boxes, UI::ChestType::Medium);
    chests->_largeCrate = UIChestComponent::Build(boxes, UI::ChestType::Big);
    chests->_locationCardPackCrate = UIChestComponent::Build(boxes, UI::ChestType::LocationCardPack);
    anim->_chestAnimation = chests;

    auto* single = BuildRewardItem(o, "Item", true, style);
    // The scale goes on the card alone, so header, value, shines and currency bar keep the sizes
    // and places given in BuildRewardItem.
    single->_card->GetGameObject()->GetTransform()->SetLocalScale({style.CardScale, style.CardScale, 1});
    anim->_itemAnimation = single;

    auto* counterObject = Node(o, "Counter", {210, 120}, {110, 60});
    auto* counter = counterObject->AddComponent<UIRewardWindowItemCounterAnimation>();
    counter->_counterImage = Img(Node(counterObject, "Icon", {-26, 0}, {44, 56}), "Cards/card_common");
    counter->_counterImage->preserveAspect = true;
    counter->_counterText = Label(counterObject, "Count", {24, 0}, {60, 50}, 34);
    anim->_counterAnimation = counter;

    auto* summaryObject = Node(o, "Summary", {0, 30}, {1200, 400});
    auto* summary = summaryObject->AddComponent<UIRewardWindowAllRewardsAnimation>();
    summary->_header = Label(summaryObject, "Header", {0, 220}, {800, 60}, 44);
    summary->_itemSequenceDelay = style.ItemSequenceDelay;
    summary->_spacing = style.SummarySpacing;
    // Not a stored object but a factory: each call builds a fresh small item. The style is
    // captured by value because the local one is gone when Build has returned.
    summary->_itemAnimationPrefab = [style](GameObject* p) { return BuildRewardItem(p, "SummaryItem", false, style); };
    summaryObject->SetActive(false);
    anim->_allRewardsAnimation = summary;
    anim->_fullscreenPauseDuration = style.FullscreenPauseDuration;

    // Added after the other views, so it lies in front of them and a tap anywhere on the screen
    // counts. It is switched off at the end of this block, so taps do nothing until it is
    // activated.
    auto* full = GameObject::Create("FullscreenButton", o);
    full->AddComponent<eui::RectTransform>()->Stretch();
    full->AddComponent<eui::EmptyGraphic>();
    anim->_fullscreenButton = full->AddComponent<eui::Button>();
    anim->_fullscreenText = Label(full, "Prompt", {0, -320}, {600, 44}, 28);
    // its text is set when the window opens, once the language is loaded
    engine::Ref<UIRewardWindowAnimation> ref(anim);
    anim->_fullscreenButton->onClick.Add([ref] {
        if (auto* a = ref.Get()) a->OnFullscreenButtonClicked();
    });
    full->SetActive(false);

    auto* window = o->AddComponent<UIRewardWindow>();
    window->_animation = anim;
    return window;
}

}  // namespace Zelv::UI::Windows
