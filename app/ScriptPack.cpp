// The input script's `pack` step: a part pack bought through the player progress (the profile
// service takes its price, credits and saves it) and shown in the reward window with the pack row's
// chest and header, as a part pack bought in the shop.
#include "ScriptPack.h"

#include "InputScript.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/UIManager.h"

namespace rover_app {

void InstallScriptPackOpener() {
    InputScript::OpenPack = [](const std::string& pack) -> std::string {
        try {
            auto* progress = Zelv::Data::UserProgress::Instance();
            auto* tables = Brantle::Excel2Json::Export::AllTables::Instance();
            auto* manager = Zelv::UI::UIManager::Instance();
            if (!progress || !tables || !manager) return "the game is not loaded yet";
            const auto& row = tables->FindTablePartPackByName(pack);
            auto answer = progress->GetPartPacksReward({pack}, false);
            std::vector<CompositeResource> bundles;
            for (const auto& reward : answer.profileAndRewardResponse.rewards) {
                bundles.push_back(CompositeResource::Parse(reward));
                engine::log::Infof("pack {0}: {1}", pack, bundles.back().ToString());
            }
            auto config = std::make_shared<Zelv::UI::ChestsRewardWindowConfig>();
            config->Header = Zelv::Presets::TextPresets::GetLocalization(row.DisplayName);
            config->SetChestsData(bundles, Zelv::UI::ChestType(Brantle::Excel2Json::Export::AllTableExtension::GetChestType(row)), false);
            if (!manager->OpenWindow(Zelv::Flow::UiWindows::RewardWindow, config, false, true)) return "the reward window did not open";
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    };
}

}  // namespace rover_app
