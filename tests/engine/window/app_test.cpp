// The built executable, run as a player or a script would run it.
#include "engine/window/Texture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Runs the built game as a child process and judges it by what it leaves behind: exit code,
// standard output, standard error, data folder and screenshot file. RunGame carries this out by
// building the environment and argument arrays, forking, waiting for the child to end and loading
// its captured output into a RunResult. The GameExecutable fixture gives the tests a data folder
// path that is cleared before and after each test, so saved state passes between runs of one test
// but not between tests. Game states are recovered from the log text by NewStates.
extern char** environ;

namespace {

// ROVER_BINARY_DIR must be a string literal defined by the build, since it is joined to the path
// by literal concatenation.
const std::string kGame = ROVER_BINARY_DIR "/app/rover_game";

struct RunResult {
    // Stays -1 when the fork or wait fails or a signal ends the child, so -1 means there was no
    // normal exit. A program that could not be started shows as 127 instead.
    int exitCode = -1;
    std::string out, err;
};

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path, so runs that share a name must follow one another.
std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("rover_app_" + std::to_string(::getpid()) + "_" + name);
}

// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game with args; env entries set a variable, or unset it when the value is nullopt.
RunResult RunGame(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env = {}) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // "PATH=/bin" gives "PATH". An entry without '=' is taken whole, because find then returns
        // npos.
        std::string name = entry.substr(0, entry.find('='));
        // Variables named in env are dropped here even if their value is nullopt. The next loop
        // adds back those with a value, so nullopt means unset and an override never sits beside
        // the inherited entry.
        if (!env.count(name)) envStrings.push_back(entry);
    }
    for (auto& [name, value] : env)
        if (value) envStrings.push_back(name + "=" + *value);
    std::vector<char*> envp, argv;
    // The pointers are taken once envStrings is complete. A later push_back could move the strings
    // and leave them dangling. execve finds the end of both arrays by their closing null pointer.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // execve takes non-const char pointers, so the program path and the arguments are passed from
    // local copies that live until the call.
    std::string program = kGame;
    argv.push_back(program.data());
    std::vector<std::string> argCopies = args;
    for (auto& a : argCopies) argv.push_back(a.data());
    argv.push_back(nullptr);

    auto outFile = TempPath("stdout.txt"), errFile = TempPath("stderr.txt");
    RunResult run;
    // The arrays and file names are built before the fork, which leaves the child just system
    // calls to make.
    pid_t pid = ::fork();
    // The child does not leave this branch: either execve replaces it, or _exit ends it without
    // running the exit handlers or flushing the stream buffers copied from the test process.
    if (pid == 0) {
        int o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1), ::dup2(e, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    // Waiting for the child before reading the files means its output is complete.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = Slurp(outFile);
    run.err = Slurp(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

// Pixels of the title band that are near white (the sky behind it is dark; stars are warmer and small).
int TitlePixels(const engine::Image& img) {
    int n = 0;
    // For a 1280x720 picture this scans rows 144 to 287 and columns 320 to 959, which is 92160
    // pixels.
    for (int y = img.Height() / 5; y < img.Height() * 2 / 5; ++y)
        for (int x = img.Width() / 4; x < img.Width() * 3 / 4; ++x) {
            engine::Color c = img.At(x, y);
            // All three channels must pass, so a bright but warm colour with a lower blue value is
            // not counted.
            if (c.r > 230 && c.g > 230 && c.b > 230) ++n;
        }
    return n;
}

class GameExecutable : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so a missing build gives
        // this one message.
        ASSERT_TRUE(std::filesystem::exists(kGame)) << "build rover_game first: " << kGame;
        dataDir = TempPath("data");
        // The folder is cleared but not created. Creating it is left to the game, which the title
        // screen test checks.
        std::filesystem::remove_all(dataDir);
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }
    std::filesystem::path dataDir;
};

TEST_F(GameExecutable, DrawsTheTitleScreenAndSavesTheLastFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
    };
    // An empty extra list marks the window case, and the choice of ASAN_OPTIONS below depends on
    // that.
    for (const Case& c : {Case{"window", {}}, Case{"headless", {"--headless"}}}) {
        SCOPED_TRACE(c.name);
        auto shot = TempPath(std::string("shot_") + c.name + ".png");
        // Removes an old picture, so the one loaded below must come from this run.
        std::filesystem::remove(shot);
        std::vector<std::string> args = {"--frames", "3", "--screenshot", shot.string(), "--data-dir", dataDir.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // The system GL driver loses memory when unloaded at exit; the same window code is leak-checked
        // inside the test process, where the driver stays loaded.
        std::map<std::string, std::optional<std::string>> env = {{"SDL_VIDEODRIVER", "offscreen"}};
        if (c.extra.empty()) env["ASAN_OPTIONS"] = "detect_leaks=0";
        RunResult run = RunGame(args, env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("stopped after 3 frames"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Data folder: " + dataDir.string()), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_directory(dataDir));

        auto img = engine::Image::LoadPng(shot);
        ASSERT_TRUE(img.has_value()) << shot;
        EXPECT_EQ(img->Width(), 1280);
        EXPECT_EQ(img->Height(), 720);
        // More than 460800 of the 921600 pixels must differ from the top left corner.
        EXPECT_GT(img->CountDifferent(img->At(0, 0), 16), img->Width() * img->Height() / 2) << "not a uniform picture";
        EXPECT_GT(TitlePixels(*img), 2000) << "the title text is drawn";
        std::filesystem::remove(shot);
    }
}

// Without --screenshot a headless run uses the null renderer, while the headless case above still
// has to produce a picture. Unsetting the three variables keeps the desktop of the test machine
// out of the result.
TEST_F(GameExecutable, HeadlessRunsWithTheNullRendererAndNoDisplay) {
    RunResult run = RunGame({"--headless", "--frames", "5", "--data-dir", dataDir.string()},
                      {{"SDL_VIDEODRIVER", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("renderer null"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("stopped after 5 frames"), std::string::npos) << run.err;
}

TEST_F(GameExecutable, WithoutADisplayItSaysSoAndFails) {
    RunResult run = RunGame({"--frames", "1", "--data-dir", dataDir.string()},
                      {{"SDL_VIDEODRIVER", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_NE(run.exitCode, 0);
    // -1 would also pass the check for a non-zero code, so a child ended by a signal has to be
    // ruled out separately.
    EXPECT_NE(run.exitCode, -1) << "exited, did not crash";
    // The whole of standard error is compared, so even one extra log line before the message fails
    // the test.
    EXPECT_EQ(run.err, "rover_game: no display (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless\n");
}

TEST_F(GameExecutable, BadArgumentsGiveOneLineAndTheUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The cases fix the parsing rules: a bare word counts as an unknown option, a value may follow
    // '=' as in --frames=-2, trailing characters as in 3x spoil a number, and the lower limit is 1
    // for --frames but 0 for --seed.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"level1"}, "unknown option 'level1'"},
        {{"--frames"}, "option --frames needs a number"},
        {{"--frames", "0"}, "option --frames needs a whole number of at least 1, not '0'"},
        {{"--frames", "3x"}, "option --frames needs a whole number of at least 1, not '3x'"},
        {{"--frames=-2"}, "option --frames needs a whole number of at least 1, not '-2'"},
        {{"--seed", "-1"}, "option --seed needs a whole number of at least 0, not '-1'"},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--data-dir"}, "option --data-dir needs a path"},
        {{"--headless", "--screenshot", "x.png"}, "option --screenshot needs --frames N (the shot is of the last frame)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RunResult run = RunGame(c.args, {{"SDL_VIDEODRIVER", "offscreen"}});
        // 2 stands for a bad command line, apart from the 1 that a failed screenshot gives.
        EXPECT_EQ(run.exitCode, 2);
        // Only the text before the first line break is compared; the usage follows on later lines.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("rover_game: ") + c.message);
        EXPECT_NE(run.err.find("usage: rover_game"), std::string::npos);
    }
}

// Requested help goes to standard output with exit code 0, whereas the usage after a bad argument
// goes to standard error.
TEST_F(GameExecutable, HelpPrintsTheUsage) {
    RunResult run = RunGame({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* flag : {"--headless", "--frames N", "--data-dir DIR", "--screenshot FILE", "--help"})
        EXPECT_NE(run.out.find(flag), std::string::npos) << flag;
}

// The folder does not exist, so the game has to turn a failed save into exit code 1.
TEST_F(GameExecutable, AScreenshotThatCannotBeWrittenFailsTheRun) {
    RunResult run = RunGame({"--headless", "--frames", "2", "--screenshot", "/no/such/folder/x.png", "--data-dir", dataDir.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("rover_game: the screenshot /no/such/folder/x.png was not written"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// The state changes the run logged, in order ("-= new gamestate <X> =-" gives X).
std::vector<std::string> NewStates(const std::string& log) {
    std::vector<std::string> states;
    const std::string open = "-= new gamestate <", close = "> =-";
    for (size_t at = log.find(open); at != std::string::npos; at = log.find(open, at + 1)) {
        // In "-= new gamestate <IN_MAIN_MENU> =-" the opening is 18 characters long, so from is
        // 18, to is 30 and the 12 characters between them are the state.
        size_t from = at + open.size(), to = log.find(close, from);
        // An opening with no closing mark after it is skipped.
        if (to != std::string::npos) states.push_back(log.substr(from, to - from));
    }
    return states;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

// The three runs share one data folder and their order matters: the first must leave consent
// ungiven, the second stores it and the third relies on what was stored.
TEST_F(GameExecutable, FirstRunWaitsForConsentThenReachesTheMainMenuAndASecondRunSkipsConsent) {
    // Without acceptance the game stops at the consent step.
    RunResult waiting = RunGame({"--headless", "--frames", "240", "--data-dir", dataDir.string()});
    ASSERT_EQ(waiting.exitCode, 0) << waiting.err;
    EXPECT_FALSE(Has(NewStates(waiting.err), "IN_MAIN_MENU")) << waiting.err;

    // Accepted: the whole first load runs and every change is logged in order.
    RunResult accepted = RunGame({"--headless", "--frames", "240", "--accept-consent", "--data-dir", dataDir.string()});
    ASSERT_EQ(accepted.exitCode, 0) << accepted.err;
    auto states = NewStates(accepted.err);
    // This must be a fatal check, because front() below needs a list that is not empty.
    ASSERT_TRUE(Has(states, "IN_MAIN_MENU")) << accepted.err;
    EXPECT_EQ(states.front(), "TO_MAIN_MENU_FROM_LOADER");

    // The consent is kept: the next run goes to the menu without being asked again.
    RunResult second = RunGame({"--headless", "--frames", "240", "--data-dir", dataDir.string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Has(NewStates(second.err), "IN_MAIN_MENU")) << second.err;
}
