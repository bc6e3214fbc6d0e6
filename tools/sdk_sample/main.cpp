// rover_sdk_sample: the SDK sample screen against the desktop channel client, driven by steps.
//
//   rover_sdk_sample [--window] [--shot PNG] [STEP...]
//     --window       after the steps, shows the screen on a window to press its buttons by hand
//                    (closing the window ends the run)
//     --shot PNG     after the steps, draws the screen on a window and saves it to PNG
//     press:NAME     presses the button NAME (its panel must be on screen: press its tab first)
//     type:TEXT      types TEXT into the gift-code input (replacing what is there)
//     wait:N         runs N frames
//     channel:JSON   changes the desktop channel's script (the fields of DesktopChannelScript)
//
// The screen logs in half a second after it starts; each step is followed by a few frames so the
// channel's answers arrive. At the end it prints the coin counter, the placeholder adverts shown
// and the requests the channel received. Exit status 1 for a step that cannot be taken.
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/devgui/DevGui.h"
#include "engine/kernel/Loop.h"
#include "engine/window/Display.h"
#include "engine/window/EventPump.h"
#include "engine/window/FrameLimiter.h"
#include "platform/sdk/AnalyticsSink.h"
#include "platform/sdk/DesktopChannelClient.h"
#include "platform/sdk/SDKManager.h"
#include "tools/sdk_sample/SampleWindow.h"
#include "tools/sdk_sample/SdkSample.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Loop::Frame(1.0 / 60);
}

int Usage(int status) {
    std::fputs(
        "usage: rover_sdk_sample [--window] [--shot PNG] [press:NAME | type:TEXT | wait:FRAMES | channel:JSON]...\n"
        "The SDK sample screen against the desktop channel. Buttons: LoginButton AdsButton PayButton\n"
        "OtherMethodsButton (the tabs); ShowBannerAD HideBannerAD GetInterFlag ShowInterAD GetRewardADFlag\n"
        "ShowRewardAD GetBigNativeAD ShowBigNativeAD GetHiddenVideoFlag ShowHiddenVideo (adverts); PayCoin1\n"
        "PayCoin5 ResertButton ExchangeButton (payments, type: fills the gift code); getQueryGameDateURL\n"
        "setGameArchive getGameArchive clearGameArchive UmCustomEvent UmCustomEvents getBlockedWords\n"
        "requestChannelValue selectmutualPush (other functions).\n",
        status ? stderr : stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Qelto;
    bool window = false;
    std::string shot;
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") return Usage(0);
        if (a == "--window") {
            window = true;
        } else if (a == "--shot") {
            if (i + 1 >= argc) return Usage(1);
            shot = argv[++i];
        } else if (a.starts_with("--")) {
            std::fprintf(stderr, "rover_sdk_sample: unknown option %s\n", argv[i]);
            return Usage(1);
        } else {
            steps.emplace_back(a);
        }
    }

    engine::LogCapture log;
    std::unique_ptr<engine::Display> display;
    if (window || !shot.empty()) {
        engine::DisplayOptions options;
        options.title = "SDK sample";
        std::string error;
        display = engine::Display::Open(options, &error);
        if (!display) {
            std::fprintf(stderr, "rover_sdk_sample: cannot open the window: %s\n", error.c_str());
            return 1;
        }
        display->SetClearColor(engine::Color::Hex(0x141a3c));
        display->InstallRenderHook();
        engine::EventPump::Install();
        Sample::PrepareSampleGlyphs();
        if (!engine::devgui::DevGui::Ensure()) {
            std::fprintf(stderr, "rover_sdk_sample: the window has no renderer to draw the screen with\n");
            return 1;
        }
    }

    AnalyticsSink::Instance().SetFile(std::nullopt);
    auto client = std::make_shared<DesktopChannelClient>();
    ChannelClient::Install(client);
    Sample::SampleScreen screen = Sample::BuildSampleScreen();
    const int panel = display ? Sample::AddSampleWindow(screen, log) : -1;
    Frames(1);  // every component starts
    screen.buttons.at("LoginButton")->Press();
    Frames(40);  // the login half a second in

    for (const std::string& step : steps) {
        const auto colon = step.find(':');
        const std::string kind = step.substr(0, colon), arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (kind == "press") {
            auto it = screen.buttons.find(arg);
            if (it == screen.buttons.end()) {
                engine::log::Errorf("rover_sdk_sample: there is no button \"{}\"", arg);
                return Usage(1);
            }
            if (!it->second->GetGameObject()->ActiveInHierarchy()) {
                engine::log::Errorf("rover_sdk_sample: the button {} is not on screen; press its panel's tab first", arg);
                return 1;
            }
            engine::log::Infof("> {}", arg);
            it->second->Press();
        } else if (kind == "type") {
            screen.giftInput->text = arg;
        } else if (kind == "wait") {
            char* end = nullptr;
            const long n = std::strtol(arg.c_str(), &end, 10);
            if (arg.empty() || *end || n < 0 || n > 100000) {
                engine::log::Errorf("rover_sdk_sample: \"{}\" is not a number of frames", arg);
                return 1;
            }
            Frames(static_cast<int>(n));
        } else if (kind == "channel") {
            if (!client->Script().Apply(arg, "the command line")) return 1;
        } else {
            engine::log::Errorf("rover_sdk_sample: unknown step \"{}\"", step);
            return Usage(1);
        }
        Frames(5);
    }
    Frames(5);
    if (!shot.empty()) {
        display->RequestScreenshot(shot);
        Frames(1);
        if (display->LastScreenshotResult() != std::optional<bool>(true)) {
            std::fprintf(stderr, "rover_sdk_sample: the screenshot %s was not written\n", shot.c_str());
            return 1;
        }
    }
    if (window) {
        engine::FrameLimiter limiter;
        while (!engine::Loop::QuitRequested()) engine::Loop::Frame(limiter.WaitNextFrame());
    }

    std::printf("logged in: %s\n", client->IsLogin() ? "yes" : "no");
    std::printf("CoinCount: %d (label \"%s\")\n", screen.pay->CoinCount, screen.pay->CoinSum->text.c_str());
    std::printf("adverts shown:");
    for (auto [name, object] : {std::pair{"banner", screen.adverts->banner}, std::pair{"inter", screen.adverts->inter},
                                std::pair{"video", screen.adverts->video}, std::pair{"bigNative", screen.adverts->bigNative}})
        if (object->ActiveSelf()) std::printf(" %s", name);
    std::printf("\nconfirmed orders: %zu of %zu paid\n", client->ConfirmedOrders().size(), client->PaidOrders().size());
    std::printf("gift codes sent: %zu\n", client->GiftRequests().size());
    std::printf("requests:");
    for (const auto& r : client->Requests()) std::printf(" [%s]", r.c_str());
    std::printf("\n");
    std::fflush(stdout);

    if (panel >= 0) engine::devgui::DevGui::RemovePanel(panel);
    engine::DestroyImmediate(screen.root);
    engine::DestroyImmediate(screen.firstIn);
    SDKManager::ResetForTests();
    ChannelClient::Reset();
    engine::devgui::DevGui::Shutdown();
    display.reset();
    return 0;
}
