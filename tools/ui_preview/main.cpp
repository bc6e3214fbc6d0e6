// ui_preview: one interface layout at a chosen resolution and safe area, written as PNG.
//
//   ui_preview --out shot.png [--layout ADDRESS] [--size 2400x1080] [--safe-area L,B,R,T]
//              [--show OBJECT_PATH]... [--hide OBJECT_PATH]... [--window ID] [--seconds S]
//
// Examples: the loading screen on a wide phone with a notch on the left,
//   ui_preview --show Interface/CurtainCanvas/Default --size 2400x1080 --safe-area 100,0,0,0 --out loading.png
// the first-start consent window,
//   ui_preview --window GDPR --out consent.png
// the planet carousel half way from the first planet to the second,
//   ui_preview --carousel 250 --out carousel.png
// and a reward window showing a bundle (the single-reward window, the reward window with a chest),
//   ui_preview --window SingleItemOffer --rewards "r_coins 200" --seconds 3 --out single.png
//   ui_preview --window RewardWindow --chest Big --rewards "r_crystals 5" --seconds 2 --out chest.png
// and a window's own layout opened as the game opens it (its texts set), e.g. the settings,
//   ui_preview --layout Assets/UI/Settings/SettingsWindow.prefab --open --out settings.png
// and the restore-profile window over a sample account,
//   ui_preview --restore-profile --out restore.png
// and the tap-through reward pop-up showing its first card,
//   ui_preview --reward-popup --out reward.png
// and the chest window after TAPS taps (0 shows the box dropping; its fourth reward is a part card
// with surplus cards, the fifth tap shows the summary),
//   ui_preview --chest-window 4 --out chest.png
#include "core/toolkit/CoreToolkitFile.h"
#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/profile/Profile.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/EnumNames.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "progression/consent/ConsentWindows.h"
#include "progression/upgrade/PartUpgradeWindow.h"
#include "rewards/GiftCodePopUp.h"
#include "progression/tutorial/TutorialManager.h"
#include "progression/missions/MissionsWindow.h"
#include "progression/missions/PlanetCarousel.h"
#include "rewards/RewardWindowConfig.h"
#include "screens/ResultWindows.h"
#include "progression/pilot/PilotWardrobe.h"
#include "progression/settings/RestoreProfileWindow.h"
#include "progression/settings/SettingsWindow.h"
#include "rewards/ChestWindow.h"
#include "rewards/PopUpRewardWindow.h"
#include "screens/garage/GarageScreen.h"
#include "ui/Preview.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
constexpr const char* kUsage =
    "usage: ui_preview --out FILE.png [--layout ADDRESS] [--size WxH] [--safe-area L,B,R,T]\n"
    "                  [--show PATH]... [--hide PATH]... [--window ID] [--seconds S]\n"
    "  --layout     template address (default Assets/UI/Interface.prefab), e.g. Assets/UI/TopBar.prefab,\n"
    "               Assets/UI/Garage/RoverConstructorScreen.prefab\n"
    "  --size       screen size in pixels (default 1280x720)\n"
    "  --safe-area  insets in pixels from the left, bottom, right and top edges\n"
    "  --show/hide  object paths to activate or deactivate, e.g. Interface/CurtainCanvas/Default\n"
    "  --window     a window to open through the window manager, e.g. GDPR\n"
    "  --seconds    time run before the picture, so animations settle (default 1)\n"
    "  --carousel   the planet carousel over every planet, scrolled that many units on from the first\n"
    "               (500 a planet), e.g. --carousel 250\n"
    "  --rewards    a reward bundle (e.g. \"r_coins 200;r_crystals 5\") the window shows: for RewardWindow,\n"
    "               SingleItemOffer and UpdateRewardWindow, which the results' windows install\n"
    "  --chest      the bundle's chest: Small, Medium, Big, LocationCardPack or AsIs (default)\n"
    "  --open       opens the window the layout holds, as the game does (its texts set)\n"
    "  --restore-profile  the restore-profile window over a sample account\n"
    "  --reward-popup the tap-through reward pop-up showing a first card of coins\n"
    "  --chest-window TAPS  the chest window over a chest of coins and crystals, tapped that many times\n";

// The reward windows are put into the interface with the results' windows; they open with a
// configuration of the bundle given.
bool IsRewardWindow(const std::string& id) {
    return id == "RewardWindow" || id == "SingleItemOffer" || id == "UpdateRewardWindow";
}
int ChestOf(const std::string& name) {
    static const char* const names[] = {"Small", "Medium", "Big", "LocationCardPack", "AsIs"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i]) return i;
    return -1;
}

// The carousel's world: a camera, the controller over every planet of the game, scrolled on.
void BuildCarousel(engine::GameObject* surface, float scroll) {
    namespace P = Zelv::PlanetParallax;
    auto* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->GetTransform()->SetPosition({0, 0, -10});
    cameraObject->AddComponent<engine::render::Camera>()->orthographicSize = 7.2f;
    // A night sky of small stars behind the planets.
    auto* sky = engine::GameObject::Create("Stars");
    uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8 & 0xffff; };
    for (int i = 0; i < 60; ++i) {
        auto* star = engine::GameObject::Create("Star", sky);
        star->GetTransform()->SetPosition({float(next()) / 0xffff * 26 - 13, float(next()) / 0xffff * 14.4f - 7.2f, 0});
        const float size = 0.5f + float(next()) / 0xffff * 0.7f;
        star->GetTransform()->SetLocalScale({size, size, 1});
        auto* r = star->AddComponent<engine::render::SpriteRenderer>();
        r->sprite = engine::render::SpriteRef(std::string("Title/star"));
        r->sortingLayer = "Background";
    }
    auto* controller = engine::GameObject::Create("PlanetCarousel")->AddComponent<P::VerticalParallaxController>();
    controller->_terraPrefab = engine::TemplateRef("Assets/Planets/Layer_terra.prefab");
    controller->_sandPrefab = engine::TemplateRef("Assets/Planets/Layer_sand.prefab");
    controller->_icePrefab = engine::TemplateRef("Assets/Planets/Layer_ice.prefab");
    controller->_cavePrefab = engine::TemplateRef("Assets/Planets/Layer_cave.prefab");
    controller->_acidPrefab = engine::TemplateRef("Assets/Planets/Layer_acid.prefab");
    controller->_devPrefab = engine::TemplateRef("Assets/Planets/Layer_dev.prefab");
    controller->_canvasGroup = surface->GetComponent<engine::ui::CanvasGroup>();
    if (auto* area = surface->GetComponent<P::VerticalParallaxDragArea>()) area->_controller = controller;
    Zelv::Data::GameDataLoader::LoadAll();
    controller->Init(Zelv::UI::MissionsWindow::ListedLocations());
    controller->UnlockScroll();
    // The scroll goes on by the negative drag; small steps, as a finger would.
    for (float left = scroll; std::abs(left) > 0.01f;) {
        const float step = std::clamp(left, -20.f, 20.f);
        controller->Scroll(-step, false);
        left -= step;
    }
}

bool ParseSize(std::string_view v, int& w, int& h) {
    auto x = v.find('x');
    if (x == std::string_view::npos) return false;
    w = std::atoi(std::string(v.substr(0, x)).c_str());
    h = std::atoi(std::string(v.substr(x + 1)).c_str());
    return w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

bool ParseInsets(std::string_view v, float out[4]) {
    int n = std::sscanf(std::string(v).c_str(), "%f,%f,%f,%f", &out[0], &out[1], &out[2], &out[3]);
    if (n != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (out[i] < 0) return false;
    return true;
}
}  // namespace

// The window a layout holds, opened at once as the window manager would.
static void OpenWindowOfLayout(engine::GameObject* root) {
    if (auto* w = root->GetComponentInChildren<Zelv::UI::WindowUI>(true)) w->Open(true);
}

int main(int argc, char** argv) {
    Zelv::UI::PreviewOptions o;
    std::string out, rewards;
    int chest = 4;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ui_preview: %s needs a value\n%s", argv[i], kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--out") out = value();
        else if (a == "--layout") o.address = value();
        else if (a == "--size") {
            if (!ParseSize(value(), o.width, o.height)) return std::fprintf(stderr, "ui_preview: --size takes WxH, e.g. 2400x1080\n"), 2;
        } else if (a == "--safe-area") {
            if (!ParseInsets(value(), o.insets)) return std::fprintf(stderr, "ui_preview: --safe-area takes four insets L,B,R,T of at least 0\n"), 2;
        } else if (a == "--show") o.show.push_back(value());
        else if (a == "--hide") o.hide.push_back(value());
        else if (a == "--window") o.window = value();
        else if (a == "--seconds") o.seconds = float(std::atof(value().c_str()));
        else if (a == "--carousel") {
            const float scroll = float(std::atof(value().c_str()));
            o.address = Zelv::PlanetParallax::PLANET_CAROUSEL_ADDRESS;
            o.drawWorld = true;
            o.prepare = [scroll](engine::GameObject* root) { BuildCarousel(root, scroll); };
        }
        else if (a == "--rewards") rewards = value();
        else if (a == "--chest") {
            chest = ChestOf(value());
            if (chest < 0) return std::fprintf(stderr, "ui_preview: --chest takes Small, Medium, Big, LocationCardPack or AsIs\n"), 2;
        }
        else if (a == "--open") o.prepare = OpenWindowOfLayout;
        else if (a == "--restore-profile") {
            o.address = Zelv::UI::RESTORE_PROFILE_WINDOW_ADDRESS;
            o.prepare = [](engine::GameObject* root) {
                auto config = std::make_shared<Zelv::UI::RestoreProfileWindowConfig>();
                config->ID = "ID: 7f3a9c21";
                config->ttl_stars = 37;
                config->ttl_mission_count = 14;
                config->ttl_rover_parts_count = 23;
                config->wallet = {{"coins", 12800}, {"crystals", 145}, {"keycards", 9}};
                if (auto* w = root->GetComponentInChildren<Zelv::UI::RestoreProfileWindow>(true)) w->SetWindowConfig(config);
                OpenWindowOfLayout(root);
            };
        }
        else if (a == "--chest-window") {
            const int taps = std::atoi(value().c_str());
            o.prepare = [taps](engine::GameObject* root) {
                auto* canvas = root->GetComponentInChildren<engine::ui::Canvas>(true);
                auto* w = Zelv::UI::UIChestWindow::Build(canvas ? canvas->GetGameObject() : root);
                auto config = std::make_shared<Zelv::UI::ChestsRewardWindowConfig>();
                Zelv::UI::ChestRewardUIAdapter chest(Zelv::UI::ChestType::Small);
                chest.CurrencyRewards.push_back({Zelv::GameCurrency::CurrencyItem(150, Zelv::GameCurrency::CurrencyTypes::COINS), 500});
                chest.CurrencyRewards.push_back({Zelv::GameCurrency::CurrencyItem(100, Zelv::GameCurrency::CurrencyTypes::COINS), 650});
                chest.CurrencyRewards.push_back({Zelv::GameCurrency::CurrencyItem(8, Zelv::GameCurrency::CurrencyTypes::CRYSTALS), 20});
                // a part the sample player owns, one card to the part and three past its maximum
                Zelv::Data::GameDataLoader::LoadAll();
                if (!Zelv::Data::UserProgress::Instance())
                    Zelv::Data::UserProgress::Install(std::make_unique<Zelv::Data::UserProgress>(Zelv::Backend::ProfileFromJson(
                        R"({"rover_parts":[{"ID":"part_terra_wheel_basic","level":1,"count":1}]})")));
                chest.PartRewards.emplace_back("part_terra_wheel_basic", 1, 3, 4, false);
                config->RewardedChests.push_back(chest);
                config->InitCoinsValue = 500;
                w->SetWindowConfig(config);
                w->Open(true);
                for (int t = 0; t < taps; ++t) {
                    engine::Loop::RunFrames(90, 1.0 / 60);
                    w->OnContinueClick();
                }
            };
        }
        else if (a == "--reward-popup") {
            o.prepare = [](engine::GameObject* root) {
                auto* canvas = root->GetComponentInChildren<engine::ui::Canvas>(true);
                auto* popup = Zelv::UI::PopUpRewardWindow::Build(canvas ? canvas->GetGameObject() : root);
                auto config = std::make_shared<Zelv::UI::ExpRewardWindowConfig>();
                config->BaseRewards.CurrencyRewards.push_back({Zelv::GameCurrency::CurrencyItem(250, Zelv::GameCurrency::CurrencyTypes::COINS), 500});
                config->BaseRewards.CurrencyRewards.push_back({Zelv::GameCurrency::CurrencyItem(5, Zelv::GameCurrency::CurrencyTypes::CRYSTALS), 20});
                popup->SetWindowConfig(config);
                popup->Open(true);
            };
        }
        else return std::fprintf(stderr, "ui_preview: unknown option '%s'\n%s", argv[i], kUsage), 2;
    }
    if (out.empty()) return std::fprintf(stderr, "ui_preview: --out FILE.png is required\n%s", kUsage), 2;
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Every kind of component a layout of the game can hold, and the game's texts.
    Zelv::UI::RegisterConsentWindows();
    Zelv::UI::RegisterWidgetComponents();
    Zelv::Garage::RegisterGarageComponents();
    Zelv::Upgrade::RegisterPartWindows();
    Zelv::UI::RegisterGiftCodePopUp();
    Zelv::Tutorial::RegisterTutorialComponents();
    Zelv::UI::RegisterMissionsComponents();
    Zelv::UI::RegisterSettingsComponents();
    Zelv::UI::RegisterPilotComponents();
    Zelv::PlanetParallax::RegisterCarouselComponents();
    if (auto texts = engine::content::LoadTextResource(Zelv::Paths::ChineseSimplified_json))
        Zelv::Presets::TextPresets::ApplyLocalization(*texts, *texts);
    else
        std::fprintf(stderr, "ui_preview: the texts (%s) cannot be read; keys are shown\n", Zelv::Paths::ChineseSimplified_json);
    if (IsRewardWindow(o.window)) {
        const std::string id = std::exchange(o.window, std::string());
        o.prepare = [id, rewards, chest](engine::GameObject* root) {
            auto* manager = root->GetComponentInChildren<Zelv::UI::UIManager>(true);
            if (!manager || !Zelv::UI::InstallResultWindows(manager)) return;
            // credited first, as a flow does: the window counts from the balances before
            auto bundle = CompositeResource::Parse(rewards);
            for (auto [type, amount] : bundle.CurrencyItems)
                Zelv::GameCurrency::CurrencyManager::AddCurrency(Zelv::GameCurrency::CurrencyItem(amount, type), false);
            auto config = std::make_shared<Zelv::UI::RewardWindowConfig>();
            config->SetChestsData({bundle}, Zelv::UI::ChestType(chest), false);
            manager->OpenWindow(*engine::EnumParse<Zelv::Flow::UiWindows>(id), config, false, true);
        };
    }
    std::string error;
    auto image = Zelv::UI::RenderPreview(o, &error);
    if (!image) return std::fprintf(stderr, "ui_preview: %s\n", error.c_str()), 1;
    if (!image->SavePng(out)) return std::fprintf(stderr, "ui_preview: cannot write %s\n", out.c_str()), 1;
    std::printf("ui_preview: wrote %s (%dx%d)\n", out.c_str(), image->Width(), image->Height());
    SDL_Quit();
    return 0;
}
