#pragma once
// The reward window on a 1280x720 canvas over the catalogue test world, with the flow's side: the
// profile service's credit of a bundle (real balances and the player's cards) and the opening.
#include "core/toolkit/TextPresets.h"
#include "data/profile/Wallet.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "rewards/RewardCrediting.h"
#include "rewards/RewardWindow.h"
#include "tests/data/catalogue/Fixture.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/widgets/Widgets.h"

#include <gtest/gtest.h>

namespace rewardwindow_test {

using namespace Zelv::UI;
using namespace Zelv::UI::Windows;
using Zelv::GameCurrency::CurrencyItem;
using Zelv::GameCurrency::CurrencyManager;
using Zelv::GameCurrency::CurrencyTypes;

constexpr const char* kBundle =
    "r_coins 120;r_crystals 3;c_terra_wheel_basic 3;co_terra_wheel_basic 0;c_battery 2;co_battery 0;ps_pilot_a_chest";

constexpr const char* kTexts =
    R"({"coins":"Coins","crystals":"Crystals","tap_to_continue":"Tap to continue","part_max_parts":"Full",)"
    R"("extra_gold":"Extra coins +{0}","progress_format":"{0}/{1}"})";

class RewardWindowTest : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        world.Load();
        uitest::StartWidgets();
        Zelv::Presets::TextPresets::ApplyLocalization(kTexts, kTexts);
        canvas = uitest::MakeCanvas();
        window = UIRewardWindow::Build(canvas);
    }
    void TearDown() override {
        uitest::StopWidgets();
        Zelv::Presets::TextPresets::Clear();
        CatalogueTest::TearDown();
    }
    static void Frames(int n) { engine::Loop::RunFrames(n, 1.0 / 60); }
    static int Real(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).RealBalance(); }
    static int Shown(CurrencyTypes t) { return CurrencyManager::GetCurrency(t).BarBalance(); }

    // The flow's side: the profile service credits the bundle (real balances only), then the
    // window is opened with the configuration built from it.
    std::shared_ptr<RewardWindowConfig> Grant(ChestType type = ChestType::AsIs, const char* bundle = kBundle) {
        CurrencyManager::SetCurrency(CurrencyItem(500, CurrencyTypes::COINS), true);
        CurrencyManager::SetCurrency(CurrencyItem(10, CurrencyTypes::CRYSTALS), true);
        session = RewardWindowSession::Grant(
            [&, bundle] {
                ++credits;
                auto r = ::CompositeResource::Parse(bundle);
                for (auto [t, amount] : r.CurrencyItems) CurrencyManager::AddCurrency(CurrencyItem(amount, t), false);
                for (auto [part, count] : r.RoverPartCards) player.Cards[part] += count;
                return std::vector<::CompositeResource>{r};
            },
            std::make_shared<RewardWindowConfig>(), type);
        return session->Config();
    }
    void Open(std::shared_ptr<RewardWindowConfig> config) {
        window->SetWindowConfig(config);
        window->Open(false);
        Frames(1);
    }
    UIRewardWindowAnimation* Anim() const { return window->Animation(); }
    bool Waiting() const { return Anim()->_fullscreenButton->GetGameObject()->ActiveSelf(); }
    void Tap() { Anim()->_fullscreenButton->Press(); }
    // Lets the step's animation end, then taps on.
    void NextStep() {
        Frames(180);
        Tap();
        Frames(2);
    }

    engine::GameObject* canvas = nullptr;
    UIRewardWindow* window = nullptr;
    std::unique_ptr<RewardWindowSession> session;
    int credits = 0;
};

}  // namespace rewardwindow_test
