// The saved construction: hundredths both ways, names without "(Clone)", the round trip through the
// profile and a restart, an unusable saved construction, and the garage scenario in two processes.
#include "GarageWorld.h"

#include "core/toolkit/FloatRounding.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/services/Preferences.h"
#include "data/profile/JsonMap.h"
#include "data/profile/UserProfile.h"
#include "rover/construction/RoverDataModelElement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace garage_test {
namespace {

using Zelv::Backend::SubclassPosition;
using Zelv::Backend::SubclassRoverModelElement;
using Zelv::Data::DataItem::RoverDataModelElement;

// Builds a record with every field set except flip, which stays unset and so reads as not
// mirrored. x and y are already in hundredths. Tests that need an incomplete record reset the
// field afterwards.
SubclassRoverModelElement Record(const char* id, const char* name, int x, int y, int rotation = 0) {
    SubclassRoverModelElement r;
    r.ID = id;
    r.name = name;
    r.position = SubclassPosition{x, y};
    r.rotation = rotation;
    return r;
}

// 0.125 and 0.375 are exact in binary, so they give true ties at 12.5 and 37.5, which go to 12 and
// 38. Loading divides the whole number again, so 0.125 comes back as 0.12.
TEST(SavedRecord, PositionsAreHundredthsTiesToEvenAndNamesLoseClone) {
    struct Case {
        float local;
        int saved;
        float loaded;
    } cases[] = {{0.125f, 12, 0.12f}, {0.375f, 38, 0.38f}, {-0.125f, -12, -0.12f}, {-2.5f, -250, -2.5f}, {3.999f, 400, 4.f}};
    for (const Case& c : cases) {
        RoverDataModelElement r;
        r.ElementID = "part_terra_frame_wood";
        r.ElementName = "part_terra_frame_wood_3";
        // y takes the negated value to show that rounding is symmetric about zero. The depth of
        // 0.7 has no place in the record and must come back as 0.
        r.Position = {c.local, -c.local, 0.7f};
        r.Rotation = 90;
        const SubclassRoverModelElement s = r.ToSubclassRME();
        EXPECT_EQ(s.position->x, c.saved) << c.local;
        EXPECT_EQ(s.position->y, -c.saved) << c.local;
        const RoverDataModelElement back = RoverDataModelElement::FromSubclass(s);
        EXPECT_FLOAT_EQ(back.Position.x, c.loaded);
        EXPECT_FLOAT_EQ(back.Position.y, -c.loaded);
        EXPECT_EQ(back.Position.z, 0.f);
        EXPECT_EQ(back.Rotation, 90);
    }
    // The suffix is removed wherever it stands in the name, not just at the end.
    EXPECT_EQ(RoverDataModelElement::FromSubclass(Record("a", "wheel(Clone)_2(Clone)", 0, 0)).ElementName, "wheel_2");
}

TEST(SavedRecord, OnlyAMirroredPartCarriesFlipAndARecordWithoutItIsNotMirrored) {
    namespace jm = Zelv::Backend::json_map;
    // An older record, as saves and replays hold them: read as not mirrored, written back unchanged.
    const std::string old = R"({"ID":"part_terra_exhaust","name":"part_terra_exhaust_0","position":{"x":50,"y":-100},"rotation":90})";
    const auto plain = jm::FromJson<SubclassRoverModelElement>(old);
    EXPECT_FALSE(plain.flip.has_value());
    EXPECT_FALSE(RoverDataModelElement::FromSubclass(plain).Flip);
    // The comparison is on the exact text, so writing "flip":false for an unmirrored part would
    // already fail here.
    EXPECT_EQ(jm::ToJson(RoverDataModelElement::FromSubclass(plain).ToSubclassRME()), old);
    // A mirrored one: flip both ways.
    RoverDataModelElement mirrored = RoverDataModelElement::FromSubclass(plain);
    mirrored.Flip = true;
    const std::string text = jm::ToJson(mirrored.ToSubclassRME());
    EXPECT_EQ(text, R"({"ID":"part_terra_exhaust","name":"part_terra_exhaust_0","position":{"x":50,"y":-100},"rotation":90,"flip":true})");
    const RoverDataModelElement back = RoverDataModelElement::FromSubclass(jm::FromJson<SubclassRoverModelElement>(text));
    EXPECT_TRUE(back.Flip);
    EXPECT_EQ(back.Rotation, 90);
    // An explicit false and a null must both give the same answer as a missing key.
    EXPECT_FALSE(jm::FromJson<SubclassRoverModelElement>(R"({"ID":"a","flip":false})").Mirrored());
    EXPECT_FALSE(jm::FromJson<SubclassRoverModelElement>(R"({"ID":"a","flip":null})").Mirrored());
}

class Saved : public GarageTest {
protected:
    // Asks for the current progress instance on each call, because Restart replaces it.
    std::vector<SubclassRoverModelElement> Saved_() const { return Zelv::Data::UserProgress::Instance()->ActiveRoverConstruction(); }
    // The rover list of the default profile, read afresh from the text resource, so changes to the
    // running profile don't reach it.
    static std::vector<SubclassRoverModelElement> Starter() {
        return Zelv::Backend::ProfileFromJson(*engine::content::LoadTextResource("Config/profile")).garage_1.value();
    }
    // Saves and starts the game again on the same preferences file within one process. The save
    // must come before StopGame, which drops the progress and closes the preferences. The grid
    // object stays the same, but tests look its parts up again by name afterwards.
    void Restart() {
        grid->ExitWithSave();
        Frames(1);
        StopGame();
        StartGame(dir / "prefs.db", data, store, random);
    }
};

TEST_F(Saved, AMovedPartIsSavedInHundredthsAndComesBackAfterARestart) {
    grid->ShowConstructor();
    Frames(3);
    RoverModelElement* battery = Find("part_terra_battery_small_0");
    grid->StartDnD(battery);
    grid->SetPositionTemporaryElement(Screen(-1.4f, 2.2f));
    grid->PutInZone();
    Frames(2);
    // Setting the transform directly bypasses the snapping done by the drop, so the save meets a
    // position that is not on a cell.
    battery->GetTransform()->SetLocalPosition({-1.505f, 2.f, 0});  // off the cells: kept as the nearest hundredth
    Restart();
    auto saved = Saved_();
    ASSERT_EQ(saved.size(), 6u);
    auto expected = Starter();
    expected[3].position = SubclassPosition{-150, 200};  // -1.505 * 100 in single precision is -150.49..
    // The whole list is compared, so the other five records and the order must be unchanged too.
    // The moved battery keeps index 3.
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(Zelv::Backend::LocalService::ProfileService().garage_1.value(), expected);

    grid->ShowConstructor();
    Frames(3);
    RoverModelElement* back = Find("part_terra_battery_small_0");
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetTransform()->LocalPosition().x, -1.5f);
    EXPECT_FLOAT_EQ(back->GetTransform()->LocalPosition().y, 2.f);
    // The hand-over list for the builder carries the joins made after the load.
    auto model = C::BasicUserProfile().RoverDataModel.Value();
    ASSERT_EQ(model->size(), 6u);
    // The model is read again after this second save, since the neighbour names are checked on the
    // list the save hands over.
    grid->ExitWithSave();
    model = C::BasicUserProfile().RoverDataModel.Value();
    auto cockpit = std::find_if(model->begin(), model->end(), [](auto& r) { return r.ElementID == "part_terra_cockpit_starter"; });
    ASSERT_NE(cockpit, model->end());
    EXPECT_EQ(cockpit->NearElementsNames().size(), 3u);  // the frames and the battery at its new place
}

TEST_F(Saved, MirroredPartsComeBackMirroredAfterARestart) {
    grid->ShowConstructor();
    Frames(3);
    // The cockpit mirrored as it stands; the battery as mirroring leaves a part turned a quarter
    // (along its own y axis).
    RoverModelElement* cockpit = Find("part_terra_cockpit_starter_0");
    RoverModelElement* battery = Find("part_terra_battery_small_0");
    ASSERT_TRUE(cockpit && battery);
    grid->FlipRME(cockpit);
    // Runs 14 frames (0.2 * 60 + 2) before the scale is read, so that the mirroring has time to
    // finish.
    Seconds(0.2);
    ASSERT_LT(cockpit->GetTransform()->LocalScale().x, 0.f);
    battery->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, 90));
    // With the quarter turn, a negative y scale mirrors the part left to right on the grid: its
    // point (0.3, 0.1) becomes (0.3, -0.1), then turns to (0.1, 0.3), where the unmirrored part
    // would have it at (-0.1, 0.3).
    battery->GetTransform()->SetLocalScale({1, -1, 1});
    // Where each part's own frame puts two points of it, before and after.
    auto placed = [](RoverModelElement* p) {
        // Points are compared instead of scale and rotation because the same picture can be
        // reached in two ways: scale (1, -1) equals scale (-1, 1) with a half turn. The record
        // holds only a rotation and a flip, not the mirrored axis.
        return std::pair{p->GetTransform()->TransformPoint({0.3f, 0.1f, 0}), p->GetTransform()->TransformPoint({-0.1f, 0.4f, 0})};
    };
    const auto cockpitBefore = placed(cockpit), batteryBefore = placed(battery);
    Restart();
    // Counts the flags in the saved list, so a part mirrored by mistake fails as well as one that
    // lost its flag.
    int mirrored = 0;
    for (const auto& r : Saved_()) mirrored += r.Mirrored();
    EXPECT_EQ(mirrored, 2);
    grid->ShowConstructor();
    Frames(3);
    for (const auto& [name, before] : {std::pair{"part_terra_cockpit_starter_0", cockpitBefore}, std::pair{"part_terra_battery_small_0", batteryBefore}}) {
        SCOPED_TRACE(name);
        RoverModelElement* back = Find(name);
        ASSERT_NE(back, nullptr);
        const auto after = placed(back);
        // The tolerance is a tenth of the hundredth in which positions are saved, so a shift of
        // one saved step would show.
        EXPECT_NEAR(after.first.x, before.first.x, 1e-3);
        EXPECT_NEAR(after.first.y, before.first.y, 1e-3);
        EXPECT_NEAR(after.second.x, before.second.x, 1e-3);
        EXPECT_NEAR(after.second.y, before.second.y, 1e-3);
    }
    // The builder is handed the mirroring.
    grid->ExitWithSave();
    // Checks both directions: the two mirrored parts must carry the flag and the others must not.
    for (const auto& r : *C::BasicUserProfile().RoverDataModel.Value())
        EXPECT_EQ(r.Flip, r.ElementName == "part_terra_cockpit_starter_0" || r.ElementName == "part_terra_battery_small_0") << r.ElementName;
}

// Each case spoils the list in one way, and its text is the reason expected in the log. All the
// cases use the name c_0, which is later searched for in the copy kept aside.
TEST_F(Saved, AnUnusableSavedConstructionIsKeptAsideAndTheStarterRoverOffered) {
    struct Case {
        const char* what;
        std::vector<SubclassRoverModelElement> saved;
    };
    auto noPosition = Record("part_terra_cockpit_starter", "c_0", 0, 100);
    noPosition.position.reset();
    auto noId = Record("part_terra_cockpit_starter", "c_0", 0, 100);
    noId.ID.reset();
    std::vector<Case> cases = {
        {"has no position", {noPosition}},
        {"has no part id", {noId}},
        {"repeats the name", {Record("part_terra_cockpit_starter", "c_0", 0, 100), Record("part_terra_frame_wood", "c_0", 50, 0)}},
        {"has no cockpit", {Record("part_terra_frame_wood", "c_0", 50, 0)}},
    };
    for (const Case& c : cases) {
        auto* progress = Zelv::Data::UserProgress::Instance();
        progress->SaveCompanyRoverConstruction(c.saved);
        // A new capture for each case, opened before the load, so that messages from an earlier
        // case cannot satisfy the checks.
        engine::LogCapture log;
        grid->ShowConstructor();
        Frames(3);
        EXPECT_TRUE(log.ContainsSubstring(c.what)) << c.what;
        EXPECT_TRUE(log.ContainsSubstring("the starter rover was placed")) << c.what;
        EXPECT_EQ(grid->Parts().size(), 6u) << c.what;
        EXPECT_EQ(Saved_(), c.saved) << c.what;  // nothing overwritten before the player saves
        const std::string key = RoverConstructor::LastKeptAsideKey();
        // rfind with position 0 can match only at the start, so this tests that the key begins
        // with the prefix.
        EXPECT_EQ(key.rfind(RoverConstructor::KEPT_ASIDE_PREFIX, 0), 0u) << c.what;
        ASSERT_TRUE(engine::Preferences::HasKey(key)) << c.what;
        EXPECT_NE(engine::Preferences::GetString(key).find("c_0"), std::string::npos) << c.what;
        EXPECT_TRUE(log.ContainsSubstring(key)) << c.what;
        grid->ExitWithSave();
        Frames(1);
        // Leaving with a save is what replaces the unusable list with the starter rover; until
        // then the profile still held the original.
        EXPECT_EQ(Saved_(), Starter()) << c.what;
    }
}

// An empty list counts as nothing saved, not as unusable, so no line at all may be logged.
TEST_F(Saved, WithNoSavedConstructionTheStarterRoverIsPlacedWithoutComplaint) {
    Zelv::Data::UserProgress::Instance()->SaveCompanyRoverConstruction({});
    engine::LogCapture log;
    grid->ShowConstructor();
    Frames(3);
    EXPECT_EQ(grid->Parts().size(), 6u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Saved, APartWithoutTemplateOrCatalogueEntryIsSkipped) {
    auto saved = Starter();
    // The seventh record is complete but names an unknown part. Unlike the unusable lists above,
    // this costs only that record, and the other six still load.
    saved.push_back(Record("part_not_in_the_catalogue", "x_0", 300, 0));
    Zelv::Data::UserProgress::Instance()->SaveCompanyRoverConstruction(saved);
    grid->ShowConstructor();
    Frames(3);
    EXPECT_EQ(grid->Parts().size(), 6u);
}

// Two processes: the first loads the starter rover from the default profile, moves a part and
// saves; the second loads the saved game and compares what it finds with what the first reported.
TEST(GarageScenario, AMovedPartSurvivesANewProcess) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("garage-scenario-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string bin = ROVER_SCENARIO_BIN;
    const std::string data = " --data-dir " + dir.string();
    // Both runs share the data directory, which is the only thing passed from one to the other. A
    // failed save ends the test here, so the check never runs without its input.
    ASSERT_EQ(std::system((bin + " save" + data + " > " + (dir / "save.log").string() + " 2>&1").c_str()), 0);
    ASSERT_EQ(std::system((bin + " check" + data + " > " + (dir / "check.log").string() + " 2>&1").c_str()), 0)
        << std::ifstream(dir / "check.log").rdbuf();
    std::ifstream expected(dir / "expected.json");
    ASSERT_TRUE(expected.good());
    // Reached only when all the assertions above held, so a failed run leaves its logs and data in
    // place to be read.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace garage_test
