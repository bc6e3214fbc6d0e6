#pragma once
// The data monitor: a persistent singleton that mirrors the saved profile and the player progress
// in fields of its own, for a developer to look at while the game runs. It is made by the first
// request of DataMonitor::Instance() (the developer console's "#data monitor"); nothing else in
// the game makes it.
//
// Init keeps the profile service's profile record and the player progress and runs Load, once.
// Load copies the progress: collections, notifiers and observable values are shared with the
// progress (read-only views of its properties), so they stay current and stay valid even after
// the progress is replaced; plain values (ids, counts, names, times, flags) are the snapshot of
// that moment. Fields noted "left empty" are never filled. The notifiers read the progress that
// made them, so once it is replaced (ProgressIsCurrent false) they are kept but not drawn.
//
// On a window the monitor is drawn with Dear ImGui (engine/devgui) while Visible is on: the live
// profile record, the snapshot, and the shared values as they are now.
#include "core/toolkit/Singleton.h"
#include "data/profile/Profile.h"
#include "data/profile/UserProgress.h"
#include "engine/reactive/ReactiveProperty.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::Flow {
class IAgendasManager;
}

namespace Brantle {

class DataMonitor final : public MonoSingleton<DataMonitor> {
public:
    template <typename T>
    using View = engine::rx::ReadOnlyReactiveProperty<T>;
    using UserProgressT = Zelv::Data::UserProgress;
    using Element = Zelv::Backend::SubclassRoverModelElement;
    using NotifierPtr = Zelv::NotifierPtr;

    const Zelv::Backend::Profile* ServiceProfile = nullptr;
    UserProgressT* UserProgress = nullptr;
    std::string UserID;
    int32_t SessionIndex = 0;
    int32_t ADCounter = 0;
    int32_t TtlStars = 0;
    std::string PlayerName;
    std::string ActiveCompanyMissionID;
    View<Zelv::Data::MissionMap> CompanyMissions;
    Zelv::Data::PartMap RoverParts;  // left empty
    Zelv::Data::CardMap PartCards;   // left empty
    View<std::vector<std::string>> AvailablePilotSkins;
    View<std::map<Zelv::Data::SkinPartClothes, std::string>> PilotSkin;
    View<std::vector<int32_t>> TutorialSteps;
    View<std::vector<std::string>> OpenedHints;
    View<std::vector<std::string>> ViewedHints;
    std::vector<std::string> OpenedPackHistory;  // left empty
    View<std::vector<std::string>> SeemedParts;
    View<std::vector<int32_t>> OpenedUpdateRewards;
    std::vector<Element> Garage_1;
    View<std::vector<std::string>> AllInApps;
    View<Zelv::Data::DateMap> AvailablePartPacks;
    View<std::vector<int32_t>> OpenedStarsRewards;
    View<std::vector<int32_t>> OpenedStarsPremRewards;
    std::optional<View<bool>> HasStarPass;  // left empty
    View<Zelv::Data::DateMap> ShownOffers;
    int64_t ServerGMTTime = 0;  // seconds since 1970-01-01
    int64_t DeltaTime = 0;      // seconds
    Zelv::Flow::IAgendasManager* AgendasManager = nullptr;  // left empty
    NotifierPtr HintsNotifier, StarRoadNotifier, GlobalMissionsNotifier;
    Zelv::Data::OrderedMap<std::string, NotifierPtr> BiomNotifiers, MissionsNotifiers;
    NotifierPtr GlobalPartsNotifier;
    std::map<Zelv::Data::RoverPartCategories, NotifierPtr> PartCategoriesNotifiers;
    std::map<std::string, NotifierPtr> PartsNotifiers;
    NotifierPtr GlobalShopNotifier;
    std::map<std::string, NotifierPtr> OffersNotifiers, DailyDealsNotifiers;
    std::optional<View<int32_t>> CollectedStars;
    std::vector<Element> ActiveRoverConstruction;
    std::shared_ptr<Zelv::Data::UserMission> CurrentMission;
    bool HasFirstMissionOnly = false;

    // Drawn on the window while on.
    bool Visible = false;

    // Whether the progress the copy was taken from is still the game's player progress.
    bool ProgressIsCurrent() const;

    void OnDestroy() override;

protected:
    void Init() override;

private:
    void Load();
    void DrawGui();

    int _panelId = -1;
    nlohmann::json _profileJson;
    double _profileJsonAt = -1;
};

}  // namespace Brantle
