// The game's executable: opens the window (or runs headless), builds the interface and drives the
// frame loop.
#include "core/flow/Boot.h"
#include "core/flow/FlowServices.h"
#include "core/flow/GameModeManager.h"
#include "screens/garage/GarageScreen.h"
#include "screens/garage/HintsPopUp.h"
#include "screens/race/AgendaInstall.h"
#include "screens/race/RaceFlow.h"
#include "engine/devgui/DevGui.h"
#include "platform/devtools/CheatEngine.h"
#include "platform/devtools/CheatPanel.h"
#include "progression/agendas/AgendaBoard.h"
#include "platform/sdk/QeltoSdk.h"
#include "core/flow/NTP.h"
#include "platform/sdk/QeltoSdkExtension.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "platform/sdk/ResultsWindowSdk.h"
#include "data/catalogue/GameSetting.h"
#include "rewards/shop/ShopOffers.h"
#include "rewards/shop/ShopPopUps.h"
#include "rewards/shop/ShopWindow.h"
#include "platform/sdk/SdkHooks.h"
#include "race/audio/AudioManager.h"
#include "race/audio/BackgroundAudioController.h"
#include "race/audio/RaceAudioWorld.h"
#include "race/track/TrackRaceWorld.h"
#include "engine/audio/AudioEngine.h"
#include "rover/construction/GarageFlow.h"
#include "rover/construction/RoverConstructor.h"
#include "race/shadow/ShadowRover.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/reactive/LoopInstall.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/window/Display.h"
#include "engine/window/EventPump.h"
#include "engine/window/FrameLimiter.h"
#include "engine/window/Input.h"
#include "engine/window/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "progression/consent/ConsentWindows.h"
#include "progression/upgrade/PartUpgradeWindow.h"
#include "progression/missions/MissionsWindow.h"
#include "progression/starroad/StarRoadInstall.h"
#include "progression/pilot/PilotWardrobe.h"
#include "progression/settings/SettingsWindow.h"
#include "progression/tutorial/TutorialManager.h"
#include "screens/ResultWindows.h"
#include "screens/garage/GarageScreen.h"
#include "screens/garage/PartMovers.h"
#include "screens/RaceLayouts.h"
#include "screens/RaceStatsWindow.h"
#include "ui/FlowBridge.h"
#include "ui/InterfaceSounds.h"
#include "ui/PopUps.h"
#include "rewards/GiftCodePopUp.h"
#include "ui/UIManager.h"

#include "InputScript.h"
#include "ScriptPack.h"
#include "StarRoadSdk.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/Widgets.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: rover_game [--headless] [--frames N] [--screenshot FILE] [--data-dir DIR] [--font FILE] [--accept-consent]\n"
    "                  [--safe-area L,B,R,T] [--size WxH] [--script FILE] [--seed N] [--help]\n"
    "  --headless         run without a window (nothing is drawn unless --screenshot is given)\n"
    "  --frames N         stop after N frames (N >= 1)\n"
    "  --screenshot FILE  write the last of the --frames N frames as PNG\n"
    "  --data-dir DIR     folder for saved data (default: $XDG_DATA_HOME/rover-garage-racer)\n"
    "  --font FILE        font file for all text (default: /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)\n"
    "  --accept-consent   accept the privacy consent as soon as it is asked (headless runs, tests)\n"
    "  --safe-area L,B,R,T  pretend the screen has a notch: insets in pixels from each edge\n"
    "  --size WxH         window (or headless screen) size in pixels (default 1280x720)\n"
    "  --script FILE      play the input script (pointer and key events, waits, screenshots; see app/InputScript.h)\n"
    "  --seed N           draw packs and chests from this seed instead of the clock (reproducible runs, tests)\n"
    "  --help             show this text\n";

struct Options {
    bool headless = false;
    bool help = false;
    bool acceptConsent = false;
    std::optional<int> frames;
    std::optional<std::string> screenshot;
    std::optional<std::string> dataDir;
    std::optional<std::string> font;
    std::optional<std::string> script;
    std::optional<uint64_t> seed;
    float safeArea[4] = {0, 0, 0, 0};
    int size[2] = {1280, 720};
};

// Fills options from the arguments; on a bad argument returns its one-line description.
std::optional<std::string> Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto takeValue = [&](std::string_view name) -> std::optional<std::string> {
            if (inlineValue) return std::string(*inlineValue);
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        auto flagOnly = [&]() { return !inlineValue; };

        if (arg == "--help" || arg == "-h") {
            if (!flagOnly()) return std::string("option ") + std::string(arg) + " takes no value";
            o.help = true;
        } else if (arg == "--headless") {
            if (!flagOnly()) return std::string("option --headless takes no value");
            o.headless = true;
        } else if (arg == "--accept-consent") {
            if (!flagOnly()) return std::string("option --accept-consent takes no value");
            o.acceptConsent = true;
        } else if (arg == "--frames") {
            auto v = takeValue(arg);
            if (!v) return std::string("option --frames needs a number");
            int n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            if (ec != std::errc() || end != v->data() + v->size() || n < 1)
                return "option --frames needs a whole number of at least 1, not '" + *v + "'";
            o.frames = n;
        } else if (arg == "--seed") {
            auto v = takeValue(arg);
            if (!v) return std::string("option --seed needs a number");
            uint64_t n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            if (ec != std::errc() || end != v->data() + v->size()) return "option --seed needs a whole number of at least 0, not '" + *v + "'";
            o.seed = n;
        } else if (arg == "--safe-area") {
            auto v = takeValue(arg);
            float* a = o.safeArea;
            if (!v || std::sscanf(v->c_str(), "%f,%f,%f,%f", &a[0], &a[1], &a[2], &a[3]) != 4 || a[0] < 0 || a[1] < 0 || a[2] < 0 || a[3] < 0)
                return std::string("option --safe-area needs four insets L,B,R,T of at least 0");
        } else if (arg == "--size") {
            auto v = takeValue(arg);
            char x = 0, rest = 0;
            if (!v || std::sscanf(v->c_str(), "%d%c%d%c", &o.size[0], &x, &o.size[1], &rest) != 3 || x != 'x' || o.size[0] < 16 ||
                o.size[1] < 16 || o.size[0] > 8192 || o.size[1] > 8192)
                return std::string("option --size needs WxH between 16 and 8192, e.g. 2400x1080");
        } else if (arg == "--screenshot" || arg == "--data-dir" || arg == "--font" || arg == "--script") {
            auto v = takeValue(arg);
            if (!v || v->empty()) return "option " + std::string(arg) + " needs a path";
            (arg == "--screenshot" ? o.screenshot : arg == "--data-dir" ? o.dataDir : arg == "--font" ? o.font : o.script) = *v;
        } else {
            return "unknown option '" + std::string(argv[i]) + "'";
        }
    }
    if (o.screenshot && !o.frames) return std::string("option --screenshot needs --frames N (the shot is of the last frame)");
    return std::nullopt;
}

bool HasDisplay() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The title screen's music: a new player goes from the first load straight to the first race, which
// stays silent until its first input; until the game draws its own screens, the title plays the menu
// track once the first load is over and nothing else plays.
void PlayTitleMusic() {
    static bool asked = false;
    if (asked) return;
    auto* modes = engine::FindObjectOfType<Zelv::GameModes::GameModeManager>();
    auto* audio = Zelv::Audio::AudioManager::Existing();
    if (!modes || !audio || !audio->Background()) return;
    const auto state = modes->State();
    if (state != Zelv::GameModes::GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION && state != Zelv::GameModes::GameModeState::IN_MAIN_MENU)
        return;
    asked = true;
    if (audio->Background()->CurrentBackgroundState() == Zelv::Flow::BackgroundType::None)
        Zelv::Flow::Services().raceWorld->SetBackgroundState(Zelv::Flow::BackgroundType::Menu);
}

}  // namespace

namespace {
// What the top bar's counters show, with each scripted screenshot (tests compare it with the saved wallet).
void LogTopBar(const std::string& shot) {
    auto* manager = Zelv::UI::UIManager::Instance();
    auto* bar = manager ? dynamic_cast<Zelv::UI::CurrencyTopPanel*>(manager->GetTopPanel()) : nullptr;
    if (!bar) return;
    std::string shown;
    for (auto* slot : bar->CurrencySlots())
        if (slot->GetGameObject()->ActiveInHierarchy())
            shown += fmt::format(" {}={}", engine::EnumName(slot->CurrencyType), slot->FormattedCount());
    const auto* group = bar->_canvasGroup.Get();
    const bool visible = bar->GetGameObject()->ActiveInHierarchy() && (!group || group->alpha > 0);
    engine::log::Infof("TopBar at {}:{}{}", shot, shown, visible ? "" : " (hidden)");
    if (const auto& title = bar->CurrentState().WindowTitle) engine::log::Infof("TopBar title at {}: {}", shot, *title);
}

// How many tips show with each scripted screenshot (opened, and opening or closing).
void LogTips(const std::string& shot) {
    if (auto* tips = Zelv::UI::TipManager::Current())
        engine::log::Infof("Tips at {}: opened={} moving={}", shot, tips->OpenedCount(), tips->PendingCount());
}

// What the garage shows with each scripted screenshot while it is open.
void LogGarage(const std::string& shot) {
    auto* manager = Zelv::UI::UIManager::Instance();
    auto* screen = manager ? dynamic_cast<Zelv::Garage::RoverConstructorScreen*>(manager->RoverConstructorScreen()) : nullptr;
    if (!screen || !screen->GetGameObject()->ActiveInHierarchy()) return;
    // Spaces as '_', so each field is one word.
    auto text = [](const engine::Ref<engine::ui::Text>& t) {
        std::string s = t.Get() ? t->text : std::string{};
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    };
    auto shown = [](const auto& ref) { return ref.Get() && ref->GetGameObject()->ActiveInHierarchy(); };
    std::string stars;
    if (auto* label = screen->_mainToPlanetSelect.Get())
        for (auto& star : label->_starsList)
            stars += star.Get() && star->sprite == label->_starSprite ? '*' : '-';
    auto* hand = screen->HandPointer();
    // Each part list's header: "new" (its news flag) or the copies left, "^" with its upgrade arrow,
    // "+L" when it lists locked parts; "-" for nothing.
    std::string lists;
    for (auto& ref : screen->_uiContainerPartsCategoryButtons) {
        auto* section = ref.Get();
        if (!section) continue;
        std::string item;
        if (auto* mark = section->_notificationMark.Get(); mark && mark->_flag.Get() && mark->_flag->GetGameObject()->ActiveInHierarchy())
            item = "new";
        else if (auto* count = section->_partsCountText.Get(); count && count->GetGameObject()->ActiveInHierarchy())
            item = count->text;
        if (auto* arrow = section->_upgradeArrow.Get(); arrow && arrow->GetGameObject()->ActiveInHierarchy()) item += "^";
        if (section->LockedCount() > 0) item += "+L";
        lists += (lists.empty() ? "" : ",") + (item.empty() ? std::string("-") : item);
    }
    const bool tip = screen->_playBubbleTip.Get() && screen->_playBubbleTip->IsShowing();
    // The hint button's badge, and the hints pop-up's header and sticker while it is open.
    const auto* hints = screen->_hintsNotificationMark.Get();
    const bool hintBadge = hints && (shown(hints->_circle) || shown(hints->_flag));
    std::string popup = "-";
    if (auto* window = engine::FindObjectOfType<Zelv::Garage::PopUpHint>(); window && window->GetGameObject()->ActiveInHierarchy())
        popup = text(window->_uiTextHeader) + (shown(window->_sticker) ? "+sticker" : "");
    engine::log::Infof("Garage at {}: state={} planet={} biome={} mission={} stars={} hint={} hand={} tip={} lists={}", shot,
                       screen->ConstructorScreenState() == Zelv::Garage::ConstructorScreenStateType::Parts ? "Parts" : "Main", text(screen->_planetNameText),
                       screen->_planetBiomeIcon.Get() ? screen->_planetBiomeIcon->sprite : std::string{},
                       screen->_mainToPlanetSelect.Get() ? text(screen->_mainToPlanetSelect->_missionName) : std::string{}, stars,
                       shown(screen->_uiButtonHint) ? "on" : "off", hand && hand->IsShowing() ? "on" : "off", tip ? "on" : "off",
                       lists);
    engine::log::Infof("Garage at {}: hintbadge={} hintpopup={}", shot, hintBadge ? "on" : "off", popup);
}

// The shop's ways to the SDK layer: rewarded videos, payments, the in-app switch, and what a
// completed payment shows in the reward window.
void InstallShop() {
    auto& shop = Zelv::UI::ShopServices::Get();
    shop.showVideo = [](int scene, std::function<void()> success) {
        Qelto::QeltoSdkExtension::TryShowVideo(nullptr, static_cast<Qelto::VideoScene>(scene), std::move(success));
    };
    shop.pay = [](const Brantle::Excel2Json::Export::TableIapProduct& row) {
        Qelto::QeltoSdk::Instance()->Pay(row.Price, row.ProductId, row.ProductName, row.ProductDesc);
    };
    shop.iapIsOn = [] { return Zelv::Data::GameSetting::IAPIsOn(); };
    // The offers' clock: the network clock, moved ahead by the input script's clock steps.
    static double ahead = 0;
    shop.now = [] { return Zelv::NTP::Instance()->NowTimeStamp() + ahead; };
    rover_app::InputScript::AdvanceClock = [](long seconds) { ahead += static_cast<double>(seconds); };
    Zelv::UI::ShopWindow::ReadPayComplete = [](const std::any& data) -> std::shared_ptr<Zelv::UI::RewardWindowConfig> {
        const auto* message = std::any_cast<Qelto::PayCompleteMessage>(&data);
        if (!message || message->ActionType != Qelto::PayCompleteActionType::AddCrystals) return nullptr;
        const auto& r = message->RewardConfig;
        auto config = std::make_shared<Zelv::UI::RewardWindowConfig>();
        if (r.kind == Qelto::SdkRewardConfig::Kind::CurrencyChest)
            config->SetCurrencyChestData(r.currency.Currency, r.currency.Before, r.currency.After);
        else
            config->SetChestsData(r.bundles, static_cast<Zelv::UI::ChestType>(r.chestType), r.showStarPass);
        return config;
    };
    Zelv::UI::InstallShopWindow(Zelv::UI::UIManager::Instance());
    Zelv::UI::InstallShopPopUps(Zelv::UI::UIManager::Instance());
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto error = Parse(argc, argv, options)) {
        std::fprintf(stderr, "rover_game: %s\n%s", error->c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!options.headless && !HasDisplay()) {
        std::fprintf(stderr, "rover_game: no display (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless\n");
        return 1;
    }

    engine::log::Info("rover_game: starting");
    if (options.dataDir) engine::paths::SetDataDir(*options.dataDir);
    engine::log::Infof("Data folder: {}", engine::paths::DataDir().string());
    if (options.font) engine::text::SetFontPath(*options.font);
    if (engine::text::FontAvailable()) engine::log::Infof("Font: {}", engine::text::FontPath());

    std::unique_ptr<rover_app::InputScript> script;
    if (options.script) {
        std::string why;
        script = rover_app::InputScript::Load(*options.script, why);
        if (!script) {
            std::fprintf(stderr, "rover_game: %s\n", why.c_str());
            return 2;
        }
    }
    engine::DisplayOptions displayOptions;
    displayOptions.width = options.size[0], displayOptions.height = options.size[1];
    if (options.headless)
        displayOptions.backend = options.screenshot || script ? engine::DisplayBackend::Surface : engine::DisplayBackend::Null;
    displayOptions.drawOnlyScreenshots = options.headless;  // nothing is shown: only the shots need pixels
    std::string error;
    auto display = engine::Display::Open(displayOptions, &error);
    if (!display) {
        std::fprintf(stderr, "rover_game: cannot open the display: %s\n", error.c_str());
        return 1;
    }
    display->SetClearColor(engine::Color::Hex(0x141a3c));
    display->InstallRenderHook();
    engine::render::RenderSystem::Install(*display);
    engine::EventPump::Install();
    engine::ui::UiSystem::Install();  // after the event pump: pointer events reach the interface
    engine::ui::Screen::SetSafeAreaInsets(options.safeArea[0], options.safeArea[1], options.safeArea[2], options.safeArea[3]);
    engine::rx::InstallInLoop();
    engine::tween::InstallInLoop();
    // Sound: the device when there is one (headless runs and machines without one mix into the void).
    engine::audio::AudioEngine::Open(options.headless ? engine::audio::Backend::Null : engine::audio::Backend::Device);
    engine::audio::AudioEngine::InstallInLoop();
    engine::RegisterPhysicsComponents();
    Zelv::RegisterConstructionComponents();
    engine::Physics2D::LoadLayerSettingsFromContent();
    engine::Physics2D::InstallInLoop();

    // The game: SDK layer first (the flow logs in through it), then the first scene.
    auto& services = Zelv::Flow::Services();
    Zelv::InstallGarageInFlow();
    Qelto::InstallSdkHooks();
    {
        auto sdk = Qelto::MakeResultsWindowSdk();
        auto& hooks = Zelv::UI::RaceStatsWindow::Hooks;
        hooks.ShowRewardedVideo = std::move(sdk.ShowRewardedVideo);
        hooks.ShowInterstitial = std::move(sdk.ShowInterstitial);
        hooks.CanShare = std::move(sdk.CanShare);
        hooks.ShareRecord = std::move(sdk.ShareRecord);
    }
    services.sdk = &Qelto::FlowSdk::Instance();
    services.profileAnalytics = &Qelto::ProfileAnalytics::Instance();
    static std::optional<Zelv::Backend::SeededRandom> seeded;
    if (options.seed) services.profileRandom = &seeded.emplace(*options.seed);
    Zelv::Audio::InstallRaceAudio();
    Zelv::Track::InstallTrackWorld();
    Zelv::RaceFlow::InstallRaceFlow();  // after the garage and track slots, before the state machine exists
    Zelv::Physics::InstallShadowRoverBuild();  // next to the physics bindings: the replay's shadow rover
    services.makeDownloader = [](const std::vector<std::string>& labels) -> std::unique_ptr<Zelv::Flow::IContentDownloader> {
        return std::make_unique<Qelto::FlowContentDownloader>(labels);
    };
    // The interface: loading screen, curtains and windows in place of the flow's stand-ins.
    Zelv::UI::InterfaceSounds::player = [](int clip) { Zelv::Audio::PlayInterfaceSound(Zelv::Audio::AudioClipsEnum(clip)); };
    Zelv::UI::InterfaceSounds::variantPlayer = [](int clip, int variant) {
        Zelv::Audio::AudioClipConfig config;
        config.ClipListIndex = variant;
        if (auto* audio = Zelv::Audio::AudioManager::Existing())
            audio->PlayAudioEffect(Zelv::Audio::AudioClipTypes::Interface, Zelv::Audio::AudioClipsEnum(clip), config);
    };
    Zelv::UI::RegisterConsentWindows();
    Zelv::UI::RegisterMissionsComponents();
    Zelv::UI::RegisterSettingsComponents();
    Zelv::UI::RegisterPilotComponents();
    Zelv::Garage::RegisterGarageComponents();
    Zelv::UI::RegisterWidgetComponents();
    Zelv::Upgrade::RegisterPartWindows();
    Zelv::UI::RegisterGiftCodePopUp();
    if (!Zelv::UI::InstallInterface() || !Zelv::Garage::InstallGarageScreen() ||
        !Zelv::UI::InstallMissionsWindow(Zelv::UI::UIManager::Instance()) ||
        !Zelv::UI::InstallSettingsWindows(Zelv::UI::UIManager::Instance()) ||
        !Zelv::UI::InstallPilotWindows(Zelv::UI::UIManager::Instance())) {
        std::fprintf(stderr, "rover_game: the interface cannot be built (see the log)\n");
        return 1;
    }
    // The garage: the race request through the game states, the main camera over the grid.
    Zelv::Garage::InstallGarageHosts();
    Zelv::Garage::InstallGarageCamera();
    Zelv::Garage::GarageView::aim = [](const Zelv::Construction::Bounds& grid) {
        if (auto* camera = engine::render::Camera::Main()) {
            camera->GetTransform()->SetPosition({grid.center.x, grid.center.y, -10.f});
            camera->orthographicSize = 7.2f;  // 50 pixels a unit at 720 pixels high
        }
    };
    // The star road and the star-pass offer, under the results and reward windows they open.
    Zelv::UI::InstallStarRoadWindows(Zelv::UI::UIManager::Instance());
    rover_app::InstallStarRoadSdk();
    // The part card and the pop-ups the garage and the race windows ask for.
    Zelv::UI::InstallPopUps(Zelv::UI::UIManager::Instance());
    Zelv::Upgrade::InstallPartWindows(Zelv::UI::UIManager::Instance());
    Zelv::UI::InstallGiftCodePopUp(Zelv::UI::UIManager::Instance());
    Zelv::UI::PopUpExchange::sendGift = [](const std::string& code) {
        if (auto* sdk = Qelto::QeltoSdk::Instance()) sdk->Gift(code);
    };
    Zelv::Garage::PartWindowHook::open = [](const std::string& partId) { Zelv::Upgrade::OpenPartWindow(partId); };
    Zelv::Upgrade::PartUpgradeWindow::Hooks::checkPlayButton = [] {
        if (auto* m = Zelv::UI::UIManager::Instance())
            if (auto* garage = dynamic_cast<Zelv::Garage::RoverConstructorScreen*>(m->RoverConstructorScreen())) garage->CheckPlayButtonStatus();
    };
    Zelv::UI::InstallResultWindows(Zelv::UI::UIManager::Instance());
    InstallShop();
    rover_app::InstallScriptPackOpener();
    Zelv::RaceFlow::InstallAgendaBoard(Zelv::UI::UIManager::Instance());  // after the reward window
    Zelv::Cheat::CheatHooks::resetAgenda = [] {
        if (auto* board = Zelv::Agenda::AgendasManager::Instance()) board->CheatReset();
    };
    Zelv::Cheat::CheatHooks::resetDaily = [] {
        if (auto* deals = Zelv::UI::DailySalesManager::Instance()) deals->CheatReset();
    };
    Zelv::Cheat::CheatHooks::resetAdSales = [] {
        if (auto* offers = Zelv::UI::AdSalesManager::Instance()) offers->CheatReset();
    };
    Zelv::UI::InstallRaceScreensInInterface();  // the race HUD and the in-race windows
    Zelv::UI::InstallTopBar(Zelv::UI::UIManager::Instance());  // the currency top bar above them
    // The tutorial's shadow and bubbles over all of them; without its layout the game runs untutored.
    if (!Zelv::Tutorial::InstallTutorialOnFirstStep()) engine::log::Error("rover_game: the tutorial is not available (see the log)");
    if (options.acceptConsent) Zelv::Flow::AutoAcceptConsent(true);
    Zelv::Flow::Boot();
    Brantle::InstallDeveloperConsole();  // F1, the backquote or 12 taps in a top corner
    Zelv::Cheat::BuildCheatPanel();       // 8 quick taps in the top-left corner

    int exitCode = 0;
    {
        engine::FrameLimiter limiter;
        // A headless run, and any run that counts its frames (a script, --frames), steps the same
        // 1/60 s of game time every frame, paced to the frame rate in a window one can see: a script then plays
        // the same with or without a window, however long each frame takes to draw or to save.
        const double frameDelta = 1.0 / 60.0;
        const bool countedFrames = options.headless || script || options.frames;
        // A window of the offscreen video driver is seen by no one: counted frames need no pacing.
        const char* videoDriver = SDL_GetCurrentVideoDriver();
        const bool unpaced = options.headless || (countedFrames && videoDriver && std::string_view(videoDriver) == "offscreen");
        int frames = 0;
        while (!engine::Loop::QuitRequested() && (!options.frames || frames < *options.frames)) {
            if (options.screenshot && frames == *options.frames - 1) display->RequestScreenshot(*options.screenshot);
            if (script) {
                if (!script->BeforeFrame()) break;
                if (auto shot = script->ScreenshotRequest(); !shot.empty()) {
                    display->RequestScreenshot(shot);
                    LogTopBar(shot);
                    LogTips(shot);
                    LogGarage(shot);
                }
            }
            double delta = unpaced ? frameDelta : limiter.WaitNextFrame();
            if (countedFrames) delta = frameDelta;
            engine::Loop::Frame(delta);
            ++frames;
            // Buttons click by themselves; Escape clicks back.
            if (engine::Input::BackKeyPressed()) Zelv::Audio::PlayInterfaceSound(Zelv::Audio::AudioClipsEnum::BackClick);
            PlayTitleMusic();
            if (Zelv::Flow::ConsentWindowOpen() &&
                (engine::Input::GetKeyDown(SDLK_RETURN) || engine::Input::GetKeyDown(SDLK_KP_ENTER)))
                Zelv::Flow::AcceptConsent();
        }
        engine::Loop::SendApplicationQuit();
        engine::tween::Tweens::KillAll();  // tweens still running at quit are freed while what they drive exists
        engine::log::Infof("rover_game: stopped after {} frames", frames);
        if (script && script->Failure()) {
            std::fprintf(stderr, "rover_game: %s\n", script->Failure()->c_str());
            exitCode = 1;
        }
        if (options.screenshot && !display->LastScreenshotResult().value_or(false)) {
            std::fprintf(stderr, "rover_game: the screenshot %s was not written\n", options.screenshot->c_str());
            exitCode = 1;
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    // Every object and scene goes before the services they use (the leak check sees them all).
    engine::Loop::Reset();
#endif
    // Pending preferences are saved; the sound device and the display are given back.
    engine::Preferences::Close();
    engine::audio::AudioEngine::Close();
    engine::EventPump::Uninstall();
    engine::devgui::DevGui::Shutdown();
    display.reset();
#if defined(__SANITIZE_ADDRESS__)
    engine::text::Shutdown();
#endif
    SDL_Quit();
#if defined(__SANITIZE_ADDRESS__)
    return exitCode;  // the static destructors run, and the leak check after them
#else
    // What the scenes and static objects still hold (objects, loaded data, caches, fonts, the HTTP
    // client's worker) is memory, threads and handles the system releases at exit: leave without
    // destroying them one by one. Nothing of theirs saves anything when destroyed: the application
    // quit above was their last word.
    std::fflush(nullptr);
    std::_Exit(exitCode);
#endif
}
