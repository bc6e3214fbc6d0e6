// The chest box's phases (start scale of the drop, the flash group's remapped progress, the lid
// thrown one canvas height above the canvas centre, the sounds), its content data, and the chest
// controller: the opening, the badge counting the rewards still inside, a tap that completes the
// running animation, and an empty chest; the reward card's surplus cards turning into coins.
#include "RewardWindowFixture.h"
#include "rewards/ChestController.h"
#include "ui/InterfaceSounds.h"
#include "ui/widgets/CardSlider.h"

#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/Profile.h"
#include "data/profile/UserProgress.h"

#include <nlohmann/json.hpp>

namespace {

using namespace rewardwindow_test;
using engine::Vector3;
using engine::tween::AnimationCurve;

class ChestTest : public RewardWindowTest {
protected:
    void SetUp() override {
        RewardWindowTest::SetUp();
        // The phases run on the default ease; a straight one makes their progress readable.
        savedEase = engine::tween::DefaultEase();
        engine::tween::DefaultEase() = engine::tween::EaseType::Linear;
        controller = UIChestController::Build(canvas);
        box = controller->_smallCrate.Get();
    }
    void TearDown() override {
        engine::tween::DefaultEase() = savedEase;
        RewardWindowTest::TearDown();
    }
    static ChestRewardUIAdapter Chest(int coins, std::vector<std::string> parts, std::vector<std::string> locations = {}) {
        ChestRewardUIAdapter c(ChestType::Small);
        if (coins) c.CurrencyRewards.push_back({CurrencyItem(coins, CurrencyTypes::COINS), 100});
        for (auto& p : parts) c.PartRewards.emplace_back(p, 1, 0, 0, false);
        for (auto& l : locations) c.LocationInfo.emplace_back(l);
        return c;
    }
    UIChestController::UIChestControllerOptions Options() {
        UIChestController::UIChestControllerOptions o;
        o.OnChestNew = [this] { ++chestNew; };
        o.OnChestOpened = [this] { ++chestOpened; };
        const auto centre = UIChestComponent::WorldPosition(engine::ui::RectOf(canvas));
        o.StartPosition = centre + Vector3{0, 500, 0};
        o.FinishPosition = centre;
        return o;
    }
    void PlayOut() { Frames(330); }
    std::string Badge() const { return controller->_counter->_counterText->text; }
    float BadgeAlpha() const { return controller->_counter->_counterCanvasGroup->alpha; }

    UIChestController* controller = nullptr;
    UIChestComponent* box = nullptr;
    int chestNew = 0, chestOpened = 0;
    engine::tween::Ease savedEase;
};

TEST_F(ChestTest, TheDropStartsSmallOnlyFromTheResultsAndLandsAtTheTargetScale) {
    const struct {
        bool fromResults;
        float startScale;
    } cases[] = {{true, 0.65f}, {false, 1.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromResults);
        box->GetGameObject()->SetActive(true);
        box->_jumpScaleCurveX = box->_jumpScaleCurveY = AnimationCurve::Linear(0, 0, 1, 1);
        box->targetScale = {1.2f, 1.1f, 1};
        auto s = box->GetJumpSequence({640, 300, 0}, c.fromResults);
        Frames(1);
        EXPECT_NEAR(box->GetTransform()->LocalScale().x, c.startScale, 0.03);
        s.Complete(true);
        EXPECT_NEAR(box->GetTransform()->LocalScale().x, 1.2f, 1e-4);
        EXPECT_NEAR(box->GetTransform()->LocalScale().y, 1.1f, 1e-4);
        EXPECT_NEAR(UIChestComponent::WorldPosition(engine::ui::RectOf(box->GetGameObject())).y, 300, 1e-3);
    }
}

TEST_F(ChestTest, TheLidFlashGroupWaitsForItsOwnDurationAndTheLidFliesOneCanvasHeightUp) {
    box->GetGameObject()->SetActive(true);
    box->_lidFlashGroupAlphaCurve = AnimationCurve::Linear(0, 0, 1, 1);
    box->_lidFlashGroupDuration = 0.1f;
    box->_lidFlashDuration = 0.33f;
    auto flash = box->GetLidFlash();
    Frames(5);  // a quarter of the way, below 0.1 / 0.33: the curve is read before its start
    EXPECT_FLOAT_EQ(box->_lidFlashGroup->alpha, 0);
    Frames(10);
    const float p = 15 / 60.f / 0.33f;
    EXPECT_NEAR(box->_lidFlashGroup->alpha, (0.33f * p - 0.1f) / 0.23f, 0.02);
    flash.Complete(true);
    EXPECT_FLOAT_EQ(box->_lidFlashGroup->alpha, 1);

    auto* canvasRect = engine::ui::RectOf(canvas);
    const Vector3 top = UIChestComponent::WorldPosition(canvasRect) + Vector3{0, canvasRect->Size().y, 0};
    box->_lidFinalJumpCurve = AnimationCurve::Linear(0, 0, 1, 1);
    for (float x : {-300.f, 0.f, 420.f}) {
        SCOPED_TRACE(x);
        box->ResetChest();
        engine::ui::RectOf(box->GetGameObject())->anchoredPosition = {x, -200};
        auto jump = box->GetLidFinalJump();
        EXPECT_FLOAT_EQ(box->_lidTrailGroup->alpha, 0);  // built: the trail hidden until the lid leaves
        jump.Complete(true);
        const Vector3 lid = UIChestComponent::WorldPosition(box->_lidTransform.Get());
        EXPECT_NEAR(lid.x, top.x, 1e-2);
        EXPECT_NEAR(lid.y, top.y, 1e-2);
        EXPECT_FLOAT_EQ(box->_lidTrailGroup->alpha, 1);
    }
}

TEST_F(ChestTest, ContentDataSetsTheBoxAndRefusesWhatItDoesNotKnow) {
    box->ApplyData(R"({"jumpDuration": 0.5, "lidTrailSize": [10, 90], "lidBlinkCurve": [[0, 0], [1, 1]]})");
    EXPECT_FLOAT_EQ(box->_jumpDuration, 0.5f);
    EXPECT_EQ(box->_lidTrailSize, (engine::Vector2{10, 90}));
    EXPECT_FLOAT_EQ(box->_lidBlinkCurve.Evaluate(1), 1);
    for (const char* bad : {R"({"jumpDurashun": 1})", R"({"jumpDuration": "slow"})", R"({"impactDuration": -1})",
                            R"({"targetScale": [1, 1]})", R"({"lidJumpCurve": 3})", "[1]", "{"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(box->ApplyData(bad), std::invalid_argument);
    }
    EXPECT_FLOAT_EQ(box->_jumpDuration, 0.5f);
}

TEST_F(ChestTest, ANewChestOpensThenEachCallShowsTheNextRewardWithTheBadgeOfWhatIsLeft) {
    InterfaceSounds::Played().clear();
    controller->SetChest(Chest(50, {"part_battery", "part_terra_wheel_basic"}, {"l2"}));
    EXPECT_EQ(controller->GetCount(), 3);  // the location does not count
    auto options = Options();
    std::vector<std::string> badges;
    std::vector<RewardItemCard::Kind> cards;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(controller->TryPlayNext(options)) << i;
        PlayOut();
        EXPECT_FALSE(controller->IsPlaying());
        badges.push_back(BadgeAlpha() > 0.5f ? Badge() : "-");
        cards.push_back(controller->_rewardItemComponent->_item->_card->CurrentKind());
        EXPECT_TRUE(controller->_rewardItemComponent->GetGameObject()->ActiveSelf());
    }
    EXPECT_EQ(badges, (std::vector<std::string>{"2", "1", "-", "-"}));
    using K = RewardItemCard::Kind;
    EXPECT_EQ(cards, (std::vector<K>{K::Currency, K::Part, K::Part, K::Location}));
    EXPECT_EQ(chestNew, 1);
    EXPECT_EQ(chestOpened, 1);
    EXPECT_FALSE(controller->TryPlayNext(options));  // empty: nothing changes
    EXPECT_TRUE(box->GetGameObject()->ActiveSelf());
    const auto& played = InterfaceSounds::Played();
    for (auto clip : {InterfaceClip::ChestDrop, InterfaceClip::ChestOpen, InterfaceClip::ChestCardFly})
        EXPECT_NE(std::find(played.begin(), played.end(), int(clip)), played.end()) << int(clip);
    // The lid left the box upwards.
    EXPECT_GT(UIChestComponent::WorldPosition(box->_lidTransform.Get()).y,
              UIChestComponent::WorldPosition(box->_bodyTransform.Get()).y + 300);
}

TEST_F(ChestTest, ATapDuringTheOpeningCompletesItAndTheNextTapGoesOn) {
    controller->SetStartingCurrencyValues(700);
    controller->SetChest(Chest(50, {"part_battery"}));
    auto options = Options();
    ASSERT_TRUE(controller->TryPlayNext(options));
    Frames(5);
    EXPECT_EQ(chestOpened, 0);
    ASSERT_TRUE(controller->TryPlayNext(options));  // completes the opening and the coins' reveal
    EXPECT_FALSE(controller->IsPlaying());
    EXPECT_EQ(chestNew, 1);
    EXPECT_EQ(chestOpened, 1);
    EXPECT_EQ(controller->_rewardItemComponent->_item->_card->_currencyContainer->_uiTextUserCurrencyValue->text, "750");
    EXPECT_EQ(Badge(), "1");
    EXPECT_EQ(controller->GetCount(), 1);
    ASSERT_TRUE(controller->TryPlayNext(options));
    PlayOut();
    EXPECT_EQ(controller->_rewardItemComponent->_item->_card->CurrentKind(), RewardItemCard::Kind::Part);
    EXPECT_FALSE(controller->TryPlayNext(options));

    // A new chest drops the running animation and opens again.
    controller->SetChest(Chest(10, {}));
    ASSERT_TRUE(controller->TryPlayNext(options));
    Frames(3);
    controller->SetChest(Chest(0, {}));
    EXPECT_FALSE(controller->IsPlaying());
    EXPECT_EQ(chestOpened, 1);
    EXPECT_FALSE(controller->TryPlayNext(options));
    for (auto type : {ChestType::Small, ChestType::Medium, ChestType::Big, ChestType::LocationCardPack, ChestType::AsIs})
        EXPECT_EQ(controller->GetChest(type), box);
}

// The reward card out of a chest: a new reward flashes under its cover, gets its "new" label and
// the new-part sound; any other comes out plainly; a part the player does not own leaves the card
// as it was.
TEST_F(ChestTest, TheRewardCardRevealsANewRewardWithItsLabelAndSound) {
    nlohmann::json j = nlohmann::json::object();
    j["rover_parts"] = {{{"ID", "part_terra_wheel_basic"}, {"level", 1}, {"count", 1}}};
    Zelv::Data::UserProgress::Install(std::make_unique<Zelv::Data::UserProgress>(Zelv::Backend::ProfileFromJson(j.dump())));
    auto* card = controller->_rewardItemComponent.Get();
    auto* view = card->_item->_card.Get();
    const int newPart = int(InterfaceClip::ChestNewPart);
    const struct {
        const char* name;
        RewardUIItem reward;
        bool isNew;
        RewardItemCard::Kind kind;
        bool shown;
    } cases[] = {
        {"a new part", PartCardUIAdapter("part_terra_wheel_basic", 3, 0, 0, true), true, RewardItemCard::Kind::Part, true},
        {"coins", CurrencyUIAdapter{CurrencyItem(50, CurrencyTypes::COINS), 100}, false, RewardItemCard::Kind::Currency, true},
        {"a part not owned", PartCardUIAdapter("part_cockpit", 2, 0, 0, false), false, RewardItemCard::Kind::Currency, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceSounds::Played().clear();
        card->SetRewardItem(c.reward);
        EXPECT_EQ(card->GetGameObject()->GetTransform()->LocalScale().x, 0);
        EXPECT_EQ(card->_overlayCanvasGroup->alpha, 1);
        card->GetGameObject()->SetActive(true);
        card->GetItemSequence(c.reward, c.isNew).Play();
        Frames(120);
        EXPECT_EQ(view->CurrentKind(), c.kind);  // the part not owned leaves the coins before it
        EXPECT_EQ(card->_overlayCanvasGroup->alpha, c.shown ? 0 : 1);
        EXPECT_EQ(card->GetGameObject()->GetTransform()->LocalScale().x, c.shown ? 1 : 0);
        EXPECT_EQ(card->_newText->GetGameObject()->ActiveSelf(), c.isNew);
        if (c.isNew) { EXPECT_EQ(card->_newText->GetGameObject()->GetTransform()->LocalScale().x, 1); }
        EXPECT_EQ(std::count(InterfaceSounds::Played().begin(), InterfaceSounds::Played().end(), newPart), c.isNew ? 1 : 0);
    }
    Zelv::Data::UserProgress::Install(nullptr);
}

// Surplus cards on the card out of a chest run on the card's own timing: after the bar has filled,
// its header says the part is full over the transition, holds for the delay with the bar still
// shown, the bar fades over the transition, then the coins count up. The card plays it once.
TEST_F(ChestTest, TheRewardCardTurnsSurplusCardsIntoCoinsOnItsOwnTiming) {
    nlohmann::json j = nlohmann::json::object();
    j["rover_parts"] = {{{"ID", "part_terra_wheel_basic"}, {"level", 1}, {"count", 1}}};
    Zelv::Data::UserProgress::Install(std::make_unique<Zelv::Data::UserProgress>(Zelv::Backend::ProfileFromJson(j.dump())));
    auto* card = controller->_rewardItemComponent.Get();
    auto* view = card->_item->_card.Get();
    auto* bar = view->_partContainer->SliderContainer();
    auto* balance = view->_currencyContainer.Get();
    card->_textFieldEasing = engine::tween::EaseType::Linear;  // real time is the sequence's time
    const auto& parts = Zelv::Data::RoverPartsManager::Instance();
    const int coins = parts.GetCompensationOverParts(parts.GetPartByID("part_terra_wheel_basic")->Rarity, 3).Price;
    ASSERT_GT(coins, 0);
    PartCardUIAdapter wheel("part_terra_wheel_basic", 1, 3, 4, false);
    wheel.SetExtraCoins(1000, 1000 + coins);
    const std::string full = Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::PART_MAX_PARTS);
    const std::string extra = Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::EXTRA_GOLD, coins);
    ASSERT_NE(extra.find(std::to_string(coins)), std::string::npos);
    // The coins count on from the window's balance before the surplus, or from the card's own
    // balance when it keeps one (which then holds them for the next reward).
    const struct {
        float transition, delay;
        int ownBalance;  // 0: none
        int from;
    } cases[] = {{0.4f, 0.6f, 0, 1000}, {0.5f, 1.5f, 0, 1000}, {0.4f, 0.6f, 700, 700}};
    double before = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(::testing::Message() << t.delay << " " << t.ownBalance);
        card->_transitionDuration = t.transition;
        card->_transitionDelayDuration = t.delay;
        if (t.ownBalance) card->SetReward(CurrencyUIAdapter{CurrencyItem(0, CurrencyTypes::COINS), t.ownBalance});
        card->SetRewardItem(wheel);
        card->GetGameObject()->SetActive(true);
        auto s = card->GetItemSequence(wheel, false);
        const double total = s.Duration(false);
        if (before > 0 && !t.ownBalance) { EXPECT_NEAR(total - before, (0.5 - 0.4) * 2 + (1.5 - 0.6), 1e-3); }
        before = total;
        s.Play();
        // Halfway through the hold: the header says full, the bar is still there, no coins yet.
        Frames(int((total - card->_surplusCountDuration - t.transition - t.delay / 2) * 60));
        EXPECT_EQ(bar->_uiTextUserProgress->text, full);
        EXPECT_FLOAT_EQ(bar->GetGameObject()->GetComponent<engine::ui::CanvasGroup>()->alpha, 1);
        EXPECT_FALSE(balance->CurrencyContainer()->ActiveInHierarchy());
        Frames(int((t.delay / 2 + t.transition + card->_surplusCountDuration) * 60) + 2);
        // The bar has gone; in its place the balance under its caption, the coins counted on. The
        // part's own picture stays, the currency's is not laid over it.
        EXPECT_EQ(bar->GetGameObject()->GetComponent<engine::ui::CanvasGroup>()->alpha, 0);
        EXPECT_TRUE(balance->CurrencyContainer()->ActiveInHierarchy());
        EXPECT_TRUE(view->_partContainer->_uiImagePart->GetGameObject()->ActiveInHierarchy());
        EXPECT_FALSE(balance->_uiImageCurrency->GetGameObject()->ActiveInHierarchy());
        EXPECT_EQ(balance->_uiTextYourCurrency->text, extra);
        EXPECT_EQ(balance->_uiTextUserCurrencyValue->text, std::to_string(t.from + coins));
        EXPECT_EQ(balance->_currencyBeforeIncrement.Price, t.from + coins);
    }
    // A card that brings only surplus: the bar stands full from the start, no count on it.
    PartCardUIAdapter surplusOnly("part_terra_wheel_basic", 0, 2, 4, false);
    card->SetRewardItem(surplusOnly);
    card->GetGameObject()->SetActive(true);
    auto s = card->GetItemSequence(surplusOnly, false);
    s.Play();
    Frames(2);
    const int most = parts.CardsMaxCount("part_terra_wheel_basic");
    EXPECT_TRUE(bar->IsFull());
    EXPECT_EQ(bar->_uiTextUserProgress->text, std::to_string(most) + "/" + std::to_string(most));
    s.Complete(true);
    Zelv::Data::UserProgress::Install(nullptr);
}

TEST_F(ChestTest, TheRewardCardRefusesAnEmptyRecord) {
    // A record whose assignment failed half way holds no reward at all.
    struct Failing {
        operator PartCardUIAdapter() const { throw std::runtime_error("no part"); }
    };
    RewardUIItem empty;
    EXPECT_THROW(empty.emplace<PartCardUIAdapter>(Failing{}), std::runtime_error);
    ASSERT_TRUE(empty.valueless_by_exception());
    auto* card = controller->_rewardItemComponent.Get();
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {{[&] { card->SetRewardItem(empty); }, "Unhandled type"},
                 {[&] { card->GetItemSequence(empty, false); }, "Unhandled reward"}};
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
