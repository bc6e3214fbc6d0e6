// The developer console: the tap gesture, messages and history, and a login that is checked against
// a salted hash, remembered only once right, and slowed down after wrong attempts.
#include "data/catalogue/GameSetting.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"
#include "platform/devtools/CheatEngine.h"
#include "engine/services/Codec.h"

#include <SDL2/SDL_image.h>

#include <gtest/gtest.h>

namespace {

using namespace Brantle;
using Zelv::Data::GameSetting;

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Settings::Instance().ResetToDefaults();
        // Has to follow ResetToDefaults, which would otherwise put the settings back to their
        // defaults and lose the secret.
        SetSecret("Tr0ub4dor&3");
        GameSetting::Reset();
        cheat = false;
        GameSetting::SetCheatStore([this] { return cheat; }, [this](bool v) { cheat = v; });
        engine::Time::realtimeSinceStartup = 100;
        // Made last, once the secret, the cheat store and the clock are in place.
        console = Make();
    }
    void TearDown() override {
        engine::Loop::Reset();
        GameSetting::Reset();
        engine::Settings::Instance().ResetToDefaults();
        engine::Time::realtimeSinceStartup = 0;
    }
    static void SetSecret(const char* password) {
        engine::Settings::Json secrets = engine::Settings::Json::object();
        secrets["password"] = engine::Settings::MakeDeveloperSecret(password, "salt-console", 10);
        ASSERT_TRUE(engine::Settings::Instance().Set("developerConsoleSecrets", secrets));
    }
    // Called again after Loop::Reset to stand for the next run of the program: the console is new,
    // while Preferences and Settings keep their contents.
    static CheatEngine* Make() {
        auto* go = engine::GameObject::Create("CheatEngine");
        return CheatEngine::CreateInstance(go);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (auto& m : console->ConsoleMessages) out.push_back(m.Content);
        return out;
    }
    // Compares whole messages and searches all that are still kept, so a text said earlier in the
    // test also counts.
    bool Said(std::string_view text) const {
        for (auto& m : console->ConsoleMessages)
            if (m.Content == text) return true;
        return false;
    }
    CheatEngine* console = nullptr;
    bool cheat = false;
};

TEST_F(ConsoleTest, TwelveQuickTapsInEitherTopCornerOpenIt) {
    // The screen size places the corners; the taps below at x 30 or 1250 and y 690 fall 30 pixels
    // from a side and from the top.
    console->SetTouchAreas(1280, 720);
    struct Case {
        const char* what;
        int taps;
        double spacing;
        bool alternate;
        bool opens;
    };
    // Twelve taps have eleven gaps: 0.1 s apart they span 1.1 s and open the console, 0.2 s apart
    // they span 2.2 s and don't.
    const Case cases[] = {{"12 taps in 1.1 s", 12, 0.1, false, true}, {"11 taps", 11, 0.1, false, false},
                          {"taps alternating corners", 12, 0.1, true, true}, {"12 taps over 2.2 s", 12, 0.2, false, false}};
    double t = 0;
    for (const Case& c : cases) {
        t += 1000;  // a fresh burst
        console->Close();
        // More taps than the gesture needs and just before the burst, so counting them by mistake
        // would open the console in the 11-tap case.
        for (int i = 0; i < 20; ++i) console->AddTap(640, 360, t - 1);  // the middle of the screen never counts
        for (int i = 0; i < c.taps; ++i) {
            // Odd taps go to the right corner when alternating, so both corners have to feed the
            // same count.
            const float x = c.alternate && i % 2 ? 1250.f : 30.f;
            console->AddTap(x, 690, t + i * c.spacing);  // bottom-left origin: near the top
        }
        EXPECT_EQ(console->IsOn, c.opens) << c.what;
        // The burst may have opened it; closed again so that the bottom-corner check starts from
        // off.
        console->Close();
        for (int i = 0; i < 12; ++i) console->AddTap(30, 10, t + 200 + i * 0.01);  // a bottom corner: nothing
        EXPECT_FALSE(console->IsOn) << c.what;
        console->Open();  // forgets the taps so far
    }
}

TEST_F(ConsoleTest, CommandsNeedALoginAndRunOnlyWhenEntered) {
    console->Open();
    EXPECT_TRUE(Said("~请输入管理员密码："));
    console->OpenFastOption();
    // Before a login the quick commands stay shut and only a message is added.
    EXPECT_FALSE(console->FastOptionIsOn);
    EXPECT_TRUE(Said("~未登录"));

    console->MessageInput("#open cheat");  // before a login every line is a password attempt
    EXPECT_FALSE(console->IsPass);
    EXPECT_FALSE(cheat);
    // One asterisk for each of the 11 characters, the space included.
    EXPECT_TRUE(Said("***********")) << "the attempt is echoed as asterisks";
    EXPECT_FALSE(Said("#open cheat"));
    EXPECT_TRUE(Said("~密码错误"));
    EXPECT_TRUE(console->InputHistory().empty()) << "password attempts are not kept";

    // Accepted without moving the clock, so a single wrong attempt causes no wait yet.
    console->MessageInput("Tr0ub4dor&3");
    ASSERT_TRUE(console->IsPass);
    EXPECT_TRUE(Said("~连接成功"));
    EXPECT_FALSE(cheat) << "the right password is not itself a command";

    console->OpenFastOption();
    ASSERT_TRUE(console->FastOptionIsOn);
    // Choosing copies the command into the input line and closes the list; it runs only through
    // MessageInput below.
    console->ChooseFastOption(console->FastOptions().front());
    EXPECT_EQ(console->InputText(), "#open cheat");
    EXPECT_FALSE(console->FastOptionIsOn);
    EXPECT_FALSE(cheat) << "a chosen fast command waits to be entered";
    console->MessageInput(console->InputText());
    EXPECT_TRUE(cheat);
    EXPECT_TRUE(Said("~开启作弊器,下次更新页面时生效"));
    console->MessageInput("#close cheat");
    EXPECT_FALSE(cheat);
    console->MessageInput("   ");
    // The two commands are the whole history: neither the wrong attempt, the right password nor
    // the blank line was added.
    EXPECT_EQ(console->InputHistory().size(), 2u) << "a blank line is neither echoed nor kept";
}

TEST_F(ConsoleTest, TheLoginIsExactRememberedOnlyWhenRightAndWrongAttemptsWait) {
    console->Open();
    // Wrong by case, by a trailing space and by missing its end, so the check may not ignore case,
    // trim the input or accept a prefix.
    for (const char* wrong : {"tr0ub4dor&3", "Tr0ub4dor&3 ", "Tr0ub4dor"}) {
        console->MessageInput(wrong);
        EXPECT_FALSE(console->IsPass) << wrong;
    }
    EXPECT_FALSE(engine::Preferences::HasKey(ConsoleCore::KEY_CONSOLE_PASSWORD)) << "a wrong attempt remembers nothing";
    EXPECT_GT(console->LoginWait(), 0) << "three wrong attempts make the next one wait";
    console->MessageInput("Tr0ub4dor&3");
    EXPECT_FALSE(console->IsPass) << "refused while waiting, even when right";
    // The test clock stands still, so the wait ends only by moving it a little past what is left.
    engine::Time::realtimeSinceStartup += console->LoginWait() + 0.1;
    console->MessageInput("Tr0ub4dor&3");
    ASSERT_TRUE(console->IsPass);
    const std::string remembered = engine::Preferences::GetString(ConsoleCore::KEY_CONSOLE_PASSWORD);
    EXPECT_EQ(remembered.find("Tr0ub4dor"), std::string::npos) << "never the password itself";

    // The next run logs in again without typing; a wrong attempt in between changes nothing.
    engine::Loop::Reset();
    console = Make();
    console->Open();
    // Open alone logs in, by checking the remembered value against the current secret.
    EXPECT_TRUE(console->IsPass);
    EXPECT_EQ(engine::Preferences::GetString(ConsoleCore::KEY_CONSOLE_PASSWORD), remembered);

    // A changed secret no longer matches the remembered login, which stays as it was.
    SetSecret("another one");
    engine::Loop::Reset();
    console = Make();
    console->Open();
    EXPECT_FALSE(console->IsPass);
    EXPECT_TRUE(Said("~请输入管理员密码："));
    // A remembered login that fails to match is neither deleted nor overwritten.
    EXPECT_EQ(engine::Preferences::GetString(ConsoleCore::KEY_CONSOLE_PASSWORD), remembered);
}

// Passes itself to ConsoleGUI as the template argument, so CreateInstance gives a NetConsole. Only
// the login mode and the address matter to the test; the other overrides return nothing.
struct NetConsole : ConsoleGUI<NetConsole> {
    static constexpr const char* kClassName = "NetConsole";
    std::string LogoBase64() const override { return {}; }
    LoginMode GetLoginMode() const override { return LoginMode::NetPassword; }
    std::string GetLocalPassword() const override { return {}; }
    // The .invalid domain is reserved and cannot resolve, and fetch is replaced below, so no
    // request leaves the machine.
    std::string GetNetPasswordUrl() const override { return "https://files.invalid/password.txt"; }
    std::vector<std::string> GetFastOptions() const override { return {}; }
};

TEST_F(ConsoleTest, TheNetworkLoginReadsASaltedHashNeverAPassword) {
    auto* net = NetConsole::CreateInstance(engine::GameObject::Create("NetConsole"));
    std::string served;
    bool reachable = true;
    // The callback reads both locals by reference, so each case sets them before typing. It calls
    // done before returning, so the result of the login can be checked right after MessageInput.
    net->fetch = [&](const std::string&, auto done) { done(reachable, served); };
    const auto entry = engine::Settings::MakeDeveloperSecret("hunter22", "net-salt", 10);
    struct Case {
        const char* what;
        std::string body;
        bool reachable;
        bool pass;
    };
    // The typed password is the same in every case; only the reply differs. A body equal to the
    // password still fails, since a salted entry is expected, and a right entry fails when the
    // fetch reports no success. A line break after the entry does no harm.
    for (const Case& c : {Case{"the password in the clear", "hunter22", true, false}, Case{"an empty body", "", true, false},
                          Case{"not reachable", entry.dump(), false, false}, Case{"JSON of another shape", R"({"salt":1})", true, false},
                          Case{"the salted hash with a line break", entry.dump() + "\r\n", true, true}}) {
        served = c.body;
        reachable = c.reachable;
        // Cleared by hand, otherwise a login that passed would carry over and later input would be
        // taken as commands.
        net->IsPass = false;
        engine::Time::realtimeSinceStartup += 120;  // past any wait
        net->MessageInput("hunter22");
        EXPECT_EQ(net->IsPass, c.pass) << c.what;
    }
    // Holds because the passing case is the last in the list; keep it there when adding others.
    EXPECT_EQ(net->ConsoleMessages.back().Content, "~连接成功");
}

TEST_F(ConsoleTest, MessagesAndHistoryKeepTheirNewestEntries) {
    console->Open();
    console->MessageInput("Tr0ub4dor&3");
    for (int i = 0; i < 1005; ++i) console->AddNormalMessage("m" + std::to_string(i));
    // The limit is 1000 and the oldest go first: of the 1005 messages m0 to m4 are dropped,
    // together with everything said during the login, so m5 is in front.
    ASSERT_EQ(console->ConsoleMessages.size(), 1000u);
    EXPECT_EQ(console->ConsoleMessages.front().Content, "m5");
    EXPECT_NE(console->RenderedText().find("<color=#ffffff>m1004</color>\n\n\n"), std::string::npos);
    // A value outside the types in use, to show that rendering falls back to the normal colour.
    console->AddConsoleMessage("odd", static_cast<ConsoleMessageType>(9));
    EXPECT_NE(console->RenderedText().find("<color=#ffffff>odd</color>"), std::string::npos) << "an unknown type is shown as normal";

    for (int i = 0; i < 52; ++i) console->MessageInput("c" + std::to_string(i));
    // The history holds 50 lines: c0 and c1 of the 52 are dropped, leaving c2 to c51.
    ASSERT_EQ(console->InputHistory().size(), 50u);
    EXPECT_EQ(console->InputHistory().front(), "c2");
    // The first step back shows the newest line, c51, and the second c50.
    console->PreviewLastHistory();
    console->PreviewLastHistory();
    EXPECT_EQ(console->InputText(), "c50");
    // InputText gives a reference, so this changes the line as typing would. The text no longer
    // equals the entry last shown, which restarts the stepping.
    console->InputText() = "edited";
    console->PreviewLastHistory();
    EXPECT_EQ(console->InputText(), "c51") << "after an edit the steps start again from the newest";
    console->PreviewNextHistory();
    EXPECT_EQ(console->InputText(), "c51") << "nothing after the newest";
}

TEST(ConsoleScale, FitsTheDesignSizeInsideTheMargins) {
    // The smaller of the two ratios wins. Here the height gives 620 / 500 = 1.24 and the width
    // would allow more. The margin taken off is 100 in this case but 108, a tenth of the side, for
    // a height of 1080; in the last case the width limits, 540 / 600 = 0.9.
    EXPECT_FLOAT_EQ(ConsoleCore::GuiScale(1280, 720, 600, 500), (720.f - 100.f) / 500.f);
    EXPECT_FLOAT_EQ(ConsoleCore::GuiScale(2400, 1080, 600, 800), (1080.f - 108.f) / 800.f);
    EXPECT_FLOAT_EQ(ConsoleCore::GuiScale(640, 2000, 600, 500), (640.f - 100.f) / 600.f);
}

TEST(ConsolePictures, TheBuiltInPicturesAndTheLogoArePngsOfTheirSizes) {
    struct Case {
        std::string_view text;
        int w, h;
    };
    const Case cases[] = {{ConsoleCore::_imageBase64(TextureNames::Square), 16, 16},
                          {ConsoleCore::_imageBase64(TextureNames::Square2), 16, 16},
                          {ConsoleCore::_imageBase64(TextureNames::Close), 32, 32},
                          {ConsoleCore::_imageBase64(TextureNames::Bin), 32, 32}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    auto* go = engine::GameObject::Create("CheatEngine");
    // Kept in a named string because Case holds only a view; a view of the temporary would dangle
    // by the time the loop decodes it.
    const std::string logo = go->AddComponent<CheatEngine>()->LogoBase64();
    all.push_back({logo, 128, 40});
    for (const auto& c : all) {
        auto png = engine::codec::Base64Decode(c.text);
        ASSERT_TRUE(png);
        // SDL reads straight from png without copying, so the bytes must outlive the load. The
        // final 1 lets IMG_Load_RW close the stream, also on failure, leaving only the surface to
        // free.
        SDL_Surface* picture = IMG_Load_RW(SDL_RWFromConstMem(png->data(), static_cast<int>(png->size())), 1);
        ASSERT_NE(picture, nullptr) << IMG_GetError();
        EXPECT_EQ(picture->w, c.w);
        EXPECT_EQ(picture->h, c.h);
        SDL_FreeSurface(picture);
    }
    // There is no fixture here, so the game object made for the logo is cleared away by hand.
    engine::Loop::Reset();
}

}  // namespace
