// The shipped default profile against the shipped catalogues, game config and tables: a first
// start reads it without repairs, every id it names exists, and the first steps of play work on it.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/catalogue/SkinsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/services/Preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

using namespace Zelv;
using Backend::LocalService;

namespace {

// Runs the profile service on the shipped data, from an empty preference store, so the first load
// creates the default profile. Set-up goes from the preferences through the catalogues and tables
// to the service, and tear-down goes back the other way. Most tests then load the profile and
// install a UserProgress made from it, through which missions, stars, upgrades and packs are
// played. The setup passes raw pointers to the store, the data and the random source, so these are
// members that live as long as the fixture.
struct Shipped : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<Backend::PreferenceProfileStore> store;
    Backend::CatalogueServiceData data;
    Backend::SeededRandom random{7};

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        // The process id keeps test processes that run side by side out of each other's
        // preferences.
        dir = std::filesystem::temp_directory_path() / ("default-profile-" + std::to_string(::getpid()));
        // A process id can be used again, so what a broken-off run left under this name is removed
        // first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Preferences::Open(dir / "prefs.db");
        // An empty store is what makes the load below a first start, with the default profile
        // created rather than read.
        engine::Preferences::DeleteAll();
        Data::DataHooks::Reset();
        Data::GameDataLoader::LoadAll();
        // Tables left by another test in this process are dropped, so the ones used here come from
        // the shipped resource.
        Brantle::Excel2Json::Export::TableHelper::Reset();
        Brantle::Excel2Json::Export::TableHelper::Build();
        SetUpService();
    }
    // The profile service over the process preferences, as a start of the game sets it up.
    void SetUpService() {
        // The service is reset before the next line replaces the store it was given a pointer to.
        // The order matters because a test also calls this midway, to play a restart.
        LocalService::Reset();
        store = std::make_unique<Backend::PreferenceProfileStore>(engine::Preferences::Store());
        Backend::LocalServiceSetup setup;
        setup.data = &data;
        setup.store = store.get();
        setup.random = &random;
        LocalService::Setup(setup);
    }
    void TearDown() override {
        // Progress is built from the service, so it goes first; then the service, and then the
        // preferences below it. The files are deleted last, once the database is closed.
        Data::UserProgress::Install(nullptr);
        LocalService::Reset();
        engine::Preferences::Close(false);
        std::error_code ec;
        // With an error code the deletion does not throw, so a file that cannot be removed does
        // not turn a passed test into a failed one.
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

TEST_F(Shipped, DefaultProfileIsCompleteAndNamesOnlyKnownThings) {
    auto text = engine::content::LoadTextResource("Config/profile");
    ASSERT_TRUE(text);
    auto r = LocalService::Load();
    EXPECT_EQ(r.status, Backend::LoadResult::Status::CreatedDefault);
    // The message part is evaluated only when the check fails, so front() is not called on the
    // empty list.
    EXPECT_TRUE(r.repairs.empty()) << r.repairs.front();
    const auto& p = LocalService::ProfileService();
    // Parsing the resource a second time and comparing whole profiles shows that loading changed
    // nothing, including things no repair would report.
    EXPECT_EQ(p, Backend::ProfileFromJson(*text));
    EXPECT_EQ(*p.company_mission_selected, "l1_m1");

    auto& parts = Data::RoverPartsManager::Instance();
    std::map<std::string, int> owned;
    for (auto& part : *p.rover_parts) {
        // Asserted, because a part unknown to the catalogue would make the checks that follow
        // pointless.
        ASSERT_NE(parts.GetPartByID(*part.ID), nullptr) << *part.ID;
        // An owned part without cards would put the count of free cards, held minus used, out of
        // step from the start.
        EXPECT_NE(LocalService::GetCardInfo(*part.ID).count, 0) << *part.ID;
        owned[*part.ID] = part.count;
    }
    std::map<std::string, int> placed;
    std::set<std::string> names;
    bool cockpit = false;
    for (auto& e : *p.garage_1) {
        ++placed[*e.ID];
        // insert() reports false in second when the name was already there.
        EXPECT_TRUE(names.insert(*e.name).second) << "names on the grid are distinct: " << *e.name;
        EXPECT_EQ(e.name->find("(Clone)"), std::string::npos);
        cockpit |= parts.GetPartByID(*e.ID)->PartCategory == Data::RoverPartCategories::Cockpit;
    }
    EXPECT_TRUE(cockpit);
    // For a part that is placed but not owned, owned[id] creates a 0, so one placed piece is
    // already too many.
    for (auto& [id, n] : placed) EXPECT_LE(n, owned[id]) << id << ": more placed than owned";
    // These lookups raise for an unknown id, so not throwing is the whole check; the same holds
    // for the skins and the wallet below.
    for (auto& m : *p.company_missions) EXPECT_NO_THROW(Data::GameMissionsManager::Instance().GetGameItemByID(*m.ID));
    for (auto& s : *p.available_pilot_skins) EXPECT_NO_THROW(Data::SkinsManager::Instance().GetGameItemByID(s));
    for (auto& c : *p.wallet) EXPECT_NO_THROW(GameCurrency::CurrencyTypesExtension::ToCurrencyTypes(*c.ID));

    // The capture has to begin before the progress is created, since creating it is what could log
    // a warning about the profile.
    engine::LogCapture log;
    Data::UserProgress::Install(Data::UserProgress::CreateFromService());
    for (auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
    EXPECT_TRUE(Data::UserProgress::Instance()->HasFirstMissionOnly());
    EXPECT_EQ(Data::UserProgress::Instance()->PilotSkin.Value().size(), 3u);
}

TEST_F(Shipped, FirstStepsOfPlay) {
    LocalService::Load();
    Data::UserProgress::Install(Data::UserProgress::CreateFromService());
    auto& up = *Data::UserProgress::Instance();
    int coins = GameCurrency::CurrencyManager::GetCurrency(GameCurrency::CurrencyTypes::COINS).RealBalance();
    auto answer = up.FinishCompanyMission("l1_m1", {4200}, GameCurrency::CurrencyItem(15, GameCurrency::CurrencyTypes::COINS),
                                          {180.f, 2.f}, {200.f, 0.f}, {});
    ASSERT_EQ(answer.profileAndRewardResponse.rewards.size(), 1u);
    // The balance grows by more than the 15 coins handed in, so finishing the mission pays a
    // reward of its own on top.
    EXPECT_GT(GameCurrency::CurrencyManager::GetCurrency(GameCurrency::CurrencyTypes::COINS).RealBalance(), coins + 15);
    EXPECT_TRUE(up.IsMissionUnlocked("l1_m2"));
    EXPECT_FALSE(up.HasFirstMissionOnly());
    up.ChangeCompanyMission("l1_m2");
    // The first upgrade the garage leads to is the starter wheel's: the first mission's stars open
    // the first star-road stage, and what the player then holds pays for it.
    const std::string wheel = "part_terra_wheel_basic";
    // The road is ordered by stars, so its first entry is the cheapest stage.
    const int32_t firstStage = Data::RewardRoadManager::Instance().StarRoadResources.begin()->first;
    // Claiming needs the stars first. If the first mission no longer paid enough for this stage,
    // the upgrade below would fail for an unclear reason.
    ASSERT_LE(firstStage, up.CollectedStarsCount());
    up.GetStarroadReward(firstStage);
    // Cards and currencies are checked apart, so a failure tells which of the two the player is
    // short of.
    EXPECT_TRUE(up.IsUpgradeByCardsAvailable(wheel));
    EXPECT_TRUE(up.IsUpgradeByCurrenciesAvailable(wheel));
    up.UpgradePart(wheel);
    EXPECT_EQ(up.GetRoverPartProgressByID(wheel)->Level.Value(), 1);
    up.GetPartPacksReward({"part_pack_terra"}, true);
    for (auto& [type, name] : engine::EnumValues<GameCurrency::CurrencyTypes>()) {
        if (type == GameCurrency::CurrencyTypes::STARS) continue;
        // After a mission, a stage, an upgrade and a pack, the balance shown to the game must
        // still equal the one the service stores.
        EXPECT_EQ(GameCurrency::CurrencyManager::GetCurrency(type).RealBalance(), LocalService::Balance(type)) << name;
    }
}

// A pack opening draws an owned part of every rarity the pack holds, Legendary ones included.
TEST_F(Shipped, PacksOpenWhateverOwnedPartTheyDraw) {
    LocalService::Load();
    const std::vector<std::string> acid = Brantle::Excel2Json::Export::TableHelper::AllTables().FindTablePartPackByName("part_pack_acid").Parts;
    std::vector<Backend::SubclassPartInfo> parts;
    std::vector<Backend::SubclassCardInfo> cards;
    // Unlocks the whole content of the pack, so that the draws below fall on owned parts. The two
    // lists are needed as outputs and are not looked at.
    LocalService::UnlockParts(acid, parts, cards);
    auto legendary = std::find_if(acid.begin(), acid.end(), [](const std::string& id) {
        return Data::RoverPartsManager::Instance().GetPartByID(id)->Rarity == Data::RarityType::Legendary;
    });
    // Asserted before the iterator is dereferenced: a pack without a Legendary part would give
    // end().
    ASSERT_NE(legendary, acid.end());
    // Taken after the unlocking, so cards that came with it are not mistaken for drawn ones.
    const int before = LocalService::GetCardInfo(*legendary).count;
    // Forty openings give the Legendary part room to come up. The random source starts from a
    // fixed seed, so the same draws return on each run and the check after the loop does not
    // depend on luck.
    for (int i = 0; i < 40; ++i) ASSERT_NO_THROW(LocalService::ProfileGetPartPacksReward({"part_pack_acid"}, true)) << i;
    EXPECT_GT(LocalService::GetCardInfo(*legendary).count, before) << *legendary << " was never drawn";
}

// The campaign past the first planet: its five missions finished with three stars each leave the
// player at the second planet's door until its star-road stage opens it; the continue after the
// last mission then leads to the second planet's first mission, after a restart too.
TEST_F(Shipped, TheSecondPlanetOpensFromItsStarRoadStage) {
    LocalService::Load();
    Data::UserProgress::Install(Data::UserProgress::CreateFromService());
    auto* p = Data::UserProgress::Instance();
    auto& locations = Data::GameLocationsManager::Instance();
    for (auto& m : locations.GetGameItemByID("l1")->CompanyMissions) {
        // The mission is selected before it is finished, as in play, and the missions are taken in
        // the order of the location.
        p->ChangeCompanyMission(m->ID());
        p->FinishCompanyMission(m->ID(), {60000}, GameCurrency::CurrencyItem(0, GameCurrency::CurrencyTypes::COINS),
                                {float(m->Length), 0}, {float(m->Length), 0});
    }
    // Five missions with three stars each; the rest of the test builds on this number.
    ASSERT_EQ(p->CollectedStarsCount(), 15);
    EXPECT_FALSE(p->IsLocationUnlocked("l2"));
    // With the next planet locked, the next mission after the last one is that mission itself, not
    // null.
    EXPECT_EQ(locations.GetNextMission("l1_m5")->ID(), "l1_m5");  // locked in before the stage

    // The number of stars that opens the location is also the key of the stage to claim. Holding
    // enough stars opens nothing, as the checks above show; the claim does.
    const int32_t stage = locations.GetGameItemByID("l2")->StarsForOpen;
    p->GetStarroadReward(stage);
    EXPECT_TRUE(p->IsLocationUnlocked("l2"));
    EXPECT_TRUE(p->IsNextMissionOnUnlockedLocation());
    EXPECT_EQ(p->GetNextMission(), "l2_m1");

    // Plays a restart: progress and service are thrown away and made anew over the same
    // preferences, so what holds afterwards was really stored.
    Data::UserProgress::Install(nullptr);
    SetUpService();
    LocalService::Load();
    Data::UserProgress::Install(Data::UserProgress::CreateFromService());
    // The earlier pointer belongs to the progress removed above and must be fetched again.
    p = Data::UserProgress::Instance();
    EXPECT_TRUE(p->IsLocationUnlocked("l2"));
    EXPECT_EQ(locations.GetNextMission("l1_m5")->ID(), "l2_m1");
    EXPECT_TRUE(p->IsStarResourceGiven(stage, false));
}
