// The part card over the shipped catalogue and a player's profile: what an upgrade pays and keeps,
// the refusals (cards or coins short, a price table without the level), the doubling window's
// timeline and the rules of the property rows.
#include "core/toolkit/TextPresets.h"
#include "engine/content/TextResources.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "progression/upgrade/PartUpgradeWindow.h"
#include "tests/rover/construction/GarageWorld.h"
#include "ui/FlowBridge.h"
#include "ui/PopUps.h"
#include "ui/widgets/Widgets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Zelv;
using Upgrade::PartDoublingWindow;
using Upgrade::PartUpgradeWindow;
using Upgrade::RoverPartPropertyUI;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
// Start looks for this ID in the profile's card and part rows and only edits rows it finds. If the
// catalogue or profile lost the ID, the requested counts would silently not be applied.
constexpr const char* kWheel = "part_terra_wheel_basic";

// Each test calls Start with its own numbers instead of using SetUp, because the profile has to be
// edited before the service reads it. One test runs Start and TearDown several times on the same
// object, so both must cope with being repeated.
class PartCardTest : public ::testing::Test {
protected:
    // The shipped default profile with the wheel's cards and level and the wallet's coins.
    void Start(int wheelCards, int wheelLevel, int coins) {
        engine::log::SetConsoleEnabled(false);
        // The process ID and the test name keep parallel runs apart. A second Start within one
        // test gets the same path again, which is why the directory is emptied before use.
        dir = std::filesystem::temp_directory_path() /
              ("part-card-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::ui::Screen::SetSizeOverride(engine::Vector2{1280, 720});
        UI::RegisterComponents();
        UI::RegisterWidgetComponents();
        Upgrade::RegisterPartWindows();
        UI::EnsureTweensInLoop();
        engine::ui::UiSystem::Install();
        // The profile is changed as JSON in memory, so the shipped resource stays as it is.
        // Everything except the wheel's two numbers and the coins keeps its default value.
        auto profile = nlohmann::json::parse(*engine::content::LoadTextResource("Config/profile"));
        for (auto& c : profile["part_cards"])
            if (c["ID"] == kWheel) c["count"] = wheelCards;
        for (auto& p : profile["rover_parts"])
            if (p["ID"] == kWheel) p["level"] = wheelLevel;
        for (auto& w : profile["wallet"])
            if (w["ID"] == "coins") w["count"] = coins;
        engine::Preferences::Open(dir / "prefs.db");
        Data::DataHooks::Reset();
        Data::GameDataLoader::LoadAll();
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::Build();
        Backend::LocalService::Reset();
        // The lambda owns a copy of the edited text, so it stays valid after the local profile is
        // gone, and it returns the same text however often it is called.
        service_test::StartService(store, data, random, [text = profile.dump()] { return std::optional<std::string>(text); });
        auto texts = engine::content::LoadTextResource("Config/ChineseSimplified");
        Presets::TextPresets::ApplyLocalization(texts, texts);

        auto* root = engine::GameObject::Create("Interface");
        // The smallest interface the windows are installed into: a manager with its top panel, and
        // a canvas with a "Windows" child. It has to stand before the two install calls below.
        manager = root->AddComponent<UI::UIManager>();
        auto* top = engine::GameObject::Create("TopPanel", root);
        manager->_topPanel = top->AddComponent<UI::TopPanel>();
        manager->_topPanel->_canvasGroup = top->AddComponent<engine::ui::CanvasGroup>();
        auto* canvas = engine::GameObject::Create("Canvas", root);
        canvas->AddComponent<engine::ui::RectTransform>();
        manager->_parentCanvas = canvas->AddComponent<engine::ui::Canvas>();
        canvas->AddComponent<engine::ui::GraphicRaycaster>();
        engine::GameObject::Create("Windows", canvas)->AddComponent<engine::ui::RectTransform>();
        ASSERT_TRUE(UI::InstallPopUps(manager));
        ASSERT_TRUE(Upgrade::InstallPartWindows(manager));
        // The cast relies on the window under PartProgression being a PartUpgradeWindow. The
        // pointer belongs to the world built by this Start, and the next Start replaces it.
        card = static_cast<PartUpgradeWindow*>(manager->GetWindowByType(UI::UiWindows::PartProgression));
    }
    void TearDown() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::ui::UiSystem::Uninstall();
        engine::ui::Screen::Reset();
        Presets::TextPresets::Clear();
        garage_test::StopGame();
        std::error_code ec;
        // The error_code overload reports a failed delete through ec instead of throwing, so a
        // leftover directory cannot fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    // Runs whole frames at 60 a second. Adding 0.5 rounds to the nearest frame, so a product just
    // below a whole number does not lose one: 0.1 s gives 6 frames and 1.95 s gives 117.
    static void Seconds(double s) {
        for (int i = 0; i < int(s * 60 + 0.5); ++i) engine::Loop::Frame(1.0 / 60);
    }
    void OpenCard(const std::string& id = kWheel) {
        Upgrade::OpenPartWindow(id);
        Seconds(0.1);
        ASSERT_TRUE(card->IsActive());
    }
    int Level() const { return Data::UserProgress::Instance()->GetRoverPartProgressByID(kWheel)->Level.Value(); }
    static int Coins() { return CurrencyManager::GetCurrency(CurrencyTypes::COINS).RealBalance(); }
    // Read from the service and not from CurrencyManager, so a test can check that a payment
    // reached both the game's balance and the saved one.
    static int SavedCoins() { return Backend::LocalService::Balance(CurrencyTypes::COINS); }
    static int SavedCards() { return Backend::LocalService::GetCardInfo(kWheel).count; }
    float TopBarAlpha() const { return manager->GetTopPanel()->_canvasGroup->alpha; }
    UI::WindowUI* NotEnough() const { return manager->GetWindowByType(UI::UiWindows::PopUpNotEnoughResources); }

    std::filesystem::path dir;
    std::unique_ptr<Backend::PreferenceProfileStore> store;
    Backend::CatalogueServiceData data;
    Backend::SeededRandom random{5};
    UI::UIManager* manager = nullptr;
    PartUpgradeWindow* card = nullptr;
};

TEST_F(PartCardTest, AnUpgradePaysItsPriceOnceKeepsTheCardsAndTellsWhoWaits) {
    // Cards and coins for two levels (100, then 250 coins): the second tap comes during the first's animation.
    Start(16, 0, 1000);
    OpenCard();
    std::vector<std::string> upgraded;
    // The listener list is static and the callback refers to the local vector, so the token must
    // be removed before the test returns. Only EXPECT checks lie in between, so a failed check
    // does not skip the removal.
    auto token = PartUpgradeWindow::OnPartUpgraded.Add([&](const std::string& id) { upgraded.push_back(id); });
    card->UpgradeButton()->Press();
    card->UpgradeButton()->Press();
    // No frame has run between the two presses. Had the second one counted, the level would be 2
    // and the coins 1000 - 100 - 250 = 650.
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(Coins(), 900);
    EXPECT_EQ(SavedCoins(), 900);
    EXPECT_EQ(SavedCards(), 16) << "an upgrade never takes cards away";
    EXPECT_EQ(upgraded, std::vector<std::string>{kWheel});
    EXPECT_EQ(card->CurrentOpenWindowType(), PartUpgradeWindow::OpenWindowType::Upgrade);
    // Once the animation has run, the next level can be bought.
    Seconds(8);
    EXPECT_TRUE(card->UpgradeButton()->IsInteractable());
    card->UpgradeButton()->Press();
    EXPECT_EQ(Level(), 2);
    EXPECT_EQ(SavedCoins(), 650);
    PartUpgradeWindow::OnPartUpgraded.Remove(token);
}

TEST_F(PartCardTest, ShortOfCardsOrCoinsNothingIsPaid) {
    // With notice set, the refusal must open the not-enough-resources window. Otherwise that
    // window stays closed and the card's own tooltip gives the number of missing cards.
    struct Case {
        const char* what;
        int cards, coins;
        bool notice;
    };
    // Of 3 cards one is not free, so 2 count towards the 5 needed and 3 are missing. In the second
    // case 6 cards are enough, but 40 coins against a price of 100 leave 60 missing.
    for (const Case& c : {Case{"cards short by 3 (2 free of 5)", 3, 1000, false}, Case{"coins short by 60", 6, 40, true}}) {
        Start(c.cards, 0, c.coins);
        OpenCard();
        card->UpgradeButton()->Press();
        Seconds(0.1);
        EXPECT_EQ(Level(), 0) << c.what;
        EXPECT_EQ(SavedCoins(), c.coins) << c.what;
        EXPECT_EQ(NotEnough()->IsActive(), c.notice) << c.what;
        if (!c.notice) {
            auto* tip = card->_tooltip.Get();
            ASSERT_TRUE(tip);
            EXPECT_NE(tip->_uiTextTooltip->text.find('3'), std::string::npos) << tip->_uiTextTooltip->text;
        }
        // Ends this case's world so that the next Start builds a new one. The framework calls
        // TearDown once more after the loop, so two calls in a row must work.
        TearDown();
    }
}

TEST_F(PartCardTest, APriceTableWithoutTheNextLevelLeavesTheCardUsable) {
    Start(16, 1, 1000);
    auto& prices = Data::RoverPartsManager::Instance().PriceByRarity;
    auto* common = prices.Find(Data::RarityType::Common);
    ASSERT_TRUE(common);
    Data::PriceTable cut;
    // The loop only reads the live table and fills a copy. Assigning the copy afterwards avoids
    // changing the table while it is being iterated.
    for (auto& [key, price] : *common)
        if (key != "lvl_2") cut.insert_or_assign(key, price);
    *common = cut;
    // The capture has to exist before the card opens, or a message logged during opening would be
    // missed.
    engine::LogCapture log;
    ASSERT_NO_THROW(OpenCard());
    // Calls the click handler directly, because the button is hidden in this state and a press
    // would not show how the handler itself copes with the missing price.
    EXPECT_NO_THROW(card->PartUpgradeClick());
    EXPECT_EQ(Level(), 1);
    EXPECT_EQ(SavedCoins(), 1000);
    EXPECT_FALSE(card->UpgradeButton()->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(log.ContainsSubstring("not found key part_terra_wheel_basic"));
}

TEST_F(PartCardTest, ALevelThatAddsACopyCelebratesItThenCountsTheCopy) {
    // Level 3 of the basic wheel adds its third copy.
    Start(36, 2, 1000);
    OpenCard();
    card->UpgradeButton()->Press();
    Seconds(0.1);
    auto* doubling = static_cast<PartDoublingWindow*>(manager->GetWindowByType(UI::UiWindows::PartDoubling));
    ASSERT_TRUE(doubling->IsActive());
    EXPECT_EQ(TopBarAlpha(), 0) << "the top bar is hidden while the copy is celebrated";
    EXPECT_EQ(card->_countValueText->text, "2") << "the copy is shown after the celebration";
    Seconds(1.95);  // 2.05 s into the sequence: the continue button is there, still transparent
    ASSERT_TRUE(doubling->_continueButton->GetGameObject()->ActiveSelf());
    EXPECT_LT(doubling->_continueButtonCanvas->alpha, 0.01f);
    doubling->_continueButton->Press();  // already closes
    Seconds(0.6);
    EXPECT_FALSE(doubling->IsActive());
    EXPECT_EQ(TopBarAlpha(), 1);
    // The celebration is closed but the card still shows the old count. The number changes only
    // later, so 0.6 s after the press is too early for "3".
    EXPECT_EQ(card->_countValueText->text, "2");
    Seconds(1.8);  // 1.4 s after the close and the bump's peak
    EXPECT_EQ(card->_countValueText->text, "3");
    // The next opening starts from the starting look.
    Upgrade::OpenPartWindow(kWheel);
    // Opens the celebration directly, without another upgrade. Its first run went on for about 2
    // s, so an image scale still near zero after 0.1 s shows that the look was put back.
    manager->OpenWindow(UI::UiWindows::PartDoubling, std::make_shared<Upgrade::ConstructorPartWindowConfig>(kWheel));
    Seconds(0.1);
    EXPECT_LT(doubling->_partDoublingAnim->_partImage->GetGameObject()->GetTransform()->LocalScale().x, 0.01f);
}

TEST_F(PartCardTest, APackageShowsItsPropertiesAndNothingToUpgrade) {
    // These numbers set up the wheel and the wallet only; the package opened next is a different
    // part.
    Start(6, 0, 1000);
    OpenCard("pp_terra_crate");
    EXPECT_FALSE(card->_cardSlider->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(card->_copiesBlock->ActiveSelf());
    EXPECT_FALSE(card->UpgradeButton()->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(card->_infoButton->GetGameObject()->ActiveSelf());
    EXPECT_EQ(card->_levelText->text, Presets::TextPresets::GetLocalization(Presets::InGameText::CURRENT_LEVEL, 2))
        << "a package's level line reads the second level";
    EXPECT_EQ(card->_nameText->text, Presets::TextPresets::GetLocalization(Presets::InGameText::PART_NAME_PP));
    EXPECT_FALSE(card->PropertyRows().empty());
}

TEST(PartPropertyRow, TipTagsAndGains) {
    using P = Data::RoverPartProperties;
    struct Tag {
        const char* part;
        P property;
        const char* tag;
    };
    // The chainsaw has its own text for Power but the general one for Mass, so the choice depends
    // on part and property together. The gyroturbine borrows the Power text of another part.
    for (const Tag& t : {Tag{kWheel, P::Power, "description_Power"}, Tag{"part_ice_chainsaw", P::Power, "description_Power_part_ice_chainsaw"},
                         Tag{"part_ice_chainsaw", P::Mass, "description_Mass"},
                         Tag{"part_ice_gyroturbine", P::Power, "description_Power_part_terra_turbine_basic"}})
        EXPECT_EQ(RoverPartPropertyUI::DescriptionTag(t.part, t.property), t.tag) << t.part;
    EXPECT_EQ(RoverPartPropertyUI::AddingValueText(3), "+3");
    EXPECT_EQ(RoverPartPropertyUI::AddingValueText(-2), "-2");
    // No gain gives an empty text and not "+0", so a row whose value does not change shows no
    // addition.
    EXPECT_EQ(RoverPartPropertyUI::AddingValueText(0), "");
}

}  // namespace
