/*
 * Exercises a key-value store of ints, floats and strings kept in an SQLite file: what reaches the
 * disk and when, what reads answer, and what happens when the file is damaged, cannot be opened or
 * its writer is killed. The fixture gives each test a folder of its own, and the tests mostly
 * write through one store, then judge the disk by opening a second one or reopening the first.
 * Situations that a store cannot bring about itself are made by editing the file through a
 * separate SQLite connection. The last two tests use the process-wide store, so they close it and
 * reset the data folder before ending.
 */
#include "engine/services/Preferences.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <variant>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::PreferenceStore;
using engine::PrefType;
using testsupport::TempDir;

namespace {

// Compares bytes instead of values, because == calls NaN unequal to itself and -0.0f equal to
// 0.0f, and both occur among the round-trip cases.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs SQL on the file through a connection of its own (another process's view of the file).
void RawSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A fatal assertion returns from this helper only, so the calling test carries on after a
    // failed open.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // sqlite3_exec allocates the message only on failure; it has to be released with sqlite3_free,
    // which accepts null.
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

class PreferencesTest : public ::testing::Test {
protected:
    TempDir dir;
    // Members are initialized in order of declaration, so dir must stay above this line, whose
    // initializer reads it.
    std::filesystem::path file = dir / "prefs.db";
};

}  // namespace

// Writes all the cases in one scope and reads them back through a new store, so that the values
// checked have come from the file.
TEST_F(PreferencesTest, ValuesSurviveReopeningExactly) {
    using V = std::variant<int, float, std::string>;
    // The fixed seed gives the same bytes on each run. They include NULs and sequences that are
    // not valid UTF-8, so a store that measured or converted the value as text would fail.
    std::string big(200 * 1024, '\0');
    std::mt19937 rng(1);
    for (auto& c : big) c = static_cast<char>(rng());
    // The keys are test data too: an empty one, and one with quotes that would break a statement
    // if it were pasted into SQL text. The explicit length 4 on the value with NULs matters, since
    // without it the string would end after "a".
    const std::vector<std::pair<std::string, V>> cases = {
        {"zero", 0},
        {"minus one", -1},
        {"int min", INT_MIN},
        {"int max", INT_MAX},
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"empty text", std::string()},
        {"chinese", std::string("互联网时间：一二三")},
        {"embedded nul", std::string("a\0b\0", 4)},
        {"200 KiB of random bytes", big},
        {"##qelto_key_service_profile", std::string("{\"ID\":\"x\"}")},
        {"", std::string("an empty key")},
        {"key with 'quotes'; DROP TABLE prefs; --", 5},
    };
    {
        // The scope destroys the writer before the second store opens the file.
        PreferenceStore s;
        ASSERT_TRUE(s.Open(file));
        for (const auto& [key, v] : cases) {
            if (auto* i = std::get_if<int>(&v)) s.SetInt(key, *i);
            else if (auto* f = std::get_if<float>(&v)) s.SetFloat(key, *f);
            else s.SetString(key, std::get<std::string>(v));
        }
        ASSERT_TRUE(s.Save());
    }
    PreferenceStore s;
    ASSERT_TRUE(s.Open(file));
    // Catches extra rows, which the checks by key below would not notice.
    EXPECT_EQ(s.Count(), cases.size());
    for (const auto& [key, v] : cases) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(s.HasKey(key));
        if (auto* i = std::get_if<int>(&v)) {
            EXPECT_EQ(s.TypeOf(key), PrefType::Int);
            // The defaults passed here and below (12345, 1.0f, "default") differ from each stored
            // value of their type, so a lost value cannot pass as one that was read.
            EXPECT_EQ(s.GetInt(key, 12345), *i);
        } else if (auto* f = std::get_if<float>(&v)) {
            EXPECT_EQ(s.TypeOf(key), PrefType::Float);
            EXPECT_TRUE(SameBits(s.GetFloat(key, 1.0f), *f)) << s.GetFloat(key);
        } else {
            EXPECT_EQ(s.TypeOf(key), PrefType::String);
            EXPECT_EQ(s.GetString(key, "default"), std::get<std::string>(v));
        }
    }
}

TEST_F(PreferencesTest, EachKeyKeepsItsTypeAndOtherTypesAnswerTheDefault) {
    PreferenceStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetString("text", "5");
    s.SetInt("int", 5);
    s.SetFloat("float", 5.0f);
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    };
    // No conversion takes place between types: the text "5" is not parsed, and the int 5 is not
    // answered as 5.0f. Each mismatch gives the caller's default, -1, -1.0f or "d", just as a
    // missing key does.
    const std::vector<Case> cases = {
        {"text", -1, -1.0f, "5"},
        {"int", 5, -1.0f, "d"},
        {"float", -1, 5.0f, "d"},
        {"missing", -1, -1.0f, "d"},
    };
    // The first pass reads the values as they were set in memory, the second reads them after
    // Close has saved them and Open has loaded them. The reopening at the end of the second pass
    // leaves the store ready for the lines after the loop.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (pass ? " after reopening" : ""));
            EXPECT_EQ(s.GetInt(c.key, -1), c.asInt);
            EXPECT_EQ(s.GetFloat(c.key, -1.0f), c.asFloat);
            EXPECT_EQ(s.GetString(c.key, "d"), c.asString);
        }
        s.Close();
        ASSERT_TRUE(s.Open(file));
    }
    // Setting another type replaces the type.
    s.SetInt("text", 7);
    s.Save();
    s.Close();
    ASSERT_TRUE(s.Open(file));
    EXPECT_EQ(s.TypeOf("text"), PrefType::Int);
    // A key holds one value of one type, so the earlier text is gone and a string read falls back
    // to its default.
    EXPECT_EQ(s.GetString("text", "gone"), "gone");
    EXPECT_EQ(s.GetInt("text"), 7);
}

// While `writer` holds changes in memory, short-lived stores on the same file act as witnesses of
// what has been committed.
TEST_F(PreferencesTest, OnlySaveWritesAndOneSaveCommitsEverythingPending) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.Open(file));
        s.SetInt("kept", 1);
        s.SetInt("deleted", 2);
        s.SetString("old", "x");
        ASSERT_TRUE(s.Save());
    }
    PreferenceStore writer;
    ASSERT_TRUE(writer.Open(file));
    // A replacement, a deletion and an addition wait together, so the checks before and after Save
    // cover each kind of change.
    writer.SetInt("kept", 10);
    writer.DeleteKey("deleted");
    writer.SetString("new", "y");
    EXPECT_TRUE(writer.HasPendingChanges());
    {
        PreferenceStore other;  // what a restarted game would read now
        ASSERT_TRUE(other.Open(file));
        EXPECT_EQ(other.GetInt("kept"), 1);
        EXPECT_TRUE(other.HasKey("deleted"));
        EXPECT_FALSE(other.HasKey("new"));
    }
    ASSERT_TRUE(writer.Save());
    EXPECT_FALSE(writer.HasPendingChanges());
    {
        PreferenceStore other;
        ASSERT_TRUE(other.Open(file));
        EXPECT_EQ(other.GetInt("kept"), 10);
        EXPECT_FALSE(other.HasKey("deleted"));
        EXPECT_EQ(other.GetString("new"), "y");
        EXPECT_EQ(other.GetString("old"), "x");
    }
    // DeleteAll then new values in the same batch: only the new values remain.
    writer.DeleteAll();
    // DeleteAll shows in reads at once, before any save.
    EXPECT_FALSE(writer.HasKey("kept"));
    writer.SetInt("GDPRAccepted", 1);
    // Set and deleted within one batch, so the last step counts: the key must come back neither
    // from this batch nor from the 10 committed earlier.
    writer.SetInt("kept", 3);
    writer.DeleteKey("kept");
    writer.Close();  // saves
    PreferenceStore after;
    ASSERT_TRUE(after.Open(file));
    // A count of one shows that "old" and "new", committed before DeleteAll, are gone as well as
    // "kept".
    EXPECT_EQ(after.Count(), 1u);
    EXPECT_EQ(after.GetInt("GDPRAccepted"), 1);
    // Unsaved changes are dropped by Close(false); setting an unchanged value is not a change.
    after.SetInt("GDPRAccepted", 1);
    EXPECT_FALSE(after.HasPendingChanges());
    after.SetInt("lost", 1);
    after.Close(false);
    // Opening the same object again must load the file afresh; a value left over in memory would
    // make the next check fail.
    ASSERT_TRUE(after.Open(file));
    EXPECT_FALSE(after.HasKey("lost"));
}

// A trigger refuses one row, so the save breaks within a batch that also holds good rows. The test
// then checks memory, the file and a second attempt.
TEST_F(PreferencesTest, AFailedSaveCommitsNothingAndKeepsTheChangesPending) {
    PreferenceStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetInt("a", 1);
    ASSERT_TRUE(s.Save());
    // Another writer makes one of the rows refuse to be written.
    RawSql(file, "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    engine::LogCapture log;
    s.SetInt("a", 2);
    s.SetString("b", "two");
    // This is the row that the trigger refuses; the changes around it could be written without
    // trouble.
    s.SetInt("poison", 3);
    // Key "a" goes through 2, a deletion and 4 before the save. The pending change has to come
    // down to the last step, which the reads of 4 in memory and after the second save confirm.
    s.DeleteKey("a");
    s.SetInt("a", 4);
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(log.ContainsSubstring("Preferences.Save: "));
    EXPECT_TRUE(log.ContainsSubstring("refused"));
    EXPECT_TRUE(s.HasPendingChanges());
    EXPECT_EQ(s.GetInt("a"), 4);  // memory keeps the new values
    {
        PreferenceStore other;
        ASSERT_TRUE(other.Open(file));
        // "a" still holds the 1 of the first save and "b" is absent, although neither was refused:
        // the batch is rolled back as one transaction.
        EXPECT_EQ(other.GetInt("a"), 1);
        EXPECT_FALSE(other.HasKey("b"));
        EXPECT_FALSE(other.HasKey("poison"));
    }
    RawSql(file, "DROP TRIGGER refuse;");
    // Nothing is set again before this call, so the values found afterwards can only come from the
    // changes that the failed save kept.
    EXPECT_TRUE(s.Save());
    PreferenceStore other;
    ASSERT_TRUE(other.Open(file));
    EXPECT_EQ(other.GetInt("a"), 4);
    EXPECT_EQ(other.GetString("b"), "two");
    EXPECT_EQ(other.GetInt("poison"), 3);
}

TEST_F(PreferencesTest, ReadsComeFromMemoryNotTheFile) {
    PreferenceStore s;
    ASSERT_TRUE(s.Open(file));
    s.SetString("profile", "saved");
    s.SetInt("n", 1);
    ASSERT_TRUE(s.Save());
    RawSql(file, "UPDATE prefs SET value = 'changed behind its back' WHERE key = 'profile'; DELETE FROM prefs WHERE key = 'n';");
    EXPECT_EQ(s.GetString("profile"), "saved");
    EXPECT_EQ(s.GetInt("n"), 1);
    // POSIX lets a file be removed while it is open, so this takes the name away under a live
    // store. The reads that follow must need no file at all.
    std::filesystem::remove(file);
    EXPECT_TRUE(s.HasKey("profile"));
    EXPECT_EQ(s.GetString("profile"), "saved");
}

// Each case puts unreadable bytes where the database should be, with a junk journal beside them,
// and expects an empty working store plus the original bytes under a new name.
TEST_F(PreferencesTest, UnreadableDatabaseIsMovedAsideAndANewOneStarts) {
    // A sound store with many rows, for the damaged-pages case.
    auto soundStoreBytes = [&] {
        TempDir other;
        {
            PreferenceStore s;
            EXPECT_TRUE(s.Open(other / "prefs.db"));
            // 300 values of 900 bytes make 270,000 bytes, well past offset 24,576, where the
            // damage done below ends.
            for (int i = 0; i < 300; ++i) s.SetString("key" + std::to_string(i), std::string(900, static_cast<char>('a' + i % 26)));
            EXPECT_TRUE(s.Save());
        }  // closing folds the WAL into the file
        return testsupport::ReadAll(other / "prefs.db");
    };
    std::string damaged = soundStoreBytes();
    // Overwrites bytes 12288 to 24575 and leaves the start of the file alone, so the header still
    // looks like SQLite and the damage shows only when later pages are read.
    for (size_t i = 4096 * 3; i < 4096 * 6 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xA5 ^ (i & 0x3F));
    std::string randomBytes(8192, '\0');
    std::mt19937 rng(42);
    for (auto& c : randomBytes) c = static_cast<char>(rng());
    std::string foreignTable;
    {
        TempDir other;
        // This is a valid SQLite file, so opening it raises no error by itself; the store has to
        // find out that its prefs table lacks the columns it needs.
        RawSql(other / "f.db", "CREATE TABLE prefs (a, b); INSERT INTO prefs VALUES (1, 2);");
        foreignTable = testsupport::ReadAll(other / "f.db");
    }
    std::string badHeader = soundStoreBytes();
    // The literal is 15 characters and a NUL, exactly as long as SQLite's 16-byte file signature,
    // so nothing shifts and only the 3 turns into a 2.
    badHeader.replace(0, 16, "SQLite format 2\0", 16);

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"random bytes", randomBytes},
        {"a text file", "this is not a database\n"},
        {"damaged pages", damaged},
        {"damaged header", badHeader},
        {"a table of another shape", foreignTable},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A folder for each case keeps the files moved aside in one case out of the search made in
        // the next.
        TempDir d;
        const auto f = d / "prefs.db";
        testsupport::WriteFile(f, bytes);
        std::string wal;
        for (int i = 0; i < 100; ++i) wal += "unreadable journal ";
        testsupport::WriteFile(d / "prefs.db-wal", wal);  // its journal goes aside with it, untouched
        engine::LogCapture log;
        {
            PreferenceStore s;
            EXPECT_TRUE(s.Open(f));
            EXPECT_TRUE(s.IsPersistent());
            EXPECT_EQ(s.Count(), 0u);
            s.SetInt("after", 1);
            EXPECT_TRUE(s.Save());
        }
        EXPECT_TRUE(log.ContainsSubstring("Preferences.Open: " + f.string() + " cannot be read"));
        EXPECT_TRUE(log.ContainsSubstring("moved aside to " + f.string() + ".corrupt-"));
        // The prefix matches the database and its journal alike, so the loop below takes the name
        // without "-wal" for the database.
        auto aside = testsupport::FilesStartingWith(d.path(), "prefs.db.corrupt-");
        ASSERT_GE(aside.size(), 1u);
        std::filesystem::path mainAside;
        for (auto& p : aside)
            if (p.string().find("-wal") == std::string::npos) mainAside = p;
        EXPECT_EQ(testsupport::ReadAll(mainAside), bytes);  // the player's file is kept as it was
        // The journal keeps its suffix behind the new name, so SQLite would still see the two
        // files as a pair.
        EXPECT_EQ(testsupport::ReadAll(mainAside.string() + "-wal"), wal);
        const auto stamp = mainAside.filename().string().substr(std::string("prefs.db.corrupt-").size());
        EXPECT_EQ(stamp.size(), 15u) << stamp;  // yyyyMMddTHHmmss
        // Eight date digits fill indexes 0 to 7, the T stands at 8 and six time digits follow,
        // which gives the length of 15.
        EXPECT_EQ(stamp[8], 'T');
        PreferenceStore again;
        EXPECT_TRUE(again.Open(f));
        // The replacement must be a lasting store: a later open finds the one value saved after
        // the move.
        EXPECT_EQ(again.GetInt("after"), 1);
        EXPECT_EQ(again.Count(), 1u);
    }
}

// A row that fits no value type is neither skipped nor left to be overwritten: its bytes are kept
// under a key of their own, committed when the store opens, and the key reads as absent.
TEST_F(PreferencesTest, ARowOfNoReadableTypeIsKeptAsideAtOpen) {
    const std::string profile = "{\"wallet\":[{\"ID\":\"coins\",\"count\":500}]}";
    // Each damage alters only the row "p"; the row "other" is there to show that its neighbours
    // still load. 1099511627776 is 2^40, beyond INT_MAX (2147483647), and is expected back as its
    // decimal text.
    struct Case {
        const char* name;
        const char* damage;  // SQL run on the file
        std::string bytes;   // what must be kept
    } cases[] = {
        {"a text marked as an integer", "UPDATE prefs SET type = 0 WHERE key = 'p'", profile},
        {"a text marked as a number", "UPDATE prefs SET type = 1 WHERE key = 'p'", profile},
        {"an unknown type", "UPDATE prefs SET type = 7 WHERE key = 'p'", profile},
        {"a type that is no number", "UPDATE prefs SET type = 'x' WHERE key = 'p'", profile},
        {"an integer beyond 32 bits", "UPDATE prefs SET type = 0, value = 1099511627776 WHERE key = 'p'", "1099511627776"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const auto f = d / "prefs.db";
        {
            PreferenceStore s;
            ASSERT_TRUE(s.Open(f));
            s.SetString("p", profile);
            s.SetInt("other", 3);
            ASSERT_TRUE(s.Save());
        }
        // The damage has to be done between the two stores, because values are read into memory at
        // Open and a later edit of the file would go unseen.
        RawSql(f, c.damage);
        engine::LogCapture log;
        std::string aside;
        {
            PreferenceStore s;
            ASSERT_TRUE(s.Open(f));
            EXPECT_FALSE(s.HasKey("p"));
            EXPECT_EQ(s.GetInt("other"), 3);
            // Has to be fatal, as the next line dereferences the answer, which is empty for a key
            // that was not kept aside.
            ASSERT_TRUE(s.KeptAsideAtOpen("p"));
            aside = *s.KeptAsideAtOpen("p");
            // rfind with position 0 is a prefix test. The rest of the name is chosen by the store,
            // so the test takes it from `aside` instead of predicting it.
            EXPECT_EQ(aside.rfind("p.unreadable-", 0), 0u) << aside;
            EXPECT_EQ(s.GetString(aside), c.bytes);
            EXPECT_FALSE(s.HasPendingChanges()) << "kept aside on disk at once";
            EXPECT_TRUE(log.ContainsSubstring("Preferences.Open: the value of \"p\" cannot be read"));
            s.SetString("p", "a new profile");  // what the game writes next
            ASSERT_TRUE(s.Save());
        }
        PreferenceStore again;
        ASSERT_TRUE(again.Open(f));
        // The new profile has taken the old key without touching the kept bytes. This open met
        // nothing unreadable, so it reports nothing for "p" and adds no second copy.
        EXPECT_EQ(again.GetString(aside), c.bytes);
        EXPECT_EQ(again.GetString("p"), "a new profile");
        EXPECT_FALSE(again.KeptAsideAtOpen("p"));
        EXPECT_EQ(again.KeysWithPrefix("p.unreadable-"), (std::vector<std::string>{aside}));
    }
}

TEST_F(PreferencesTest, TwoCorruptionsInOneSecondKeepBothFiles) {
    // The stamp in the name counts whole seconds and both rounds normally run within one, so the
    // second move must find a free name instead of replacing the first file. Each store is
    // destroyed before the next round writes to the path.
    for (int i = 0; i < 2; ++i) {
        testsupport::WriteFile(file, "garbage number " + std::to_string(i));
        PreferenceStore s;
        EXPECT_TRUE(s.Open(file));
    }
    auto aside = testsupport::FilesStartingWith(dir.path(), "prefs.db.corrupt-");
    EXPECT_EQ(aside.size(), 2u);
}

TEST_F(PreferencesTest, AStoreThatCannotBeOpenedWorksFromMemoryAndTouchesNothing) {
    std::filesystem::create_directories(file);  // a folder where the file should be
    engine::LogCapture log;
    PreferenceStore s;
    EXPECT_FALSE(s.Open(file));
    // Open has answered false, yet the store counts as open: sets and reads work in memory, and
    // Save reports that nothing was kept.
    EXPECT_TRUE(s.IsOpen());
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_TRUE(log.ContainsSubstring("Preferences.Open: cannot open " + file.string()));
    s.SetInt("x", 3);
    EXPECT_EQ(s.GetInt("x"), 3);
    EXPECT_FALSE(s.Save());
    // A folder at the path is not a damaged database, so it stays where it is and is not renamed.
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_TRUE(testsupport::FilesStartingWith(dir.path(), "prefs.db.corrupt-").empty());
}

// The child loops: set a counter (and a payload whose length follows it), Save, then report the
// saved value on a pipe. The parent kills it at a random moment and reopens the store.
//
// Why the store must hold exactly `last` or `last + 1`, where `last` is the final value read from
// the pipe: the child writes i only after Save(i) has returned, so i is committed and synced: the
// store holds at least `last`. To hold last + 2 the child would have had to finish Save(last + 2),
// which it starts only after its write of last + 1 returned; a completed pipe write stays readable
// after the writer dies (4 bytes < PIPE_BUF, so it is all or nothing), so the parent would have read
// last + 1. Hence last <= stored <= last + 1, and stored == last + 1 only when the kill fell
// between the commit of last + 1 and its pipe write.
TEST_F(PreferencesTest, KilledWriterLeavesExactlyTheLastSavedValue) {
    // The seed fixes how many reports are awaited and how long the pause is; where the kill lands
    // still depends on scheduling.
    std::mt19937 rng(2024);
    int previous = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The pipe must exist before the fork so that both processes share it. The parent then
        // closes its write end, or the final read loop would wait forever instead of meeting end
        // of file once the child is dead.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            engine::log::SetConsoleEnabled(false);
            PreferenceStore s;
            // The child leaves through _exit at each end, so it neither runs the parent's exit
            // handlers nor goes on into the remaining tests. Different codes mark the step that
            // failed.
            if (!s.Open(file)) _exit(3);
            // Resumes from what the previous round left in the file, so the counter grows across
            // all rounds.
            const int start = s.GetInt("counter", 0);
            for (int i = start + 1; i < start + 10000000; ++i) {
                s.SetInt("counter", i);
                // Length and letter follow from i: 3001 gives 501 bytes of one letter. The parent
                // can thus work out the length from the counter and notice a payload from another
                // commit.
                s.SetString("payload", std::string(static_cast<size_t>(500 + i % 3000), static_cast<char>('a' + i % 26)));
                if (!s.Save()) _exit(4);
                if (::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(5);
            }
            _exit(0);
        }
        ::close(fds[1]);
        int last = -1, got = 0, v = 0;
        // Waits for 5 to 44 reports, so the child is well into its loop when it is killed. If it
        // ends early, read meets end of file and the count check fails.
        const int wanted = 5 + static_cast<int>(rng() % 40);
        while (got < wanted && ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
            last = v;
            ++got;
        }
        ASSERT_EQ(got, wanted) << "the writer stopped early";
        ::usleep(rng() % 4000);  // land anywhere in the loop: inside a commit, between commit and write...
        ::kill(pid, SIGKILL);
        // Waiting for the child also makes sure that it has ended before the rest of the pipe and
        // the store are read.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exit status " << status;
        while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) last = v;
        ::close(fds[0]);
        // The child started at previous + 1, so each report of this round is larger. A smaller one
        // would mean that an earlier commit was lost.
        ASSERT_GT(last, previous);

        // This store is destroyed at the end of the round, before the next fork; an SQLite
        // connection must not be carried into a child process.
        PreferenceStore s;
        ASSERT_TRUE(s.Open(file));
        EXPECT_TRUE(s.IsPersistent());
        const int stored = s.GetInt("counter", -1);
        EXPECT_TRUE(stored == last || stored == last + 1) << "stored " << stored << ", last reported " << last;
        // Both keys come from the same commit.
        EXPECT_EQ(s.GetString("payload").size(), static_cast<size_t>(500 + stored % 3000));
        previous = stored;
    }
    // A kill must not leave a file that Open takes for damaged, since a new store in its place
    // would start the counter again.
    EXPECT_TRUE(testsupport::FilesStartingWith(dir.path(), "prefs.db.corrupt-").empty());
}

TEST(Preferences, InMemoryStoreForTestsSavesNothingAnywhere) {
    TempDir dir;
    // Points the data folder at an empty one, where a file written by mistake would be found.
    engine::paths::SetDataDir(dir.path());
    engine::LogCapture log;
    engine::Preferences::OpenInMemory();
    engine::Preferences::SetString("GameConfigJson", "{}");
    // Save succeeds although nothing is persistent, unlike in a store whose file could not be
    // opened: here memory is all that was asked for.
    EXPECT_TRUE(engine::Preferences::Save());
    EXPECT_EQ(engine::Preferences::GetString("GameConfigJson"), "{}");
    EXPECT_FALSE(engine::Preferences::Store().IsPersistent());
    // Closing can save too, so it has to come before the folder is inspected.
    engine::Preferences::Close();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(log.Lines().empty());
    engine::paths::SetDataDir({});
}

TEST(Preferences, ProcessStoreOpensInTheDataFolderOnFirstUse) {
    TempDir dir;
    // An earlier test may have left the process store open on another file; once closed, it is
    // opened anew by the next use, in the folder set below.
    engine::Preferences::Close();
    engine::paths::SetDataDir(dir.path());
    EXPECT_EQ(engine::Preferences::DefaultFile(), dir / "prefs.db");
    engine::Preferences::SetInt("IsFirstLaunch", 1);
    EXPECT_EQ(engine::Preferences::Store().File(), dir / "prefs.db");
    EXPECT_TRUE(engine::Preferences::Save());
    engine::Preferences::Close();
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.db"));
    EXPECT_EQ(engine::Preferences::GetInt("IsFirstLaunch"), 1);  // reopened lazily
    engine::Preferences::DeleteAll();
    EXPECT_FALSE(engine::Preferences::HasKey("IsFirstLaunch"));
    // Close saves the deletion and the next HasKey opens the file again, so the answer comes from
    // disk.
    engine::Preferences::Close();
    EXPECT_FALSE(engine::Preferences::HasKey("IsFirstLaunch"));
    // HasKey has just reopened the store, so it is closed once more before Open names another
    // file.
    engine::Preferences::Close();

    TempDir other;
    EXPECT_TRUE(engine::Preferences::Open(other / "p.db"));
    engine::Preferences::SetString("s", "v");
    engine::Preferences::Close();
    // A separate store reads p.db directly, which shows that the value went to the path given to
    // Open and not to the data folder.
    PreferenceStore check;
    ASSERT_TRUE(check.Open(other / "p.db"));
    EXPECT_EQ(check.GetString("s"), "v");
    engine::paths::SetDataDir({});  // back to the default, chosen on next use
}
