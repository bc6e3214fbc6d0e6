/*
 * Fills a planet title from a catalogue location: the localized name, the picture, the biome icon
 * and an earned-stars counter. Init does the filling. InitFromReward finds the location through a
 * reward's mission and hands it to Init, and SetRewardState then adjusts the result for a reward
 * cell. Call SetRewardState after InitFromReward, because Init turns the progress box on for a
 * reward and SetRewardState turns it off. Widget references left unset are skipped, so a layout
 * may omit parts.
 */
#include "progression/missions/PlanetTitleUI.h"

#include "core/toolkit/TextPresets.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "ui/SpriteHelperUI.h"

#include <fmt/format.h>

namespace Zelv::UI {

void PlanetTitleUI::DeclareFields(engine::Fields<PlanetTitleUI>& f) {
    f.Add("_planetName", &PlanetTitleUI::_planetName)
        .Add("_planetProgressContainer", &PlanetTitleUI::_planetProgressContainer)
        .Add("_planetProgressText", &PlanetTitleUI::_planetProgressText)
        .Add("_planetSprite", &PlanetTitleUI::_planetSprite)
        .Add("_planetBiomeSprite", &PlanetTitleUI::_planetBiomeSprite)
        .Add("_planetBiomSpriteAlphaMain", &PlanetTitleUI::_planetBiomSpriteAlphaMain)
        .Add("_planetBiomSpriteAlphaNew", &PlanetTitleUI::_planetBiomSpriteAlphaNew)
        .Add("_rectTransform", &PlanetTitleUI::_rectTransform);
}

std::string PlanetTitleUI::ProgressText(const Data::GameLocationDataItem& location) {
    const auto* progress = Data::UserProgress::Instance();
    // Without loaded progress the count starts at 0. A location with four missions and five earned
    // stars gives "5/12".
    const int earned = progress ? progress->GetLocationEarnedStars(location) : 0;
    return fmt::format("{}/{}", earned, 3 * int(location.CompanyMissions.size()));
}

std::string PlanetTitleUI::PlanetSprite(const Data::GameLocationDataItem& location) {
    return SpriteHelperUI::SpriteOfAsset(location.MissionSprite);
}

void PlanetTitleUI::Init(const Data::GameLocationDataItem& location, bool isAvailable) {
    if (auto* t = _planetName.Get()) t->SetText(Presets::TextPresets::GetLocalization(location.LocalizationName()));
    GetGameObject()->SetName(location.ID());
    if (auto* i = _planetSprite.Get()) i->SetSprite(PlanetSprite(location));
    if (auto* i = _planetBiomeSprite.Get()) i->SetSprite(SpriteHelperUI::Default().GetBiomeIconImage(location.Biome));
    if (auto* box = _planetProgressContainer.Get()) box->SetActive(isAvailable);
    // The counter is refreshed only when it will be seen; a hidden box keeps its earlier text.
    if (isAvailable)
        if (auto* t = _planetProgressText.Get()) t->SetText(ProgressText(location));
}

bool PlanetTitleUI::InitFromReward(int starCount, const CompositeResource& bundle) {
    // The empty test must come first, since front() on an empty list is undefined. Later missions
    // in the bundle don't affect which planet is shown.
    const Data::LocationPtr location =
        bundle.Missions.empty() ? nullptr : Data::GameLocationsManager::Instance().GetLocationByMissionID(bundle.Missions.front());
    if (!location) {
        engine::log::Error(fmt::format("{}.{}:: can't find DataItem for stars: {}", "PlanetTitleUI", "InternalUpdateValues", starCount));
        return false;
    }
    Init(*location, true);
    return true;
}

void PlanetTitleUI::SetRewardState(bool starsEnough, bool isGiven) {
    if (auto* box = _planetProgressContainer.Get()) box->SetActive(false);
    // Only a reached stage with an ungiven reward takes the new alpha; with the defaults that is
    // 0.45, against 1 for the other three combinations.
    if (auto* i = _planetBiomeSprite.Get()) i->SetAlpha(starsEnough && !isGiven ? _planetBiomSpriteAlphaNew : _planetBiomSpriteAlphaMain);
}

void RegisterPlanetTitle() { engine::RegisterComponent<PlanetTitleUI>("PlanetTitleUI"); }

}  // namespace Zelv::UI
