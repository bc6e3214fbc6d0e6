/*
 * Draws a read-only debug window over the live profile and the player progress. Init finds both,
 * Load takes one snapshot of the progress, and a panel registered with DevGui calls DrawGui while
 * Visible is set. Some fields are plain copies frozen at load time, others are shared views read
 * again on each drawn frame. The notifiers among them still depend on the progress that made them,
 * so DrawGui first asks ProgressIsCurrent and leaves them alone once that progress has been
 * replaced. The free helpers turn one kind of value each into rows or tree nodes.
 */
#include "platform/devtools/DataMonitor.h"

#include "data/profile/LocalService.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/devgui/DevGui.h"
#include "engine/kernel/GameObject.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <ctime>

namespace Brantle {

namespace {

using Zelv::Data::UserProgress;

// ---- drawing helpers

std::string DateText(int64_t seconds) {
    // Zero and negative values are printed as the bare number, so an unset time shows as "0" and
    // not as a date in 1970.
    if (seconds <= 0) return fmt::format("{}", seconds);
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // UTC keeps the text the same whatever the device's time zone, and the _r form writes into the
    // local tm instead of a shared static one. For example, 86400 gives "1970-01-02 00:00:00 UTC".
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// Both texts are kept away from printf formatting: a percent sign in a name or value is shown as
// it is and not read as a format directive. The value starts at a fixed offset of 280, which lines
// rows up in two columns.
void Row(const char* name, const std::string& value) {
    ImGui::TextColored({0.62f, 0.78f, 1, 1}, "%s", name);
    ImGui::SameLine(280);
    ImGui::TextUnformatted(value.c_str());
}

// The count comes first, so an empty list still shows something: {4, 7} becomes "[2] 4, 7" and an
// empty one "[0]".
template <typename T>
std::string Join(const std::vector<T>& items) {
    std::string out = fmt::format("[{}]", items.size());
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : " ") + fmt::format("{}", items[i]);
    return out;
}

// Recurses through a JSON value: containers become tree nodes, anything else a row. Children are
// visited only while their node is open, so a large closed record costs little per frame.
void JsonTree(const std::string& label, const nlohmann::json& j) {
    if (j.is_object() || j.is_array()) {
        const std::string head = fmt::format("{} {}{}{}", label, j.is_object() ? '{' : '[', j.size(), j.is_object() ? '}' : ']');
        // The label is the node's ID and the head only its visible text. If the head were the ID,
        // a change of size, say from "wallet {3}" to "wallet {4}", would make a new node and lose
        // its open state.
        if (ImGui::TreeNode(label.c_str(), "%s", head.c_str())) {
            if (j.is_object())
                for (auto it = j.begin(); it != j.end(); ++it) JsonTree(it.key(), it.value());
            else
                for (size_t i = 0; i < j.size(); ++i) JsonTree(fmt::format("[{}]", i), j[i]);
            ImGui::TreePop();
        }
    } else {
        // Strings are taken out directly because dump would add quotes and escapes; numbers,
        // booleans and null go through dump.
        Row(label.c_str(), j.is_string() ? j.get<std::string>() : j.dump());
    }
}

// Calls into the notifier, so a non-null one may be passed only while the progress that made it is
// current.
std::string NotifierText(const Zelv::NotifierPtr& n) {
    if (!n) return "(none)";
    return fmt::format("new {}  free {}  targets {}", n->HasNew() ? "yes" : "no", n->HasFree() ? "yes" : "no", n->TargetsCount());
}

template <typename Map>
void NotifierMap(const char* name, const Map& map) {
    if (ImGui::TreeNode(name, "%s (%zu)", name, map.size())) {
        for (const auto& [key, n] : map) {
            std::string k;
            // The branch must be chosen at compile time, since an enum key can't be assigned to a
            // string and a string key has no enum name. The decay strips the const that the
            // binding gives the key's type.
            if constexpr (std::is_enum_v<std::decay_t<decltype(key)>>)
                k = engine::EnumToString(key);
            else
                k = key;
            Row(k.c_str(), NotifierText(n));
        }
        ImGui::TreePop();
    }
}

template <typename Map>
void DateMapRows(const char* name, const Map& map) {
    if (ImGui::TreeNode(name, "%s (%zu)", name, map.size())) {
        for (const auto& [key, when] : map) Row(key.c_str(), DateText(when));
        ImGui::TreePop();
    }
}

std::string MissionText(const Zelv::Data::UserMission& m) {
    return fmt::format("stars {}  {}  coins {}  mileage {:.1f}  best {}", m.Stars, m.IsCompleted ? "completed" : "open", m.TotalCoins,
                       m.TotalMileage, m.BestTimes.empty() ? std::string("-") : fmt::format("{:.2f} s", m.BestTimes.back() / 100.0));
}

void Construction(const char* name, const std::vector<DataMonitor::Element>& elements) {
    if (ImGui::TreeNode(name, "%s (%zu)", name, elements.size())) {
        for (size_t i = 0; i < elements.size(); ++i) {
            const auto& e = elements[i];
            std::string where = e.position ? fmt::format("({}, {})", e.position->x, e.position->y) : std::string("-");
            // The index in front tells apart elements that share an ID; one without an ID shows
            // "?".
            Row(fmt::format("[{}] {}", i, e.ID.value_or("?")).c_str(),
                fmt::format("at {}  rotation {}{}", where, e.rotation, e.Mirrored() ? "  mirrored" : ""));
        }
        ImGui::TreePop();
    }
}

}  // namespace

// Load runs before the panel is added, so the first frame drawn already has the copied values.
void DataMonitor::Init() {
    MonoSingleton<DataMonitor>::Init();
    engine::DontDestroyOnLoad(GetGameObject());
    ServiceProfile = &Zelv::Backend::LocalService::ProfileService();
    UserProgress = UserProgress::Instance();
    Load();
    // Both callbacks hold a bare this, so the panel must be removed before the monitor goes away;
    // OnDestroy does that by the kept id.
    _panelId = engine::devgui::DevGui::AddPanel([this] { return Visible; }, [this] { DrawGui(); });
}

void DataMonitor::OnDestroy() {
    if (_panelId >= 0) engine::devgui::DevGui::RemovePanel(_panelId);
    // Back to the "no panel" value, so a second call removes nothing.
    _panelId = -1;
}

bool DataMonitor::ProgressIsCurrent() const {
    // The kept notifier stays alive with the monitor, so a new progress made at the old one's
    // address still has another notifier.
    const UserProgressT* now = UserProgressT::Instance();
    // The order matters: the addresses are compared before anything is called, so neither a null
    // instance nor a stale pointer is dereferenced.
    return UserProgress && now == UserProgress && now->HintsNotifier() == HintsNotifier;
}

// Fields read with Value() stay as they were at this moment, while those taken with ReadOnly() are
// asked for their value when drawn. Without a progress it only warns and leaves the fields
// untouched.
void DataMonitor::Load() {
    if (!UserProgress) {
        engine::log::Warning("DataMonitor: there is no player progress to copy");
        return;
    }
    const UserProgressT& p = *UserProgress;
    UserID = p.UserID;
    SessionIndex = p.SessionIndex;
    ADCounter = p.ADCounter;
    TtlStars = p.TtlStars.Value();
    PlayerName = p.PlayerName.Value();
    ActiveCompanyMissionID = p.ActiveCompanyMissionID.Value();
    CompanyMissions = p.CompanyMissions.ReadOnly();
    AvailablePilotSkins = p.AvailablePilotSkins.ReadOnly();
    PilotSkin = p.PilotSkin.ReadOnly();
    TutorialSteps = p.TutorialSteps.ReadOnly();
    OpenedHints = p.OpenedHints.ReadOnly();
    ViewedHints = p.ViewedHints.ReadOnly();
    SeemedParts = p.SeemedParts.ReadOnly();
    OpenedUpdateRewards = p.OpenedUpdateRewards.ReadOnly();
    Garage_1 = p.Garage_1;
    AllInApps = p.AllInApps.ReadOnly();
    AvailablePartPacks = p.AvailablePartPacks.ReadOnly();
    OpenedStarsRewards = p.OpenedStarsRewards.ReadOnly();
    OpenedStarsPremRewards = p.OpenedStarsPremRewards.ReadOnly();
    ShownOffers = p.ShownOffers.ReadOnly();
    ServerGMTTime = p.ServerGMTTime;
    DeltaTime = p.DeltaTime;
    // Also the mark by which ProgressIsCurrent recognises this progress, so it must come from the
    // same object as the other fields.
    HintsNotifier = p.HintsNotifier();
    StarRoadNotifier = p.StarRoadNotifier();
    GlobalMissionsNotifier = p.GlobalMissionsNotifier();
    BiomNotifiers = p.BiomNotifiers();
    MissionsNotifiers = p.MissionsNotifiers();
    GlobalPartsNotifier = p.GlobalPartsNotifier();
    PartCategoriesNotifiers = p.PartCategoriesNotifiers();
    PartsNotifiers = p.PartsNotifiers();
    GlobalShopNotifier = p.GlobalShopNotifier();
    OffersNotifiers = p.OffersNotifiers();
    DailyDealsNotifiers = p.DailyDealsNotifiers();
    CollectedStars = p.CollectedStars();
    ActiveRoverConstruction = p.ActiveRoverConstruction();
    CurrentMission = p.CurrentMission();
    HasFirstMissionOnly = p.HasFirstMissionOnly();
}

void DataMonitor::DrawGui() {
    ImGuiIO& io = ImGui::GetIO();
    // Leaves a margin of 20 on each side: a display 1920 wide gives a window 760 wide with its
    // left edge at 1140, one 600 wide gives 560 at 20. Position and size are set once, so the user
    // can move and resize the window afterwards.
    const float w = std::min(io.DisplaySize.x - 40, 760.f), h = io.DisplaySize.y - 40;
    ImGui::SetNextWindowPos({io.DisplaySize.x - w - 20, 20}, ImGuiCond_Once);
    ImGui::SetNextWindowSize({w, h}, ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(0.92f);
    bool open = true;
    if (!ImGui::Begin("Data monitor", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        // End is due even when Begin returns false, as for a collapsed or fully clipped window.
        ImGui::End();
        if (!open) Visible = false;
        return;
    }
    // The close button only clears Visible; the rest of this frame is still drawn, and the panel's
    // condition is false from then on.
    if (!open) Visible = false;

    // The notifiers read the progress they were made by: once it is gone they are not asked.
    const bool current = ProgressIsCurrent();
    if (!current)
        ImGui::TextColored({1, 0.55f, 0.4f, 1}, "The player progress was replaced since this copy; shared values are those of the old one.");
    // Stands between the single notifiers and NotifierText, so that a stale one is never called.
    auto notifier = [current](const Zelv::NotifierPtr& n) { return current ? NotifierText(n) : std::string("(its progress is gone)"); };

    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::CollapsingHeader("Profile (live)")) {
        const Zelv::Backend::Profile& profile = *ServiceProfile;
        Row("ID", profile.ID.value_or(""));
        Row("session_index", fmt::format("{}", profile.session_index));
        Row("ttl_stars", fmt::format("{}", profile.ttl_stars));
        Row("company_mission_selected", profile.company_mission_selected.value_or(""));
        if (profile.wallet)
            for (const auto& c : *profile.wallet) Row(("wallet " + c.ID.value_or("?")).c_str(), fmt::format("{}", c.count));
        // The whole record, read again twice a second.
        if (_profileJsonAt < 0 || engine::Time::realtimeSinceStartup - _profileJsonAt > 0.5) {
            // Parsing with exceptions off yields a discarded value on bad text, which JsonTree
            // shows as a plain row. The result is kept between reads, so serialising and parsing
            // don't run each frame: after a read at 10.0 s the next comes on the first frame past
            // 10.5 s with this section open.
            _profileJson = nlohmann::json::parse(Zelv::Backend::ToJson(profile), nullptr, false);
            _profileJsonAt = engine::Time::realtimeSinceStartup;
        }
        JsonTree("record", _profileJson);
    }

    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::CollapsingHeader("Progress: values copied at opening")) {
        Row("UserID", UserID);
        Row("SessionIndex", fmt::format("{}", SessionIndex));
        Row("ADCounter", fmt::format("{}", ADCounter));
        Row("TtlStars", fmt::format("{}", TtlStars));
        Row("PlayerName", PlayerName);
        Row("ActiveCompanyMissionID", ActiveCompanyMissionID);
        Row("ServerGMTTime", DateText(ServerGMTTime));
        Row("DeltaTime", fmt::format("{} s", DeltaTime));
        Row("HasFirstMissionOnly", HasFirstMissionOnly ? "true" : "false");
        Construction("Garage_1", Garage_1);
        Construction("ActiveRoverConstruction", ActiveRoverConstruction);
    }

    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::CollapsingHeader("Progress: shared, live")) {
        Row("CollectedStars", CollectedStars ? fmt::format("{}", CollectedStars->Value()) : std::string("(none)"));
        Row("CurrentMission", CurrentMission ? CurrentMission->ID + "  " + MissionText(*CurrentMission) : std::string("(none)"));
        const auto& missions = CompanyMissions.Value();
        if (ImGui::TreeNode("CompanyMissions", "CompanyMissions (%zu)", missions.size())) {
            for (const auto& [id, m] : missions) Row(id.c_str(), m ? MissionText(*m) : std::string("(none)"));
            ImGui::TreePop();
        }
        Row("AvailablePilotSkins", Join(AvailablePilotSkins.Value()));
        if (ImGui::TreeNode("PilotSkin", "PilotSkin (%zu)", PilotSkin.Value().size())) {
            for (const auto& [slot, skin] : PilotSkin.Value()) Row(engine::EnumToString(slot).c_str(), skin);
            ImGui::TreePop();
        }
        Row("TutorialSteps", Join(TutorialSteps.Value()));
        Row("OpenedHints", Join(OpenedHints.Value()));
        Row("ViewedHints", Join(ViewedHints.Value()));
        Row("SeemedParts", Join(SeemedParts.Value()));
        Row("OpenedUpdateRewards", Join(OpenedUpdateRewards.Value()));
        Row("AllInApps", Join(AllInApps.Value()));
        DateMapRows("AvailablePartPacks", AvailablePartPacks.Value());
        Row("OpenedStarsRewards", Join(OpenedStarsRewards.Value()));
        Row("OpenedStarsPremRewards", Join(OpenedStarsPremRewards.Value()));
        DateMapRows("ShownOffers", ShownOffers.Value());
        Row("HintsNotifier", notifier(HintsNotifier));
        Row("StarRoadNotifier", notifier(StarRoadNotifier));
        Row("GlobalMissionsNotifier", notifier(GlobalMissionsNotifier));
        Row("GlobalPartsNotifier", notifier(GlobalPartsNotifier));
        Row("GlobalShopNotifier", notifier(GlobalShopNotifier));
        // NotifierMap calls NotifierText directly, without the check in the lambda above, so the
        // maps are left out altogether when the progress is stale.
        if (current) {
            NotifierMap("BiomNotifiers", BiomNotifiers);
            NotifierMap("MissionsNotifiers", MissionsNotifiers);
            NotifierMap("PartCategoriesNotifiers", PartCategoriesNotifiers);
            NotifierMap("PartsNotifiers", PartsNotifiers);
            NotifierMap("OffersNotifiers", OffersNotifiers);
            NotifierMap("DailyDealsNotifiers", DailyDealsNotifiers);
        }
    }

    // Load fills none of these. Unlike the sections above, this one starts closed.
    if (ImGui::CollapsingHeader("Not mirrored")) {
        Row("RoverParts", fmt::format("empty ({})", RoverParts.size()));
        Row("PartCards", fmt::format("empty ({})", PartCards.size()));
        Row("OpenedPackHistory", fmt::format("empty ({})", OpenedPackHistory.size()));
        Row("HasStarPass", HasStarPass ? "set" : "(none)");
        Row("AgendasManager", AgendasManager ? "set" : "(none)");
    }
    ImGui::End();
}

}  // namespace Brantle
