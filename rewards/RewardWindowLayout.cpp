// The reward window's layout at 1280x720: a dimmed screen with a ray burst, the box, one large
// reward card between its header and value, the remaining-cards counter, the summary row and the
// tap prompt. Timings come from the content resource UI/RewardWindow.
#include "core/toolkit/TextPresets.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Layouts.h"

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
    auto* o = Node(parent, "Card", {0, 0}, {170, 220});
    auto* card = o->AddComponent<RewardItemCard>();
    card->_rarityBorder = Img(o, "Rarity/border_common", eui::ImageType::Sliced);
    auto* glow = Node(o, "Glow", {0, 18}, {150, 150});
    card->_background = Img(glow, "Fx/soft_dot");

    auto* cur = Node(o, "Currency", {0, 0}, {170, 220});
    auto* c = cur->AddComponent<RewardCurrencyContainerUI>();
    c->_uiImageCurrency = Img(Node(cur, "Icon", {0, 22}, {104, 104}), "Currencies/coins");
    c->_uiImageCurrency->preserveAspect = true;
    c->_uiTextCurrencyQuantity = Label(cur, "Quantity", {0, -62}, {150, 40}, 32);
    c->_uiTextCurrencyName = Label(cur, "Name", {0, 86}, {150, 30}, 20);
    c->_uiTextYourCurrency = Label(cur, "Yours", {0, -128}, {220, 26}, 18);
    c->_uiTextYourCurrency->GetGameObject()->SetActive(false);
    c->_uiTextUserCurrencyValue = Label(cur, "Balance", {0, -138}, {200, 30}, 22);
    c->_uiTextUserCurrencyValue->color = {1, 0.86f, 0.4f, 1};
    c->_uiTextUserCurrencyValue->GetGameObject()->SetActive(false);
    card->_currency = c;

    auto* pa = Node(o, "Part", {0, 0}, {170, 220});
    auto* p = pa->AddComponent<BasePartContainerUI>();
    p->_uiImagePart = Img(Node(pa, "Icon", {0, 26}, {118, 118}), "");
    p->_uiImagePart->preserveAspect = true;
    p->_uiTextPartName = Label(pa, "Name", {0, 88}, {160, 30}, 19);
    p->_uiTextPartQuantity = Label(pa, "Quantity", {0, -54}, {150, 40}, 30);
    auto* slider = BuildCardSlider(pa);
    eui::RectOf(slider->GetGameObject())->anchoredPosition = {0, -140};
    slider->GetGameObject()->GetTransform()->SetLocalScale({0.42f, 0.42f, 1});
    p->_cardSlider = slider;
    card->_part = p;

    auto* sk = Node(o, "Skin", {0, 0}, {170, 220});
    auto* s = sk->AddComponent<RewardSkinPartContainerUI>();
    s->_uiTextSkinName = Label(sk, "Name", {0, 88}, {160, 30}, 20);
    s->_uiContainerHelmet = Node(sk, "Helmet", {0, 6}, {120, 120});
    Img(s->_uiContainerHelmet.Get(), "Rewards/skin_helm");
    s->_uiContainerChest = Node(sk, "Chest", {0, 6}, {120, 120});
    Img(s->_uiContainerChest.Get(), "Rewards/skin_chest");
    s->_uiContainerPants = Node(sk, "Pants", {0, 6}, {120, 120});
    Img(s->_uiContainerPants.Get(), "Rewards/skin_pants");
    card->_skin = s;

    auto* mark = Node(o, "New", {66, 114}, {72, 34});
    Img(mark, "UI/button_red", eui::ImageType::Sliced);
    Label(mark, "Text", {0, 1}, {70, 30}, 18)->text = Presets::TextPresets::NEW;
    card->_newMark = mark;
    for (auto* view : {cur, pa, sk, mark}) view->SetActive(false);
    return card;
}

}  // namespace

UIRewardWindowItemAnimation* BuildRewardItem(GameObject* parent, const std::string& name, bool single,
                                             const RewardWindowStyle& style) {
    auto* o = Node(parent, name, {0, 0}, {220, 300});
    auto* item = o->AddComponent<UIRewardWindowItemAnimation>();
    auto* shine = Node(o, "Shine", {0, 0}, single ? Vector2{440, 440} : Vector2{250, 250});
    item->_shineImage = Img(shine, "Fx/soft_dot");
    item->_shineImage->color = {1, 1, 1, single ? 0.7f : 0.45f};
    item->_card = BuildCard(o);
    if (single) {
        item->_header = Label(o, "Header", {0, 230}, {520, 60}, 48);
        item->_rewardValue = Label(o, "Value", {0, -210}, {360, 60}, 56);
        item->_rewardValue->color = {1, 0.86f, 0.4f, 1};
        // the balance bar of a currency, right of the card
        item->_barHeader = Label(o, "BarHeader", {400, 40}, {320, 40}, 24);
        if (auto* bar = BuildCurrencySlot(o, "CurrencyBar")) {
            auto* r = eui::RectOf(bar->GetGameObject());
            r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
            r->anchoredPosition = {400, -14};
            if (auto* add = bar->_uiButtonAddCurrency.Get()) add->GetGameObject()->SetActive(false);  // a balance, not a shop
            item->_currencyBar = bar;
        }
        auto* card = item->_card.Get();
        for (eui::Text* t : {card->_currency->_uiTextCurrencyName.Get(), card->_part->_uiTextPartName.Get(),
                             card->_skin->_uiTextSkinName.Get()})
            t->GetGameObject()->SetActive(false);
    }
    item->Style = style;
    item->ResetAnimation();
    return item;
}

UIRewardWindow* UIRewardWindow::Build(GameObject* parent) {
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
    shine->_shinePower = flash->AddComponent<eui::CanvasGroup>();
    shine->_fadeInSequenceData.Duration = style.ShineDuration;
    shine->_fadeOutSequenceData.Duration = style.ShineDuration * 1.5f;
    anim->_fullscreenShineAnimation = shine;

    // One box per chest look; each drops from above the screen onto the landing place.
    auto* boxes = Node(o, "Box", {0, 0}, {1280, 720});
    eui::RectOf(boxes)->Stretch();
    auto* chests = boxes->AddComponent<UIRewardWindowBoxAnimation>();
    chests->_finishPosition = eui::RectOf(Node(boxes, "Landing", {0, -40}, {10, 10}));
    chests->_dropStart = {0, 520};
    chests->_smallCrate = UIChestComponent::Build(boxes, UI::ChestType::Small);
    chests->_mediumCrate = UIChestComponent::Build(boxes, UI::ChestType::Medium);
    chests->_largeCrate = UIChestComponent::Build(boxes, UI::ChestType::Big);
    chests->_locationCardPackCrate = UIChestComponent::Build(boxes, UI::ChestType::LocationCardPack);
    anim->_chestAnimation = chests;

    auto* single = BuildRewardItem(o, "Item", true, style);
    single->_card->GetGameObject()->GetTransform()->SetLocalScale({style.CardScale, style.CardScale, 1});
    anim->_itemAnimation = single;

    auto* counterObject = Node(o, "Counter", {210, 120}, {110, 60});
    auto* counter = counterObject->AddComponent<UIRewardWindowItemCounterAnimation>();
    counter->_counterImage = Img(Node(counterObject, "Icon", {-26, 0}, {44, 56}), "Cards/card_common");
    counter->_counterImage->preserveAspect = true;
    counter->_counterText = Label(counterObject, "Count", {24, 0}, {60, 50}, 34);
    anim->_counterAnimation = counter;

    auto* summary = Node(o, "Summary", {0, 30}, {1200, 400});
    anim->_summaryHeader = Label(summary, "Header", {0, 220}, {800, 60}, 44);
    anim->_summary = summary;
    anim->MakeSummaryItem = [style](GameObject* p) {
        return BuildRewardItem(p, "SummaryItem", false, style);
    };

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
