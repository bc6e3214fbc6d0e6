// The player progress: built from the profile, its queries and badges, and its operations. After
// every operation the mirror reads as the saved profile and the running wallet equals the saved one;
// a refused operation changes neither.
#include "ProgressWorld.h"

#include "data/profile/UserProfile.h"
#include "engine/base/Paths.h"
#include "engine/services/Device.h"

using namespace progress_test;
using namespace Zelv::Data;
using Zelv::Backend::LocalService;
using Zelv::Backend::ProfileError;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

// What a restart would show: a new mirror from the saved profile, compared with the live one.
void ExpectMirrorMatchesSavedProfile(const UserProgress& live) {
    // Rebuilding the wallet here replaces the running balances, so a test that also checks the
    // wallets calls ExpectWalletsAgree before this helper; afterwards it would compare the saved
    // profile with itself.
    auto fresh = UserProgress::CreateFromService();  // also rebuilds the wallet from the profile
    // The loop below walks only the fresh mirror. Equal sizes together with every fresh id being
    // found in the live one prove that neither side holds an extra mission.
    ASSERT_EQ(live.CompanyMissions.Value().size(), fresh->CompanyMissions.Value().size());
    for (auto& [id, m] : fresh->CompanyMissions.Value()) {
        auto* mine = live.CompanyMissions.Value().Find(id);
        // A fatal assertion returns from this helper only; the calling test carries on after it.
        ASSERT_NE(mine, nullptr) << id;
        EXPECT_EQ((*mine)->Stars, m->Stars) << id;
        EXPECT_EQ((*mine)->IsCompleted, m->IsCompleted) << id;
        EXPECT_EQ((*mine)->BestTimes, m->BestTimes) << id;
        EXPECT_EQ((*mine)->TotalCoins, m->TotalCoins) << id;
        EXPECT_FLOAT_EQ((*mine)->TotalMileage, m->TotalMileage) << id;
    }
    ASSERT_EQ(live.RoverParts.Value().size(), fresh->RoverParts.Value().size());
    for (auto& [id, p] : fresh->RoverParts.Value()) {
        auto mine = live.GetRoverPartProgressByID(id);
        ASSERT_NE(mine, nullptr) << id;
        EXPECT_EQ(mine->Level.Value(), p->Level.Value()) << id;
        EXPECT_EQ(mine->Count.Value(), p->Count.Value()) << id;
        EXPECT_EQ(mine->Extra.Value(), p->Extra.Value()) << id;
    }
    // Cards are compared from the saved side only: each saved count must match the live one, while
    // a card known to the live mirror alone would pass unnoticed.
    for (auto& [id, c] : fresh->PartCards.Value()) EXPECT_EQ(live.PartCardCount(id), c->Value()) << id;
    EXPECT_EQ(live.AvailablePilotSkins.Value(), fresh->AvailablePilotSkins.Value());
    EXPECT_EQ(live.PilotSkin.Value(), fresh->PilotSkin.Value());
    EXPECT_EQ(live.OpenedHints.Value(), fresh->OpenedHints.Value());
    EXPECT_EQ(live.Garage_1, fresh->Garage_1);
}

}  // namespace

// ---- creation and queries ------------------------------------------------------------------------

TEST_F(ProgressTest, BuiltFromTheProfile) {
    auto& p = UP();
    EXPECT_EQ(p.UserID, "p");
    EXPECT_EQ(p.SessionIndex, 3);
    EXPECT_EQ(p.PlayerName.Value(), "Player");
    EXPECT_EQ(p.ActiveCompanyMissionID.Value(), "l1_m1");
    EXPECT_TRUE(p.OpenedHints.Value().empty());
    // Right after loading, the real and the displayed balance start out equal; they drift apart
    // only through later operations.
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1000);
    EXPECT_EQ(Bar(CurrencyTypes::COINS), 1000);
    EXPECT_EQ(Real(CurrencyTypes::STARS), 2);
    EXPECT_EQ(Bar(CurrencyTypes::STARS), 2);
    auto m1 = p.CompanyMissions.Value().Find("l1_m1");
    ASSERT_NE(m1, nullptr);
    // The finished mission l1_m1 reads 250.5 both as its total mileage and as the x of its best
    // position, while the single last position is kept with its height.
    EXPECT_FLOAT_EQ((*m1)->TotalMileage, 250.5f);
    EXPECT_FLOAT_EQ((*m1)->BestMileagePosition.x, 250.5f);
    ASSERT_EQ((*m1)->LastMileagePositions.size(), 1u);
    EXPECT_FLOAT_EQ((*m1)->LastMileagePositions[0].y, 1.2f);
    EXPECT_EQ((*m1)->Location->ID(), "l1");
    // A mission never finished has its furthest run as its best position.
    EXPECT_FLOAT_EQ((*p.CompanyMissions.Value().Find("l1_m2"))->BestMileagePosition.x, 25.f);
    EXPECT_EQ(p.PilotSkin.Value().at(SkinPartClothes::Helm), "rookie_helm");
    EXPECT_EQ(*p.ShownOffers.Value().Find("offer_a"), 1700000500);
    EXPECT_EQ(*p.AvailablePartPacks.Value().Find("part_pack_speed"), 0);
    EXPECT_EQ(p.DeltaTime, 0);
}

// Each edit below breaks one entry of a valid profile. The constructor must skip the bad entry,
// log it where checked, and still build everything else.
TEST_F(ProgressTest, ProfileEntriesTheGameDoesNotKnowAreLeftOutNotFatal) {
    auto j = StartProfile();
    j["wallet"].push_back({{"ID", "gems"}, {"count", 5}});
    j["company_missions"].push_back(j["company_missions"][0]);           // a repeated mission
    j["company_missions"].push_back({{"ID", "l9_m9"}});                    // unknown mission
    j["rover_parts"].push_back({{"ID", "part_gone"}, {"level", 1}});       // unknown part
    // rookie_helm and gold_helm both belong to the Helm slot. The first one listed keeps the slot
    // and the second is only logged.
    j["active_pilot_skin"] = {"rookie_helm", "gold_helm", "mystery_chest"};  // a repeated slot, an unknown skin
    j.erase("opened_hints");
    // The capture has to exist before the progress is constructed, because the messages are
    // written during construction.
    engine::LogCapture log;
    // The progress is constructed directly from the edited text, not through the service, so the
    // one the fixture installed is not the one under test.
    auto p = std::make_unique<UserProgress>(Zelv::Backend::ProfileFromJson(j.dump()));
    // l1_m1 and l1_m2 remain: the repeated l1_m1 and the unknown l9_m9 add nothing.
    EXPECT_EQ(p->CompanyMissions.Value().size(), 2u);
    EXPECT_FALSE(p->IsRoverPartOwn("part_gone"));
    EXPECT_EQ(p->PilotSkin.Value().at(SkinPartClothes::Helm), "rookie_helm");
    EXPECT_TRUE(p->OpenedHints.Value().empty());
    EXPECT_TRUE(log.Contains("UserProgress.UserProgress mission l1_m1 already exist!"));
    EXPECT_TRUE(log.Contains("UserProgress.UserProgress PilotSkin gold_helm already exist!"));
    EXPECT_TRUE(log.ContainsSubstring("gems"));
}

TEST_F(ProgressTest, KeycardsAboveFiveOpenTheBoxHintOnce) {
    struct Case {
        // The limit is exclusive: 5 to 6 opens the hint, 3 to 5 does not, and a jump from 0 to 40
        // passes the limit in one step and still opens it.
        int from, to;
        bool opened;
    } cases[] = {{5, 6, true}, {3, 5, false}, {0, 40, true}};
    for (auto& c : cases) {
        Start();
        auto& kc = CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS);
        kc.SetBalance(c.from, true);
        // Setting the starting balance must not open the hint by itself, otherwise the rise below
        // would prove nothing.
        EXPECT_TRUE(UP().OpenedHints.Value().empty());
        kc.SetBalance(c.to, true);
        // The comparison yields a bool that is matched with the expected one, so the same line
        // checks both the opening and the non-opening cases.
        EXPECT_EQ(UP().OpenedHints.Value() == std::vector<std::string>{"hint_box"}, c.opened) << c.from << "->" << c.to;
        auto& saved = *LocalService::ProfileService().opened_hints;
        EXPECT_EQ(std::find(saved.begin(), saved.end(), "hint_box") != saved.end(), c.opened);
        if (c.opened) {
            std::string text = LocalService::SavedText();
            kc.SetBalance(c.to + 1, true);  // a second rise finds it opened: no service call
            EXPECT_EQ(LocalService::SavedText(), text);
        }
        // Start() loads whatever profile is saved, so the storage has to be wiped between cases.
        // Without it the hint_box saved by the first case would already be open when the second
        // one begins.
        engine::Preferences::DeleteAll();
        LocalService::Reset();
        engine::Preferences::Save();
    }
}

TEST_F(ProgressTest, Queries) {
    auto& p = UP();
    EXPECT_FALSE(p.HasFirstMissionOnly());
    EXPECT_NE(p.CurrentMission(), nullptr);
    // CurrentMission answers only while the game is in the campaign. The hook is cleared again
    // right after, so the queries below run with the default.
    UserProgress::Hooks().isCampaign = [] { return false; };
    EXPECT_EQ(p.CurrentMission(), nullptr);
    UserProgress::Hooks().isCampaign = nullptr;

    auto l1 = GameLocationsManager::Instance().GetGameItemByID("l1");
    auto l2 = GameLocationsManager::Instance().GetGameItemByID("l2");
    EXPECT_FALSE(p.IsAllLocationMissionsComplete(*l1));  // l1_m2 open, not completed
    EXPECT_TRUE(p.IsAllLocationMissionsComplete(*l2));   // no entries: nothing to complete
    EXPECT_TRUE(p.IsLocationUnlocked(*l1));
    EXPECT_FALSE(p.IsLocationUnlocked(*l2));
    // Both stars come from l1_m1; l1_m2 is open but has earned none yet.
    EXPECT_EQ(p.GetLocationEarnedStars(*l1), 2);

    EXPECT_TRUE(p.IsMissionsNew({"l1_m2"}));
    EXPECT_FALSE(p.IsMissionsNew({"l1_m3"}));  // no entry
    // A visit is kept as a preference named by the prefix and the mission id, the same key that
    // ChangeCompanyMission sets when a mission is selected.
    engine::Preferences::SetString("MissionVisitedl1_m2", "");
    EXPECT_FALSE(p.IsMissionsNew({"l1_m2"}));

    EXPECT_TRUE(p.IsPartUpgradable("part_wheel"));
    EXPECT_TRUE(p.IsUpgradeByCurrenciesAvailable("part_wheel"));  // 100 coins for level 1
    EXPECT_FALSE(p.IsUpgradeByCardsAvailable("part_wheel"));      // 5 cards needed, none free
    EXPECT_FALSE(p.IsPartUpgradable("part_turbo"));
    // Plenty of coins and cards, so that neither can stop the two upgrades and only the end of the
    // price table limits the part.
    p.SetCurrency(CurrencyItem(99999, CurrencyTypes::COINS));
    p.SetPartCard("part_frame", 40);
    p.UpgradePart("part_frame");
    p.UpgradePart("part_frame");  // level 3: the top of the price table
    // Two upgrades end at level 3, so the part began at level 1. With no price for a further
    // level, the coins left over do not make an upgrade available.
    EXPECT_EQ(p.GetRoverPartProgressByID("part_frame")->Level.Value(), 3);
    EXPECT_FALSE(p.IsUpgradeByCurrenciesAvailable("part_frame"));

    EXPECT_EQ(p.GetNextMission(), "l1_m2");
    // The part is the same in both calls and only the number differs, 40 against 3, so owning the
    // part alone does not settle the answer.
    EXPECT_TRUE(p.IsNewItemInChest(ChestPartCard{"part_frame", 40, false}));
    EXPECT_FALSE(p.IsNewItemInChest(ChestPartCard{"part_frame", 3, false}));
    EXPECT_FALSE(p.IsNewItemInChest(ChestCurrency{}));
    EXPECT_TRUE(p.IsNewItemInChest(ChestLocation{}));
    // A plain ChestItem is none of the kinds the query knows, and that is an error, not a quiet
    // false.
    EXPECT_THROW(p.IsNewItemInChest(ChestItem{}), DataError);
}

TEST_F(ProgressTest, CollectedStarsFollowsTheMissionMap) {
    auto stars = UP().CollectedStars();
    EXPECT_EQ(stars.Value(), 2);
    // l1_m1 holds 2 stars and l1_m2 goes from 0 to 3, so the derived value becomes 5 without being
    // asked for again, and the wallet's star balance follows it.
    UP().SetMissionStar({{"l1_m2", 3}});
    EXPECT_EQ(stars.Value(), 5);
    EXPECT_EQ(Real(CurrencyTypes::STARS), 5);
    // The derived value subscribes to the mission map. Disposing it must drop that subscription,
    // or the map would go on feeding a value nobody reads.
    stars.Dispose();
    EXPECT_FALSE(UP().CompanyMissions.HasObservers());  // nothing left subscribed
}

TEST_F(ProgressTest, Badges) {
    auto& p = UP();
    auto& missionsBadge = *p.GlobalMissionsNotifier();
    EXPECT_TRUE(missionsBadge.HasNew());  // l1_m2 open, unvisited, without progress
    EXPECT_TRUE(p.BiomNotifiers().Find("l1")->get()->HasNew());
    EXPECT_FALSE(p.BiomNotifiers().Find("l2")->get()->HasNew());
    // The key is written straight to the preferences, with no call on the progress, and the badge
    // obtained earlier still reports the change.
    engine::Preferences::SetString("MissionVisitedl1_m2", "");
    EXPECT_FALSE(missionsBadge.HasNew());

    EXPECT_TRUE(p.GlobalPartsNotifier()->HasNew());  // owned parts not seen yet
    EXPECT_TRUE(p.PartCategoriesNotifiers().at(RoverPartCategories::Wheel)->HasNew());
    // No owned part belongs to the Turbine category, so there is nothing unseen in it.
    EXPECT_FALSE(p.PartCategoriesNotifiers().at(RoverPartCategories::Turbine)->HasNew());
    // Marking the wheel as seen clears its category badge; the coins passed along are the reward
    // covered by SeemedPartCoinsOnlyForOwnedParts.
    p.MakePartSeemed("part_wheel", CurrencyItem(10, CurrencyTypes::COINS));
    EXPECT_FALSE(p.PartCategoriesNotifiers().at(RoverPartCategories::Wheel)->HasNew());

    p.OpenHint("hint_box");
    p.OpenHint("hint_m2");
    p.ViewHint("hint_box");
    // Two hints were opened and one of them viewed, which leaves one target.
    EXPECT_EQ(p.HintsNotifier()->TargetsCount(), 1);
    EXPECT_EQ(p.StarRoadNotifier()->TargetsCount(), 0);  // 2 stars: no stage reached
    p.SetMissionStar({{"l1_m2", 4}});
    // 2 stars from l1_m1 and 4 from l1_m2 make 6, which reaches both thresholds; the upper one
    // counts when it is met exactly.
    EXPECT_EQ(p.StarRoadNotifier()->TargetsCount(), 2);  // thresholds 3 and 6
}

// ---- mission and part progress records --------------------------------------------------------

TEST_F(ProgressTest, PartCopiesOnLevelUp) {
    // The wheel's amount table: lvl_0 0, lvl_1 0, lvl_2 1, lvl_3 0 (four entries).
    struct Case {
        int level, count;
        // The next level above the current one whose amount is positive, or -1 when the table has
        // none left.
        int next;
        int countAfter, levelAfter;
    } cases[] = {
        {0, 2, 2, 2, 1},   // next positive level is 2; the level-1 amount (0) is added
        {1, 2, 2, 3, 2},
        {2, 3, -1, 3, 3},  // no positive level left: the count stays
        {2, 0, -1, 0, 3},
        {3, 5, -1, 5, 4},
    };
    auto item = RoverPartsManager::Instance().GetGameItemByID("part_wheel");
    for (auto& c : cases) {
        // UpLevel changes the part, so each case gets a part of its own.
        UserPart part(item, c.level, c.count, false);
        EXPECT_EQ(part.NextLevelToIncrementCount(), c.next) << c.level;
        // The amount added is that of the level just reached. From level 1 with 2 copies the part
        // reaches level 2, whose amount is 1, giving 3 copies. From level 3 it goes on to 4,
        // beyond the table, and the count stays at 5.
        part.UpLevel();
        EXPECT_EQ(part.Count.Value(), c.countAfter) << c.level;
        EXPECT_EQ(part.Level.Value(), c.levelAfter) << c.level;
    }
    // Without a next level, IncCount raises a count of 0 to 1 and keeps a positive one.
    UserPart none(item, 3, 0, false), two(item, 3, 2, false);
    // Both parts are at level 3 and have no next level, so the only difference is the starting
    // count: 0 becomes 1, and 2 stays 2.
    none.IncCount();
    two.IncCount();
    EXPECT_EQ(none.Count.Value(), 1);
    EXPECT_EQ(two.Count.Value(), 2);
}

TEST_F(ProgressTest, MissionProgressRule) {
    UserMission m("l1_m3");
    EXPECT_FALSE(m.HasProgress());
    // One recorded position is not progress yet; the second one makes it so.
    m.LastMileagePositions.push_back({1, 0, 0});
    EXPECT_FALSE(m.HasProgress());
    m.LastMileagePositions.push_back({2, 0, 0});
    EXPECT_TRUE(m.HasProgress());
    // The constructor looks the id up among the known missions, so an unknown id fails at once
    // instead of leaving a record without a mission.
    EXPECT_THROW(UserMission("nowhere"), DataError);
}

TEST_F(ProgressTest, DeviceSettings) {
    UserProfile settings;
    // With nothing stored, replays default to on, while the mutes and vibration default to off.
    EXPECT_TRUE(settings.IsReplaysOn());
    EXPECT_FALSE(settings.IsEffectsMute());
    EXPECT_FALSE(settings.IsMusicMute());
    EXPECT_FALSE(settings.IsVibrationActive());
    EXPECT_EQ(settings.GameConfigJSON(), "");
    // A stored 2 does not read as muted. The setter writes 1, which is the value that does.
    engine::Preferences::SetInt("EffectsMute", 2);
    EXPECT_FALSE(settings.IsEffectsMute());
    settings.SetIsEffectsMute(true);
    settings.SetIsReplaysOn(false);
    EXPECT_EQ(engine::Preferences::GetInt("EffectsMute"), 1);
    EXPECT_FALSE(settings.IsReplaysOn());
    EXPECT_FALSE(settings.RoverDataModel.Value());
}

// The profile and the engine read one device id: the id the engine keeps is neither replaced nor
// rewritten when the profile asks for it.
TEST_F(ProgressTest, TheProfileUsesTheDeviceIdOfTheEngine) {
    engine::paths::SetDataDir(dir);
    // The engine is asked first so that its id and the file already exist when the profile asks;
    // the test is about keeping them, not about creating them.
    const std::string id = engine::device::DeviceId();
    const auto file = dir / "device_id";
    const auto before = engine::paths::ReadFile(file);
    // Without this check two failed reads would compare equal at the end and the test would pass
    // without any file.
    ASSERT_TRUE(before);
    UserProfile settings;
    EXPECT_EQ(settings.DeviceID(), id);
    EXPECT_EQ(settings.UserId(), id);
    EXPECT_EQ(engine::paths::ReadFile(file), before);
    // The data directory is process-wide state, so it is set back for the tests that follow.
    engine::paths::SetDataDir({});
}

// ---- race results --------------------------------------------------------------------------------

TEST_F(ProgressTest, FinishingRecordsTheRunGivesTheRewardsAndKeepsTheWalletsTogether) {
    auto& p = UP();
    // The race credits its pick-ups to the running wallet as they happen.
    CurrencyManager::AddCurrency(CurrencyItem(37, CurrencyTypes::COINS), false);
    // The 37 coins are already in the running wallet and are passed again as the run's pick-ups.
    // The finish has to settle the two, not add them twice.
    auto answer = p.FinishCompanyMission("l1_m2", {6124}, CurrencyItem(37, CurrencyTypes::COINS), {152.345f, 3.2f}, {200, 0});
    EXPECT_EQ(replays, (std::vector<bool>{false}));  // a first finish keeps no replay
    // m refers to the live record, and the later finishes are checked through it. The operations
    // therefore have to update a mission in place, not replace its record.
    auto m = *p.CompanyMissions.Value().Find("l1_m2");
    EXPECT_TRUE(m->IsCompleted);
    EXPECT_EQ(m->Stars, 3);
    EXPECT_EQ(m->BestTimes, (std::vector<int32_t>{6124}));
    EXPECT_TRUE(p.IsMissionUnlocked("l1_m3"));
    // 37 picked up + 100 first win + 50 three stars: the run's coins are counted once.
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1000 + 187);
    // The profile starts with 30 crystals and this finish adds 5.
    EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), 35);
    // The real balance is already 1187 here; the displayed one deliberately stays behind.
    EXPECT_EQ(Bar(CurrencyTypes::COINS), 1000);  // the results window raises it
    EXPECT_EQ(Real(CurrencyTypes::STARS), 5);
    ExpectWalletsAgree();

    // Faster: the replay is kept. Slower or equal: not.
    p.FinishCompanyMission("l1_m2", {6000}, CurrencyItem(0, CurrencyTypes::COINS), {10, 0}, {200, 0});
    p.FinishCompanyMission("l1_m2", {6000}, CurrencyItem(0, CurrencyTypes::COINS), {10, 0}, {200, 0});
    // Once two best times are mirrored, a faster run still keeps its replay.
    p.FinishCompanyMission("l1_m2", {5500}, CurrencyItem(0, CurrencyTypes::COINS), {10, 0}, {200, 0});
    // In order: 6124 is the first finish, 6000 is faster, 6000 again only equals the best, and
    // 5500 is faster.
    EXPECT_EQ(replays, (std::vector<bool>{false, true, false, true}));
    // Only an improvement is appended, so the repeated 6000 leaves no entry and the fastest time
    // stands last.
    EXPECT_EQ(m->BestTimes, (std::vector<int32_t>{6124, 6000, 5500}));
    ExpectWalletsAgree();
    ExpectMirrorMatchesSavedProfile(p);
}

TEST_F(ProgressTest, AReplayThatCannotBeWrittenLeavesTheCommittedRunWhole) {
    // The hook stands in for a recorder that fails while saving. The profile is already committed
    // by then, so the error must not reach the caller or undo any part of the finish.
    UserProgress::Hooks().stopReplayRecording = [](bool) { throw std::runtime_error("disk full"); };
    auto& p = UP();
    CurrencyManager::AddCurrency(CurrencyItem(37, CurrencyTypes::COINS), false);
    Zelv::Backend::ProfileAndRewardResponse answer;
    // The answer is declared outside the macro so that the checks below can read what the finish
    // returned.
    ASSERT_NO_THROW(answer = p.FinishCompanyMission("l1_m2", {6124}, CurrencyItem(37, CurrencyTypes::COINS), {152.345f, 3.2f}, {200, 0}));
    // The results show what the profile holds: the stars and the rewards of the finish.
    ASSERT_TRUE(answer.profileAndRewardResponse.profile);
    EXPECT_FALSE(answer.profileAndRewardResponse.rewards.empty());
    EXPECT_EQ((*p.CompanyMissions.Value().Find("l1_m2"))->Stars, 3);
    // The same 1187 as in a finish whose replay was written.
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1000 + 187);
    ExpectWalletsAgree();
    ExpectMirrorMatchesSavedProfile(p);

    // The exit path has to withstand the failing hook as well. l1_m3 can be played here because
    // the finish above unlocked it.
    ASSERT_NO_THROW(p.ExitFromCompanyMission("l1_m3", {}, CurrencyItem(0, CurrencyTypes::COINS), {40.f, 1}, "FuelEmpty"));
    EXPECT_FLOAT_EQ((*p.CompanyMissions.Value().Find("l1_m3"))->BestMileagePosition.x, 40.f);
    ExpectMirrorMatchesSavedProfile(p);
}

TEST_F(ProgressTest, FinishWithoutPickUpsInTheRunningWalletStillPaysOnce) {
    // The running wallet was never credited with the 20 pick-ups, yet it must end at the saved
    // total: 20 + 100 for the first win + 50 for three stars.
    UP().FinishCompanyMission("l1_m2", {6124}, CurrencyItem(20, CurrencyTypes::COINS), {10, 0}, {200, 0});
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1000 + 170);
    ExpectWalletsAgree();
}

TEST_F(ProgressTest, PackagesMissingFromTheRoverReportNoHealth) {
    std::vector<std::string> asked;
    // An empty answer means that the rover no longer carries the package. It must not count as a
    // failure of the finish.
    UserProgress::Hooks().partHealth = [&](std::string_view id) -> std::optional<int32_t> {
        asked.emplace_back(id);
        return std::nullopt;
    };
    UP().FinishCompanyMission("l1_m2", {100}, CurrencyItem(), {1, 0}, {200, 0}, {"pp_box"});
    // The hook is asked once for each package id passed to the finish.
    EXPECT_EQ(asked, (std::vector<std::string>{"pp_box"}));
    EXPECT_TRUE(UP().IsMissionUnlocked("l1_m3"));
}

TEST_F(ProgressTest, ExitCases) {
    auto& p = UP();
    std::string before = LocalService::SavedText();
    // Half a metre without coins is not worth saving, so the profile text stays the same, though
    // the replay hook is still told to discard the recording.
    p.ExitFromCompanyMission("l1_m2", {}, CurrencyItem(0, CurrencyTypes::COINS), {0.5f, 0}, "PilotDown");
    EXPECT_EQ(LocalService::SavedText(), before);
    EXPECT_EQ(replays, (std::vector<bool>{false}));

    CurrencyManager::AddCurrency(CurrencyItem(3, CurrencyTypes::COINS), false);
    p.ExitFromCompanyMission("l1_m2", {}, CurrencyItem(3, CurrencyTypes::COINS), {0.5f, 0}, "PilotDown");
    auto m = *p.CompanyMissions.Value().Find("l1_m2");
    // The distance is the same 0.5 as before; the 3 coins are what make this run count.
    EXPECT_EQ(m->TotalCoins, 3);
    // One position came from the profile and one from this run, which also shows that the ignored
    // exit before it left none.
    EXPECT_EQ(m->LastMileagePositions.size(), 2u);
    EXPECT_EQ(replays.back(), false);  // not past the best position (25)

    p.ExitFromCompanyMission("l1_m2", {}, CurrencyItem(0, CurrencyTypes::COINS), {40.f, 1}, "FuelEmpty");
    // 40 passes the previous best of 25.
    EXPECT_EQ(replays.back(), true);  // further than ever on an unfinished mission
    EXPECT_FLOAT_EQ(m->BestMileagePosition.x, 40.f);
    p.ExitFromCompanyMission("l1_m1", {}, CurrencyItem(0, CurrencyTypes::COINS), {900.f, 1}, "FuelEmpty");
    // 900 is far beyond the 250.5 stored for l1_m1, so only the mission's completed state can be
    // the reason for the refusal.
    EXPECT_EQ(replays.back(), false);  // a completed mission never keeps an exit's replay

    // The coins of an unfinished run stay after a restart.
    ExpectWalletsAgree();
    // Start() acts as a restart and builds a new progress from the saved profile. The lines after
    // it ask UP() again and no longer use p or m.
    Start();
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1003);
    // The best position of an unfinished mission survives the restart: a shorter exit keeps no replay.
    UP().ExitFromCompanyMission("l1_m2", {}, CurrencyItem(0, CurrencyTypes::COINS), {30.f, 1}, "FuelEmpty");
    // 30 lies between the original best of 25 and the saved 40; keeping a replay here would mean
    // that the 40 had been lost.
    EXPECT_EQ(replays.back(), false);
}

// ---- other operations --------------------------------------------------------------------------

TEST_F(ProgressTest, UnchangedConstructionIsNotSaved) {
    auto& p = UP();
    std::string before = LocalService::SavedText();
    // Handing back the construction already held must not touch the saved text, so leaving the
    // garage without a change costs no save.
    p.SaveCompanyRoverConstruction(p.Garage_1);
    EXPECT_EQ(LocalService::SavedText(), before);
    auto g = p.Garage_1;
    g[0].rotation = 90;
    p.SaveCompanyRoverConstruction(g);
    // A changed copy has to reach both the mirror and the saved profile.
    EXPECT_EQ(p.Garage_1, g);
    EXPECT_EQ(*LocalService::ProfileService().garage_1, g);
}

TEST_F(ProgressTest, SelectingAMission) {
    auto& p = UP();
    bool called = false;
    p.ChangeCompanyMission("l1_m2", [&] { called = true; });
    // The callback has run by the time the call returns, so a caller may rely on it directly
    // afterwards.
    EXPECT_TRUE(called);
    EXPECT_EQ(p.ActiveCompanyMissionID.Value(), "l1_m2");
    EXPECT_TRUE(engine::Preferences::HasKey("MissionVisitedl1_m2"));
    EXPECT_EQ(p.Garage_1.size(), 2u);  // the package is gone
    // Selecting the mission also opens the hint that belongs to it.
    EXPECT_EQ(p.OpenedHints.Value(), (std::vector<std::string>{"hint_m2"}));
    // An unknown mission is refused before anything changes, so the previous selection stays
    // active.
    EXPECT_THROW(p.ChangeCompanyMission("nowhere"), ProfileError);
    EXPECT_EQ(p.ActiveCompanyMissionID.Value(), "l1_m2");
    ExpectMirrorMatchesSavedProfile(p);
}

TEST_F(ProgressTest, PilotSkinChangeShowsWhatIsWorn) {
    // Only the slots named are changed. The helm and the chest are not mentioned and must remain
    // as they were.
    UP().ChangePilotSkin({{SkinPartClothes::Pants, "gold_pants"}});
    std::map<SkinPartClothes, std::string> worn{{SkinPartClothes::Helm, "rookie_helm"},
                                               {SkinPartClothes::Chest, "rookie_chest"},
                                               {SkinPartClothes::Pants, "gold_pants"}};
    EXPECT_EQ(UP().PilotSkin.Value(), worn);
    ExpectMirrorMatchesSavedProfile(UP());
}

TEST_F(ProgressTest, UpgradesPayBothWalletsOnce) {
    auto& p = UP();
    p.UpgradePart("part_wheel");  // 100 coins
    EXPECT_EQ(Real(CurrencyTypes::COINS), 900);
    EXPECT_EQ(p.GetRoverPartProgressByID("part_wheel")->Level.Value(), 1);
    ExpectWalletsAgree();
    // A caller that paid the running wallet first is not charged twice.
    CurrencyManager::AddCurrency(CurrencyItem(-200, CurrencyTypes::COINS), true);
    p.UpgradePart("part_wheel");
    // The saved wallet goes from 900 to 700 for level 2. The caller had already brought the
    // running one to 700, and a second charge would leave 500.
    EXPECT_EQ(Real(CurrencyTypes::COINS), 700);
    // The wheel starts with 2 copies; level 1 adds 0 and level 2 adds 1, as in its amount table.
    EXPECT_EQ(p.GetRoverPartProgressByID("part_wheel")->Count.Value(), 3);  // level 2 adds a copy
    ExpectWalletsAgree();
    p.UpgradePartExtra("part_cockpit");
    EXPECT_TRUE(p.GetRoverPartProgressByID("part_cockpit")->Extra.Value());
    // The extra costs 15 of the 30 crystals.
    EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), 15);
    ExpectWalletsAgree();
    ExpectMirrorMatchesSavedProfile(p);
}

TEST_F(ProgressTest, RefusedOperationsChangeNothing) {
    auto& p = UP();
    // Takes a picture of the saved text, two balances, the number of missions and the wheel's
    // level, runs the operation, and expects a ProfileError with all of them unchanged.
    auto check = [&](auto&& op) {
        std::string saved = LocalService::SavedText();
        int coins = Real(CurrencyTypes::COINS), keys = Real(CurrencyTypes::KEYCARDS);
        size_t missions = p.CompanyMissions.Value().size();
        int wheelLevel = p.GetRoverPartProgressByID("part_wheel")->Level.Value();
        EXPECT_THROW(op(), ProfileError);
        EXPECT_EQ(LocalService::SavedText(), saved);
        EXPECT_EQ(Real(CurrencyTypes::COINS), coins);
        EXPECT_EQ(Real(CurrencyTypes::KEYCARDS), keys);
        EXPECT_EQ(p.CompanyMissions.Value().size(), missions);
        EXPECT_EQ(p.GetRoverPartProgressByID("part_wheel")->Level.Value(), wheelLevel);
    };
    check([&] { p.FinishCompanyMission("l2_m1", {1}, CurrencyItem(), {1, 0}, {1, 0}); });  // no progress entry
    // Each pack costs 3 keycards, so one of the two could be paid for. The request is refused as a
    // whole and the first pack is not opened either.
    check([&] { p.GetPartPacksReward({"part_pack_a", "part_pack_a"}, false); });            // 6 keycards, 4 held
    // Asked for as free, so the price cannot be the cause; the unknown id is.
    check([&] { p.GetPartPacksReward({"part_pack_zzz"}, true); });
    check([&] { p.ExchangeCurrency("ex_none"); });
    // 4 is not a stage of the star road; the stages used in these tests are 3 and 6.
    check([&] { p.GetStarroadReward(4); });
    // Guards the next case: with 3 or more stars the claim would be granted.
    ASSERT_LT(p.CollectedStarsCount(), 3);
    check([&] { p.GetStarroadReward(3); });      // not enough stars
    // This changes the state on purpose and so stays outside check. With 6 stars the count no
    // longer blocks stage 3, which leaves the missing pass as the only reason.
    p.SetMissionStar({{"l1_m2", 4}});
    check([&] { p.GetStarroadPremReward(3); });  // no star pass
    // 50 coins against the 100 that the first wheel level costs.
    p.SetCurrency(CurrencyItem(50, CurrencyTypes::COINS));
    check([&] { p.UpgradePart("part_wheel"); });
}

TEST_F(ProgressTest, PartPacksAndStarRoad) {
    auto& p = UP();
    auto a = p.GetPartPacksReward({"part_pack_a"}, true);
    EXPECT_EQ(Real(CurrencyTypes::KEYCARDS), 4);  // free: nothing paid
    EXPECT_TRUE(p.IsRoverPartOwn("part_turbo"));  // first opening: a new part of the pack
    // A part gained from the pack comes with one card.
    EXPECT_EQ(p.PartCardCount("part_turbo"), 1);
    EXPECT_EQ(Bar(CurrencyTypes::KEYCARDS), 4);
    ExpectWalletsAgree();

    p.SetMissionStar({{"l1_m2", 4}});  // 6 stars
    auto first = p.GetStarroadReward(3);
    EXPECT_EQ(first.profileAndRewardResponse.rewards.size(), 1u);
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1300);
    // Claiming a stage again is not an error: the answer simply carries no rewards and the 300
    // coins are not paid twice.
    EXPECT_TRUE(p.GetStarroadReward(3).profileAndRewardResponse.rewards.empty());
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1300);
    // A reward that opens a mission other than its location's first opens that very mission.
    p.GetStarroadReward(6);
    EXPECT_TRUE(p.IsMissionUnlocked("l1_m3"));
    EXPECT_TRUE(p.IsStarResourceGiven(6, false));
    ExpectWalletsAgree();
    ExpectMirrorMatchesSavedProfile(p);
}

TEST_F(ProgressTest, SeemedPartCoinsOnlyForOwnedParts) {
    auto& p = UP();
    // The part is not owned yet, so the call neither pays nor records it as seen.
    p.MakePartSeemed("part_turbo", CurrencyItem(100, CurrencyTypes::COINS));
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1000);
    EXPECT_TRUE(p.SeemedParts.Value().empty());
    p.MakePartSeemed("part_wheel", CurrencyItem(10, CurrencyTypes::COINS));
    p.MakePartSeemed("part_wheel", CurrencyItem(10, CurrencyTypes::COINS));
    // The second call for the same part pays nothing; otherwise the balance would be 1020.
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1010);
    ExpectWalletsAgree();
}

TEST_F(ProgressTest, CheckpointExchangeAndAdvertRewards) {
    auto& p = UP();
    // The price is passed as a positive amount and is taken from the balance: 30 - 10 = 20.
    p.UseCheckpoint(CurrencyItem(10, CurrencyTypes::CRYSTALS));
    EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), 20);
    // This exchange turns 10 crystals into 8 keycards, taking the keycards from 4 to 12.
    p.ExchangeCurrency("ex_keys");
    EXPECT_EQ(Real(CurrencyTypes::CRYSTALS), 10);
    EXPECT_EQ(Real(CurrencyTypes::KEYCARDS), 12);
    p.AdGetDoubleCurrencies({CurrencyItem(40, CurrencyTypes::COINS)});
    p.GetByteDanceShareReward({CurrencyItem(30, CurrencyTypes::COINS)});
    EXPECT_EQ(Real(CurrencyTypes::COINS), 1070);
    // 40 and 30 are added to 1000, and the displayed balance is raised along with the real one,
    // unlike after a race.
    EXPECT_EQ(Bar(CurrencyTypes::COINS), 1070);
    ExpectWalletsAgree();
}

TEST_F(ProgressTest, HintsTutorialNameAndOffers) {
    auto& p = UP();
    int published = 0;
    auto sub = p.OpenedHints.Subscribe([&](const std::vector<std::string>&) { ++published; });
    p.OpenHint("hint_m2");
    std::string saved = LocalService::SavedText();
    p.OpenHint("hint_m2");  // already open: not even a service call
    EXPECT_EQ(LocalService::SavedText(), saved);
    // Subscribing delivers the current list at once and opening the hint publishes the second. The
    // repeated call publishes nothing.
    EXPECT_EQ(published, 2);
    sub.Dispose();
    p.AddTutorialStep(2);
    p.AddTutorialStep(2);
    // Step 1 comes from the profile, and adding step 2 twice stores it once.
    EXPECT_EQ(p.TutorialSteps.Value(), (std::vector<int32_t>{1, 2}));
    p.ChangeProfileName("Ada");
    EXPECT_EQ(engine::Preferences::GetString("ProfileName"), "Ada");
    // A fixed clock makes the stored time predictable.
    UserProgress::Hooks().realUtcTime = [] { return int64_t{1800000000}; };
    p.MarkOfferAsShowed("offer_b");
    p.MarkOfferAsShowed("offer_a");
    EXPECT_EQ(*p.ShownOffers.Value().Find("offer_b"), 1800000000);
    // offer_a had been shown before, so it keeps its first time and is not moved to the new one.
    EXPECT_EQ(*p.ShownOffers.Value().Find("offer_a"), 1700000500);
    // An update that names no packs does not remove the one already available.
    p.UpdateAvailablePartPacks({});
    EXPECT_EQ(p.AvailablePartPacks.Value().size(), 1u);
    EXPECT_TRUE(p.AvailablePartPacks.Value().Contains(std::string_view("part_pack_speed")));
}

TEST_F(ProgressTest, ASequenceOfOperationsKeepsMirrorAndWalletsWithTheProfile) {
    auto& p = UP();
    CurrencyManager::AddCurrency(CurrencyItem(12, CurrencyTypes::COINS), false);
    p.FinishCompanyMission("l1_m2", {6500}, CurrencyItem(12, CurrencyTypes::COINS), {120, 1}, {200, 0});
    p.UpgradePart("part_wheel");
    p.GetPartPacksReward({"part_pack_a"}, true);
    // l1_m3 can be selected only because finishing l1_m2 unlocked it, so the order of these
    // operations matters.
    p.ChangeCompanyMission("l1_m3");
    p.SetMissionStar({{"l1_m3", 3}});
    // Stage 6 needs 6 stars: 2 from l1_m1, 3 set for l1_m3, and the rest from the finish of l1_m2.
    p.GetStarroadReward(6);
    // The part has to be owned before it is marked as seen below, since coins are paid only for
    // owned parts.
    p.UnlockPart({"part_turbo"});
    p.SetPartCards({{"part_turbo", 30}});  // above the cap: allowed for the cheat console
    p.MakePartSeemed("part_turbo", CurrencyItem(100, CurrencyTypes::COINS));
    p.ExchangeCurrency("ex_keys");
    ExpectWalletsAgree();
    ExpectMirrorMatchesSavedProfile(p);
}
