// Saves survive the process being killed at any moment, and an unreadable stored profile is kept
// aside on the real preference store. The child process runs a fixed sequence of operations on a
// store file and reports the state after each answered operation through a pipe; the parent kills
// it with SIGKILL at a random point, reopens the file and finds exactly the state after the last
// answered operation (or after the one answered but not yet reported when the kill fell between).
#include "ProfileTestSupport.h"

#include "engine/base/Log.h"
#include "engine/services/Preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace profile_test;
namespace fs = std::filesystem;

namespace {

// StateHash reads these straight from the store, so a one-time flag missing from this list could
// be lost by a kill without any test noticing. The mission keys cover the three missions RunStep
// can finish.
const char* kFlagKeys[] = {"##mission_first_reward_get_donel1_m1", "##mission_three_star_reward_get_donel1_m1",
                           "##mission_first_reward_get_donel1_m2", "##mission_three_star_reward_get_donel1_m2",
                           "##mission_first_reward_get_donel1_m3", "##mission_three_star_reward_get_donel1_m3",
                           "#key_Boolean__PayStarPass"};

// Chains: passing an earlier result as h continues that hash, so the order of calls matters and an
// empty string returns h unchanged. The unsigned multiply wraps by definition.
uint64_t Fnv(std::string_view s, uint64_t h = 1469598103934665603ull) {
    // Reading as unsigned char keeps bytes above 0x7F from being sign-extended into the upper half
    // of h.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The profile text and every one-time flag, as a store holds them.
uint64_t StateHash(const IProfileStore& store) {
    // The placeholder makes a missing profile hash differently from one stored as empty text.
    uint64_t h = Fnv(store.GetText(LocalService::KEY_SERVICE_PROFILE).value_or("<none>"));
    // The value goes in front of its key, so a set flag hashes as "1##mission_first..." and an
    // absent one as "-1##mission_first...". That keeps absent apart from a stored 0.
    for (const char* k : kFlagKeys) h = Fnv(std::to_string(store.GetInt(k, -1)) + k, h);
    return h;
}

// One step of the fixed sequence; refusals (an unpaid price, a top level) are answers too.
void RunStep(SeededRandom& pick, int step) {
    using CT = CurrencyTypes;
    // Drawn before the switch, so every step uses it up even when its case ignores x. A draw of
    // 12345 gives 123.45.
    float x = static_cast<float>(pick.Range(100, 30000)) / 100.f;
    try {
        switch (pick.Range(0, 9)) {
            case 0: {
                const char* m[] = {"l1_m1", "l1_m2", "l1_m3"};
                auto id = m[pick.Range(0, 3)];
                // A mission without progress yet falls back to l1_m1. The choice depends on the
                // profile's state, which is the same in both runs at the same step.
                if (!LocalService::HasMissionProgress(id)) id = "l1_m1";
                LocalService::ProfileFinishCompanyMission(id, {static_cast<int32_t>(pick.Range(3000, 9000))},
                                                          {CurrencyItem(static_cast<int32_t>(pick.Range(0, 80)), CT::COINS)},
                                                          {x, 1.5f}, {300, 0});
                break;
            }
            case 1:
                LocalService::ProfileExitFromCompanyMission("l1_m1", {}, {CurrencyItem(static_cast<int32_t>(pick.Range(0, 9)), CT::COINS)},
                                                            {x, 0.f}, "PilotDown");
                break;
            case 2: LocalService::ProfileUpgradePart(pick.Range(0, 2) ? "part_terra_wheel" : "part_terra_frame"); break;
            case 3: LocalService::ProfileGetPartPacksReward({pick.Range(0, 2) ? "pack_terra" : "pack_plain"}, pick.Range(0, 2) == 0); break;
            case 4: LocalService::ProfileAddTutorialStep(static_cast<int32_t>(pick.Range(0, 12))); break;
            case 5: LocalService::ModifyCurrency(SubclassCurrency("keycards", static_cast<int32_t>(pick.Range(1, 30))), Reason::agenda_reward); break;
            case 6: LocalService::ProfileGetStarroadReward(pick.Range(0, 2) ? 5 : 10); break;
            case 7: LocalService::ProfileExchangeCurrency("ex_keys"); break;
            case 8: {
                // At least one element, so a construction is never saved empty.
                std::vector<SubclassRoverModelElement> g(static_cast<size_t>(pick.Range(1, 6)));
                for (size_t i = 0; i < g.size(); ++i) {
                    g[i].ID = "part_terra_frame";
                    // Step and index make the name unique: step 7, element 2 is "frame_7_2" at
                    // position 200. Each such save therefore differs from the ones before it, and
                    // a lost one shows in the hash.
                    g[i].name = "frame_" + std::to_string(step) + "_" + std::to_string(i);
                    g[i].position = SubclassPosition{static_cast<int32_t>(i * 100), 0};
                }
                LocalService::ProfileSaveRoverConstruction(g);
                break;
            }
        }
    } catch (const ProfileError&) {
        // refused: nothing changed
    }
}

constexpr int kSteps = 60;
// Seeds the service's own random source. ExpectedStates and Child must share it, or values the
// service draws could differ between the two runs.
constexpr uint64_t kServiceSeed = 77;

// The service gets plain pointers to data, store and random, so they must stay alive until the
// next Reset. Callers call Reset before these go out of scope, except Child, which leaves through
// _exit. The Reset here drops whatever an earlier test or round set up.
void SetupService(FakeData& data, IProfileStore& store, SeededRandom& random) {
    LocalService::Reset();
    LocalServiceSetup setup;
    setup.data = &data;
    setup.store = &store;
    setup.random = &random;
    setup.defaultProfileText = [] { return std::optional<std::string>(kDefaultProfile); };
    LocalService::Setup(setup);
}

// The state after each step, from an in-memory run of the same sequence: [0] is after loading.
std::vector<uint64_t> ExpectedStates(uint64_t sequenceSeed) {
    FakeData data;
    FakeStore store;
    SeededRandom random(kServiceSeed);
    SetupService(data, store, random);
    LocalService::Load();
    std::vector<uint64_t> states{StateHash(store)};
    SeededRandom pick(sequenceSeed);
    for (int i = 0; i < kSteps; ++i) {
        RunStep(pick, i);
        states.push_back(StateHash(store));
    }
    // The fakes are locals of this function, so the service must let go of them before it returns.
    LocalService::Reset();
    return states;
}

// Runs in the forked process and leaves only through _exit, so the test framework's exit handlers,
// the destructors and the stdio buffers copied from the parent do not run a second time. It makes
// no test assertions, as the parent would not see them.
[[noreturn]] void Child(const fs::path& file, int fd, uint64_t sequenceSeed) {
    engine::log::SetConsoleEnabled(false);
    engine::PreferenceStore prefs;
    // No report has been written at this point, so the parent reads end of file at once and fails
    // on its check for an empty report list.
    if (!prefs.Open(file)) _exit(3);
    PreferenceProfileStore store(prefs);
    FakeData data;
    SeededRandom random(kServiceSeed);
    SetupService(data, store, random);
    LocalService::Load();
    auto report = [&] {
        uint64_t h = StateHash(store);
        // Eight bytes are far below the pipe's atomic write limit, so a kill cannot leave half a
        // hash. The write comes after the step has returned, which is why the file may be one step
        // ahead of the reports but not behind them.
        if (write(fd, &h, sizeof h) != static_cast<ssize_t>(sizeof h)) _exit(4);
    };
    report();
    SeededRandom pick(sequenceSeed);
    for (int i = 0; i < kSteps; ++i) {
        RunStep(pick, i);
        report();
    }
    _exit(0);
}

// Declare it before any store opened inside it: locals are destroyed in reverse order, so the
// store closes before its directory is removed.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "profile-kill-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, and path copies
        // the result before t goes away.
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        fs::remove_all(path, ec);
    }
};

}  // namespace

TEST(ProfileDurability, KilledAtARandomPointTheReopenedProfileIsTheLastAnsweredOne) {
    engine::log::SetConsoleEnabled(false);
    std::random_device rd;
    for (int round = 0; round < 6; ++round) {
        // The sequences are fixed, seeds 1000 to 1005, so a failing round's operations can be
        // repeated. Only the moment of the kill is random.
        uint64_t sequenceSeed = 1000 + static_cast<uint64_t>(round);
        // Computed before the fork, so the child starts from a service that has already been
        // reset.
        auto expected = ExpectedStates(sequenceSeed);
        TempDir dir;
        fs::path file = dir.path / "prefs.db";

        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipefd[0]);
            Child(file, pipefd[1], sequenceSeed);
        }
        // The parent must give up its copy of the write end, or the draining read after the kill
        // would never see end of file and the test would hang.
        close(pipefd[1]);

        // Kill after a random number of reports, a random moment later.
        size_t killAfter = std::uniform_int_distribution<size_t>(1, kSteps)(rd);
        std::vector<uint64_t> reported;
        uint64_t h;
        // Blocks until enough reports have come in, and ends early if the child exits and closes
        // the pipe.
        while (reported.size() < killAfter && read(pipefd[0], &h, sizeof h) == static_cast<ssize_t>(sizeof h))
            reported.push_back(h);
        // The child keeps working during this pause, so the kill can land inside a step, between a
        // step and its report, or after the last step.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rd)));
        // SIGKILL cannot be caught, so the child gets no chance to flush or close the store.
        // Reports already in the pipe outlive it and are drained next. The pid stays reserved
        // until waitpid, so a child that has already finished does no harm here.
        kill(pid, SIGKILL);
        while (read(pipefd[0], &h, sizeof h) == static_cast<ssize_t>(sizeof h)) reported.push_back(h);
        close(pipefd[0]);
        int status = 0;
        // The child must be gone before the file is opened again below.
        waitpid(pid, &status, 0);

        if (std::getenv("PROFILE_KILL_VERBOSE")) std::fprintf(stderr, "round %d: kill after %zu, %zu reported, exit %d\n", round, killAfter, reported.size(), WIFSIGNALED(status));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(reported.size()) + " answers reported");
        // Also guards the size() - 1 further down, which would wrap around on an empty list.
        ASSERT_FALSE(reported.empty());
        // The child ran the same sequence as the in-memory run.
        for (size_t i = 0; i < reported.size(); ++i) ASSERT_EQ(reported[i], expected[i]) << "step " << i;

        engine::PreferenceStore prefs;
        ASSERT_TRUE(prefs.Open(file));
        PreferenceProfileStore store(prefs);
        // Hashed before the service loads, so this is what the file held and not something Load
        // wrote.
        uint64_t found = StateHash(store);
        size_t last = reported.size() - 1;
        bool atLast = found == expected[last];
        // With 13 reports last is 12, and the file may match expected[12] or expected[13]. After
        // all 61 reports there is no next state, and the bound check keeps the index inside the
        // vector.
        bool atNext = last + 1 < expected.size() && found == expected[last + 1];
        EXPECT_TRUE(atLast || atNext) << "the reopened state is neither the last answered one nor the next";

        // And it loads as it is.
        FakeData data;
        SeededRandom random(1);
        SetupService(data, store, random);
        // Loaded, not RecoveredCorrupt: a kill must not leave a record that needs recovery.
        EXPECT_EQ(LocalService::Load().status, LoadResult::Status::Loaded);
        LocalService::Reset();
    }
}

TEST(ProfileDurability, TruncatedAndGarbageRecordsOnTheRealStoreAreKeptAside) {
    engine::log::SetConsoleEnabled(false);
    FakeData data;
    for (int kind = 0; kind < 2; ++kind) {
        TempDir dir;
        fs::path file = dir.path / "prefs.db";
        std::string full = ToJson(ProfileFromJson(kDefaultProfile));
        // The garbage holds a zero byte, so its length of 20 is given explicitly; without it the
        // string would end at that byte.
        std::string bad = kind == 0 ? full.substr(0, full.size() - 37) : std::string("\x1f\x8b\x08 not a profile \x00\xff", 20);
        {
            engine::PreferenceStore prefs;
            ASSERT_TRUE(prefs.Open(file));
            prefs.SetString(LocalService::KEY_SERVICE_PROFILE, bad);
            // Saved and closed at the end of this block, so the next store has to read the bad
            // record from disk.
            ASSERT_TRUE(prefs.Save());
        }
        std::string kept;
        {
            engine::PreferenceStore prefs;
            ASSERT_TRUE(prefs.Open(file));
            PreferenceProfileStore store(prefs);
            SeededRandom random(1);
            SetupService(data, store, random);
            auto r = LocalService::Load();
            EXPECT_EQ(r.status, LoadResult::Status::RecoveredCorrupt);
            EXPECT_FALSE(r.playerMessageKey.empty());
            kept = r.keptAsideKey;
            // Changes the new profile after recovery, to show that later saves leave the kept copy
            // alone. No Save() is called here, so the step must have reached the file without it.
            LocalService::ProfileAddTutorialStep(3);  // the game goes on
            LocalService::Reset();
        }
        engine::PreferenceStore prefs;
        ASSERT_TRUE(prefs.Open(file));
        EXPECT_EQ(prefs.GetString(kept), bad);
        Profile now = ProfileFromJson(prefs.GetString(LocalService::KEY_SERVICE_PROFILE));
        // Exactly one step: the new profile started without any and kept the one added after
        // recovery.
        EXPECT_EQ(*now.tutorial_steps, (std::vector<int32_t>{3}));
    }
}

// A profile row whose type column is damaged cannot be read by the store: its bytes are kept, the
// player is told, and the new profile does not take the kept copy's place.
TEST(ProfileDurability, AProfileRowTheStoreCannotReadIsKeptAsideNotOverwritten) {
    engine::log::SetConsoleEnabled(false);
    FakeData data;
    for (const char* type : {"0", "1", "9"}) {
        SCOPED_TRACE(type);
        TempDir dir;
        fs::path file = dir.path / "prefs.db";
        const std::string saved = ToJson(ProfileFromJson(kDefaultProfile));
        {
            engine::PreferenceStore prefs;
            ASSERT_TRUE(prefs.Open(file));
            prefs.SetString(LocalService::KEY_SERVICE_PROFILE, saved);
            // A flag belonging to the old profile, there to check that recovery clears it.
            prefs.SetInt("##mission_first_reward_get_donel1_m1", 1);
            ASSERT_TRUE(prefs.Save());
        }
        {
            // The store was closed by the block above, so this connection has the file to itself.
            // Only the type column changes and the profile's bytes stay as they were, which is
            // what makes the later comparison with saved possible.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            const std::string sql = std::string("UPDATE prefs SET type = ") + type + " WHERE key = '" +
                                    std::string(LocalService::KEY_SERVICE_PROFILE) + "'";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        std::string kept;
        {
            engine::PreferenceStore prefs;
            ASSERT_TRUE(prefs.Open(file));
            PreferenceProfileStore store(prefs);
            SeededRandom random(1);
            SetupService(data, store, random);
            auto r = LocalService::Load();
            EXPECT_EQ(r.status, LoadResult::Status::RecoveredCorrupt);
            EXPECT_EQ(r.playerMessageKey, LocalService::TEXT_PROFILE_RECOVERED);
            kept = r.keptAsideKey;
            // The new profile must not inherit one-time flags from the one it replaces.
            EXPECT_FALSE(prefs.HasKey("##mission_first_reward_get_donel1_m1"));
            LocalService::Reset();
        }
        engine::PreferenceStore prefs;
        ASSERT_TRUE(prefs.Open(file));
        EXPECT_EQ(prefs.GetString(kept), saved);
        // No operation ran after Load, so recovery itself has to put a new record under the
        // profile key.
        EXPECT_TRUE(prefs.HasKey(LocalService::KEY_SERVICE_PROFILE));
        EXPECT_NE(kept, std::string(LocalService::KEY_SERVICE_PROFILE));
    }
}
