// The garage grid over the shipped part templates: snapping while dragging, overlaps and push-out,
// joins and reachability from the cockpit, the centre of mass, whether the rover may race, turning
// parts into place, mirroring and the workshop effects.
#include "GarageWorld.h"

#include "core/flow/FlowServices.h"
#include "data/profile/UserProgress.h"
#include "rover/construction/GarageFlow.h"
#include "engine/content/TextResources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace garage_test {
namespace {

using engine::Vector2;
using engine::Vector3;
using Status = RoverConstructor::PlayAvailableStatus;

// Adds the starting scenes and two readers to the garage fixture. Tests begin with ShowStarter or
// Empty, move parts by pointer positions in grid units, and let frames or seconds pass where the
// grid works over time.
class Grid : public GarageTest {
protected:
    // The starter rover of the default profile, with all its joins made.
    void ShowStarter() {
        // The joins are not made at once but over the next frames, so three are run and the
        // pending flag is checked. A failed ASSERT here leaves only this helper; the calling test
        // goes on.
        grid->ShowConstructor();
        Frames(3);
        ASSERT_FALSE(grid->IsConnectionPending());
    }
    void Empty() {
        grid->ShowConstructor();
        Frames(3);
        // The grid has to be shown before it can be emptied, and one more frame lets the removal
        // of the starter's parts finish.
        grid->SceneClear();
        Frames(1);
    }
    static Vector2 Local(RoverModelElement* p) { return Vector2(p->GetTransform()->LocalPosition()); }
    // Counts the part's own circles that are bound, not its neighbours; a neighbour met at two
    // circles would count twice.
    static int Bound(RoverModelElement* p) {
        int n = 0;
        for (auto& [c, node] : p->NearElements()) n += node.IsBound();
        return n;
    }
};

TEST_F(Grid, ADraggedPartSnapsToCellsByItsSizeInsideTheGridAndFollowsFreelyOutside) {
    Empty();
    struct Case {
        const char* id;
        int rotation;
        Vector2 pointer;  // grid-local point under the finger
        Vector2 lands;
    } cases[] = {
        {"part_terra_frame_wood", 0, {2.3f, 0.2f}, {2.5f, 0.f}},
        {"part_terra_wheel_basic", 0, {2.4f, 0.3f}, {2.f, 0.5f}},
        {"part_terra_wheel_basic", 0, {3.6f, -1.2f}, {4.f, -1.5f}},
        {"part_terra_turbo", 0, {-2.4f, 2.4f}, {-2.f, 2.f}},
        {"part_terra_turbo", 90, {-2.4f, 2.4f}, {-2.5f, 2.5f}},  // a quarter turn snaps by the swapped size
        {"part_terra_damper", 0, {1.2f, -2.2f}, {1.5f, -2.5f}},
        {"part_terra_frame_wood", 0, {8.3f, 1.27f}, {8.3f, 1.27f}},  // beyond the grid: unsnapped
    };
    // The snap depends on whether each side is odd or even. An odd width centres on half x and an
    // even one on whole x; for the height it is the other way round. The turbo is 2 by 1, so
    // (-2.4, 2.4) lands on (-2, 2). Turned by 90 it is 1 by 2 and lands on (-2.5, 2.5).
    for (const Case& c : cases) {
        RoverModelElement* part = grid->StartDnDFromCatalogue(c.id);
        ASSERT_NE(part, nullptr);
        // Written straight to the transform, so no turning animation gets in the way of the drag.
        part->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, static_cast<float>(c.rotation)));
        grid->SetPositionTemporaryElement(Screen(c.pointer.x, c.pointer.y));
        EXPECT_NEAR(Local(part).x, c.lands.x, 1e-4) << c.id << " " << c.rotation;
        EXPECT_NEAR(Local(part).y, c.lands.y, 1e-4) << c.id << " " << c.rotation;
        grid->PutOutZone();
        // Long enough for the part to fly home and be removed before the next case starts its
        // drag.
        Seconds(0.6);
    }
}

TEST_F(Grid, StarterRoverLoadsJoinedToItsCockpitWithItsSavedNames) {
    ShowStarter();
    auto parts = grid->Parts();
    ASSERT_EQ(parts.size(), 6u);
    for (RoverModelElement* p : parts) EXPECT_FALSE(p->Disconnected()) << p->Name();
    ASSERT_NE(Find("part_terra_cockpit_starter_0"), nullptr);
    EXPECT_EQ(Bound(Find("part_terra_cockpit_starter_0")), 3);  // two frames and the battery
    EXPECT_EQ(grid->CountOfElementAsObservable().GetOr("part_terra_wheel_basic", 0), 2);
    // Mass-weighted over the six parts (frames 6, cockpit 20, battery 8, wheels 10).
    EXPECT_NEAR(grid->CenterOfMass().Value().x, -0.2f, 1e-4);
    // The total is 2*6 + 20 + 8 + 2*10 = 60. In y the cockpit adds 20*1.5 = 30, the wheels take
    // away 10 and the battery adds 8, which gives 28 / 60. In x the battery's -12 gives -0.2.
    EXPECT_NEAR(grid->CenterOfMass().Value().y, 28.f / 60.f, 1e-4);
}

TEST_F(Grid, APartWeighsWhatItsRaceTemplatesBodyWeighsWhereThatCanBeRead) {
    ShowStarter();
    RoverModelElement* battery = Find("part_terra_battery_small_0");
    RoverModelElement* cockpit = Find("part_terra_cockpit_starter_0");
    EXPECT_FLOAT_EQ(battery->Mass(), 8.f);  // no race templates to read: the catalogue's
    // Installed after the battery's mass has been read once, so the checks below also show that
    // the first answer was not kept. Returning nothing falls back to the catalogue's mass.
    Zelv::Data::DataItem::RaceTemplateMassSource() = [](const std::string& address) -> std::optional<float> {
        if (address.find("battery") != std::string::npos) return 16.f;
        return std::nullopt;
    };
    EXPECT_FLOAT_EQ(battery->Mass(), 16.f);
    EXPECT_FLOAT_EQ(cockpit->Mass(), 20.f);  // its template unreadable
    // The source is shared by all parts, so it is emptied again once the test is done with it.
    Zelv::Data::DataItem::RaceTemplateMassSource() = {};
}

TEST_F(Grid, APartCutOffFromTheCockpitStaysButLeavesTheCentreOfMass) {
    ShowStarter();
    RoverModelElement* battery = Find("part_terra_battery_small_0");
    grid->StartDnD(battery);
    // Free cells far from the rover: the drop is accepted, but no circle meets another.
    grid->SetPositionTemporaryElement(Screen(-4.5f, 3.f));
    grid->PutInZone();
    Frames(2);
    EXPECT_TRUE(battery->Disconnected());
    EXPECT_EQ(grid->Parts().size(), 6u);
    // The count covers parts lying on the grid, joined or not; only the centre of mass leaves the
    // battery out.
    EXPECT_EQ(grid->CountOfElementAsObservable().GetOr("part_terra_battery_small", 0), 1);
    // The five parts left: mass 52.
    EXPECT_NEAR(grid->CenterOfMass().Value().x, 0.f, 1e-4);
    // Without the battery's 8, the cockpit's 30 and the wheels' -10 remain over a mass of 52.
    EXPECT_NEAR(grid->CenterOfMass().Value().y, (30.f - 10.f) / 52.f, 1e-4);
    EXPECT_EQ(battery->ModelSprites[0]->SharedMaterial()->Name(), "RoverDisconnectedPart");
}

TEST_F(Grid, CirclesJoinOnlyWhenCloserThanTheirRadii) {
    auto circle = [](float x, float r) {
        auto* o = engine::GameObject::Create("c");
        o->GetTransform()->SetPosition({x, 0, 0});
        auto* c = o->AddComponent<C::ConnectionCircle>();
        c->Radius = r;
        return c;
    };
    // Both radii are 0.25, so the limit is their sum, 0.5. The comparison is strict: at exactly
    // 0.5 the circles only touch and do not join, while at 0.49 they do.
    struct Case {
        float distance;
        bool near;
    } cases[] = {{0.5f, false}, {0.49f, true}, {0.f, true}, {0.75f, false}};
    for (const Case& c : cases) {
        auto* a = circle(0, 0.25f);
        auto* b = circle(c.distance, 0.25f);
        EXPECT_EQ(RoverConstructor::TwoConnectionIsNear(*a, *b), c.near) << c.distance;
    }
}

TEST_F(Grid, PartsJoinWhereCirclesMeetAndOnlyWhenBothMayConnect) {
    Empty();
    // Frames are one cell wide and centre on half x. With the pointer at 0.5 the second lies right
    // beside the first; with the pointer at 1 it snaps one cell further and the circles no longer
    // meet. The last case has the right place but a part that may not connect.
    struct Case {
        float secondX;
        bool connectable;
        bool joined;
    } cases[] = {{0.5f, true, true}, {1.f, true, false}, {0.5f, false, false}};
    for (const Case& c : cases) {
        grid->SceneClear();
        Frames(1);
        RoverModelElement* a = Place("part_terra_frame_wood", -0.5f, 0);
        RoverModelElement* b = grid->StartDnDFromCatalogue("part_terra_frame_wood");
        // Has to be set before the drop, because the joins are made while the part is put in.
        b->IsConnectable = c.connectable;
        grid->SetPositionTemporaryElement(Screen(c.secondX, 0));
        grid->PutInZone();
        EXPECT_EQ(RoverConstructor::CanTwoObjectsConnected(*a, *b), c.joined) << c.secondX << " " << c.connectable;
        EXPECT_EQ(Bound(a), c.joined ? 1 : 0);
        EXPECT_EQ(Bound(b), c.joined ? 1 : 0);
        if (c.joined) {
            // Starts on the first circle so that the pointer is valid, then moves to the bound
            // one; the count above has shown that there is exactly one.
            auto* node = &a->NearElements()[0].second;
            for (auto& [circle, n] : a->NearElements())
                if (n.IsBound()) node = &n;
            EXPECT_EQ(node->NearElement.Get(), b);
            // The circles meet at x 0 and a's centre is at -0.5, so the joint is 0.5 to the right
            // of that centre.
            EXPECT_NEAR(node->JoinPoint.x, 0.5f, 1e-5);  // b's circle, in a's space, from a's centre
        }
    }
}

// A join is kept as two records, one on each part's circle. The search from the cockpit follows it
// only when both name each other, so code that binds or unbinds must treat the two sides together.
TEST_F(Grid, AOneSidedBindingDoesNotReachTheCockpit) {
    Empty();
    RoverModelElement* cockpit = Place("part_terra_cockpit_starter", 0, 1.5f);
    // Too far from the cockpit for a real join, so the only bindings in this test are those made
    // by hand.
    RoverModelElement* frame = Place("part_terra_frame_wood", 4.5f, -2);
    grid->UpdateConnectedElements();
    ASSERT_TRUE(frame->Disconnected());
    // Taken by reference, so the binding below changes the part itself and not a copy.
    auto& [circle, node] = frame->NearElements()[0];
    node.Bind(cockpit, cockpit->NearElements()[0].first, {});  // frame names the cockpit, not back
    grid->UpdateConnectedElements();
    EXPECT_TRUE(frame->Disconnected());
    auto& [cc, cn] = cockpit->NearElements()[0];
    cn.Bind(frame, circle, {});  // now both ways
    grid->UpdateConnectedElements();
    EXPECT_FALSE(frame->Disconnected());
}

TEST_F(Grid, WhetherTheRoverMayRaceAndWhyNot) {
    ShowStarter();
    auto* progress = Zelv::Data::UserProgress::Instance();
    ASSERT_EQ(progress->ActiveCompanyMissionID.Value(), "l1_m1");  // asks for the crate
    EXPECT_EQ(grid->IsRaceAvailable(), Status::MissingPackage);
    Place("pp_terra_crate", 4.5f, 0);
    EXPECT_EQ(grid->IsRaceAvailable(), Status::Available);
    Place("pp_terra_crate", 4.5f, 2);  // a cut-off part does not block the race
    EXPECT_EQ(grid->IsRaceAvailable(), Status::Available);

    RoverModelElement* battery = Find("part_terra_battery_small_0");
    grid->StartDnD(battery);
    grid->PutOutZone();
    // The battery is still in the air. The running flight is reported before the missing battery,
    // which shows only once the flight is over.
    EXPECT_EQ(grid->IsRaceAvailable(), Status::IsOutAnimation);
    Seconds(0.6);
    EXPECT_EQ(grid->IsRaceAvailable(), Status::MissingBattery);
    // The cockpit's owned extra brings capacity: it stands in for a battery.
    progress->GetRoverPartProgressByID("part_terra_cockpit_starter")->UnlockExtra();
    EXPECT_EQ(grid->IsRaceAvailable(), Status::Available);

    // A turn in progress answers first.
    RoverModelElement* turbo = Place("part_terra_turbo", -4, -2);
    grid->RotateRME(turbo);
    EXPECT_EQ(grid->IsRaceAvailable(), Status::IsRotated);
    // Enough for the single quarter turn; nothing lies near the turbo that would make it turn
    // further.
    Seconds(0.4);
    EXPECT_EQ(grid->IsRaceAvailable(), Status::Available);
}

TEST_F(Grid, ADropOverSeveralPartsPushesThemAllOutAndOnlyTheLastOneFlies) {
    Empty();
    RoverModelElement* a = Place("part_terra_frame_wood", 2.5f, -2);
    RoverModelElement* b = Place("part_terra_frame_wood", 3.5f, -2);
    Seconds(0.1);
    // Placing the two frames made sounds of its own; only those of the drop are compared below.
    C::StandInAudio().played.clear();
    RoverModelElement* box = grid->StartDnDFromCatalogue("part_terra_cargo_box");
    grid->SetPositionTemporaryElement(Screen(3.f, -1.6f));
    // An even height centres on half y. At -1.5 the box covers the rows at -1 and -2, and so lies
    // over both frames.
    ASSERT_NEAR(Local(box).y, -1.5f, 1e-5);
    grid->PutInZone();
    auto parts = grid->Parts();
    EXPECT_EQ(parts, std::vector<RoverModelElement*>{box});
    // Only one flight home is kept at a time. Pushing out the second frame completes the first
    // one's flight at once, so its landing sound comes before the sound of the box being put in.
    EXPECT_EQ(C::StandInAudio().played,
              (std::vector<C::AudioClipsEnum>{C::AudioClipsEnum::PartToHomePositionFinish, C::AudioClipsEnum::PutPart}));
    EXPECT_TRUE(a->GetGameObject()->IsDestroying());  // its flight was finished at once
    EXPECT_FALSE(b->GetGameObject()->IsDestroying());
    Seconds(0.6);
    EXPECT_EQ(C::StandInAudio().played.back(), C::AudioClipsEnum::PartToHomePositionFinish);
    // The default of -1 tells two cases apart: the entry is still there with the value 0 and has
    // not been removed from the counts.
    EXPECT_EQ(grid->CountOfElementAsObservable().GetOr("part_terra_frame_wood", -1), 0);
}

TEST_F(Grid, APartDroppedOnTheCockpitIsRejectedAndFliesHome) {
    ShowStarter();
    int putIn = 0, putOut = 0;
    grid->OnPutInPart.Add([&] { ++putIn; });
    grid->OnPutOutPart.Add([&] { ++putOut; });
    C::StandInAudio().played.clear();
    RoverModelElement* frame = grid->StartDnDFromCatalogue("part_terra_frame_wood");
    // The frame would snap to the cell at (0.5, 1), which belongs to the cockpit centred on (0,
    // 1.5).
    grid->SetPositionTemporaryElement(Screen(0.4f, 1.1f));
    grid->PutInZone();
    // A rejected drop raises only the put-out event, so listeners never see the frame as placed.
    EXPECT_EQ(putIn, 0);
    EXPECT_EQ(putOut, 1);
    EXPECT_EQ(Bound(frame), 0);
    EXPECT_EQ(C::StandInAudio().played, std::vector<C::AudioClipsEnum>{C::AudioClipsEnum::PartOutOfZone});
    Seconds(0.6);
    EXPECT_EQ(grid->Parts().size(), 6u);
    EXPECT_NE(Find("part_terra_cockpit_starter_0"), nullptr);
}

TEST_F(Grid, TheOnlyCockpitComesBackToItsDragStartAndJoinsAgain) {
    ShowStarter();
    RoverModelElement* cockpit = Find("part_terra_cockpit_starter_0");
    grid->StartDnD(cockpit);
    // The joins are released as soon as the drag starts, not when the part is dropped, so the
    // cockpit has to be joined anew on its return.
    EXPECT_EQ(Bound(cockpit), 0);
    grid->SetPositionTemporaryElement(Screen(9.f, 5.f));
    grid->PutOutZone();
    // Shorter than a flight home takes: the cockpit is set back directly, and so no out animation
    // is active at the end.
    Seconds(0.1);
    EXPECT_NEAR(Local(cockpit).x, 0.f, 1e-5);
    EXPECT_NEAR(Local(cockpit).y, 1.5f, 1e-5);
    EXPECT_EQ(Bound(cockpit), 3);
    EXPECT_FALSE(grid->IsOutAnimationActive());
}

TEST_F(Grid, ASecondCockpitReplacesTheFirstOnFreeCellsOrOverItButNotOverOtherParts) {
    // The first drop is on free cells and the second over the old cockpit, and both replace it.
    // The third lies over other parts of the rover, where the new cockpit is turned away and the
    // old one stays.
    struct Case {
        Vector2 at;
        bool replaced;
    } cases[] = {{{4.f, 2.5f}, true}, {{0.2f, 1.4f}, true}, {{2.f, -0.5f}, false}};
    for (const Case& c : cases) {
        ShowStarter();
        RoverModelElement* ice = grid->StartDnDFromCatalogue("part_ice_cockpit");
        grid->SetPositionTemporaryElement(Screen(c.at.x, c.at.y));
        grid->PutInZone();
        Seconds(0.6);
        const bool oldThere = Find("part_terra_cockpit_starter_0") != nullptr;
        const auto parts = grid->Parts();
        // Only addresses are compared. A rejected cockpit has flown home and may be destroyed by
        // now, so the pointer must not be followed.
        const bool newThere = std::count(parts.begin(), parts.end(), ice) > 0;
        EXPECT_EQ(oldThere, !c.replaced) << c.at.x << "," << c.at.y;
        EXPECT_EQ(newThere, c.replaced) << c.at.x << "," << c.at.y;
        // Leaving saves the rover as this case changed it, so the starter from the shipped profile
        // is written back for the next case.
        grid->ExitWithSave();
        Frames(1);
        Zelv::Data::UserProgress::Instance()->SaveCompanyRoverConstruction(
            Zelv::Backend::ProfileFromJson(*engine::content::LoadTextResource("Config/profile")).garage_1.value());
    }
}

TEST_F(Grid, DeletingTheConstructionKeepsOnlyTheCockpit) {
    ShowStarter();
    grid->DeleteRoverConstruction();
    Frames(1);
    ASSERT_EQ(grid->Parts().size(), 1u);
    EXPECT_EQ(grid->Parts()[0]->Name(), "part_terra_cockpit_starter_0");
    // The removed neighbours must leave no bindings behind on the cockpit.
    EXPECT_EQ(Bound(grid->Parts()[0]), 0);
}

TEST_F(Grid, ADroppedPartTurnsPastOccupiedTurnsUntilItJoinsAndEachTurnIsAnimated) {
    Empty();
    Place("part_terra_frame_wood", 0.5f, 0);
    int turned = 0;
    grid->OnPartRotateComplete.Add([&] { ++turned; });
    // The turbo's one mount is on top of its front cell. Above the frame, a quarter turn overlaps
    // the frame and a half turn brings the mount onto the frame's top.
    RoverModelElement* turbo = Place("part_terra_turbo", 1, 1);
    EXPECT_TRUE(grid->IsRotateActive());
    // RotateAngle already holds the target of the running turn, while the transform checked below
    // is still at its old angle.
    EXPECT_EQ(turbo->RotateAngle(), 90);
    EXPECT_EQ(Bound(turbo), 0);
    const float z = engine::math::Repeat360(turbo->GetTransform()->EulerAngles().z);
    // An angle just below 360 is as good as one just above 0, so the shorter way round is
    // compared.
    EXPECT_NEAR(std::min(z, 360 - z), 0.f, 1e-3);  // the turn is still to come
    EXPECT_EQ(turbo->CurrentSortingOrder(), 10);    // drawn above the others while turning
    Seconds(0.6);
    EXPECT_FALSE(grid->IsRotateActive());
    // The part made two quarter turns, 0 to 90 and 90 to 180, but completion is reported once,
    // when it comes to rest.
    EXPECT_EQ(turned, 1);
    EXPECT_EQ(turbo->RotateAngle(), 180);
    EXPECT_EQ(Bound(turbo), 1);
    EXPECT_NEAR(engine::math::Repeat360(turbo->GetTransform()->EulerAngles().z), 180.f, 1e-3);
    EXPECT_EQ(turbo->CurrentSortingOrder(), 0);
}

// Turning after a drop needs the Rotate flag, a single mount, and some turn in which the part
// would join. Each case lacks one of these and must end as if no turn had been tried.
TEST_F(Grid, APartThatMayNotTurnAfterADropStaysAtItsAngleUnjoined) {
    Empty();
    Place("part_terra_frame_wood", 0.5f, 0);
    struct Case {
        const char* id;
        Vector2 at;
    } cases[] = {
        {"part_terra_exhaust", {0.5f, 1}},   // would meet the frame turned, but has no Rotate flag
        {"part_terra_damper", {1.5f, 0.5f}}, // would meet turned, but two mounts: no turning after a drop
        {"part_terra_turbo", {4, 2}},        // nothing near in any turn: back where it was
    };
    for (const Case& c : cases) {
        RoverModelElement* part = Place(c.id, c.at.x, c.at.y);
        EXPECT_FALSE(grid->IsRotateActive()) << c.id;
        EXPECT_EQ(part->RotateAngle(), 0) << c.id;
        const float z = engine::math::Repeat360(part->GetTransform()->EulerAngles().z);
        EXPECT_NEAR(std::min(z, 360 - z), 0.f, 1e-3) << c.id;
        EXPECT_EQ(Bound(part), 0) << c.id;
        EXPECT_EQ(part->CurrentSortingOrder(), 0) << c.id;
    }
}

TEST_F(Grid, RotatingSpinsPastOccupiedTurnsAndIgnoresTapsMeanwhile) {
    Empty();
    RoverModelElement* turbo = Place("part_terra_turbo", 0, 0);
    Place("part_terra_frame_wood", 0.5f, 1);  // in the way of the quarter turns
    // The turbo starts joined to the frame, so the spin has to release that join as well as find
    // free cells.
    ASSERT_EQ(Bound(turbo), 1);
    grid->RotateRME(turbo);
    EXPECT_TRUE(grid->IsRotateActive());
    grid->RotateRME(turbo);  // ignored while turning
    Seconds(1);
    EXPECT_FALSE(grid->IsRotateActive());
    // At 90 the turbo would stand in the frame's cell, so it goes on to 180, where it covers the
    // same two cells as at the start.
    EXPECT_EQ(turbo->RotateAngle(), 180);
    EXPECT_TRUE(grid->CheckCrossingRME(turbo, true).empty());
}

TEST_F(Grid, APartBoxedInOnEveryTurnStopsSpinning) {
    Empty();
    RoverModelElement* turbo = Place("part_terra_turbo", 0, 0);
    RoverModelElement* above = Place("part_terra_frame_wood", 0.5f, 1);
    RoverModelElement* below = Place("part_terra_frame_wood", -0.5f, -1);
    // Overlap the turbo in its own place too (as a saved construction may).
    above->GetTransform()->SetLocalPosition({0.5f, 0.5f, 0});
    below->GetTransform()->SetLocalPosition({-0.5f, -0.5f, 0});
    int turned = 0;
    grid->OnPartRotateComplete.Add([&] { ++turned; });
    grid->RotateRME(turbo);
    // Far longer than a full round takes, so a spin that never gave up would still be active at
    // the check below.
    Seconds(5);
    EXPECT_FALSE(grid->IsRotateActive());
    // Giving up is reported like any other end of a turn, and only once.
    EXPECT_EQ(turned, 1);
}

TEST_F(Grid, MirroringFlipsTheSideAcrossTheTurnAndJoinsAgain) {
    struct Case {
        // The mirror image is taken across the screen's horizontal. At 90 and 270 the part's own y
        // axis lies along it, so there the y scale changes sign instead of x.
        int rotation;
        Vector3 scale;
    } cases[] = {{0, {-1, 1, 1}}, {90, {1, -1, 1}}, {180, {-1, 1, 1}}, {270, {1, -1, 1}}};
    for (const Case& c : cases) {
        Empty();
        Place("part_terra_frame_wood", -0.5f, 0);
        RoverModelElement* frame = Place("part_terra_frame_wood", 0.5f, 0, c.rotation);
        ASSERT_EQ(Bound(frame), 1);
        grid->FlipRME(frame);
        // The join is released as soon as the flip starts and made again when it has finished, 0.2
        // seconds being enough for that.
        EXPECT_EQ(Bound(frame), 0);
        Seconds(0.2);
        const Vector3 s = frame->FlipPosition();
        EXPECT_NEAR(s.x, c.scale.x, 1e-4) << c.rotation;
        EXPECT_NEAR(s.y, c.scale.y, 1e-4) << c.rotation;
        EXPECT_EQ(Bound(frame), 1) << c.rotation;
    }
}

TEST_F(Grid, AThreeQuarterTurnHoldsMinusNinetySwapsTheSizeAndStillMirrors) {
    Empty();
    RoverModelElement* turbo = Place("part_terra_turbo", 3, 2);
    ASSERT_EQ(turbo->SizeInGridCells(), (Zelv::Data::DataItem::Vector2Int{2, 1}));
    turbo->AddRotateAngle(270, nullptr);
    // A turn of 270 is kept as -90. Either way it is an odd quarter turn, so the 2 by 1 turbo now
    // takes 1 by 2 cells.
    EXPECT_EQ(turbo->RotateAngle(), -90);
    EXPECT_EQ(turbo->SizeInGridCells(), (Zelv::Data::DataItem::Vector2Int{1, 2}));
    // Each turn is animated, so it is left to finish before the next one is added.
    Seconds(0.3);
    turbo->AddRotateAngle(270, nullptr);  // -180: a half turn, sides as they were
    EXPECT_EQ(turbo->RotateAngle(), -180);
    EXPECT_EQ(turbo->SizeInGridCells(), (Zelv::Data::DataItem::Vector2Int{2, 1}));
    Seconds(0.3);
    turbo->AddRotateAngle(90, nullptr);
    Seconds(0.3);
    // -180 + 90 brings the turbo back to the negative quarter turn, which the flip below has to
    // treat as one lying on its side.
    ASSERT_EQ(turbo->RotateAngle(), -90);
    turbo->MakeFlip(nullptr);
    Seconds(0.2);
    // As with a turn of 270 in the mirroring test, the y scale is the one that flips.
    EXPECT_NEAR(turbo->FlipPosition().y, -1.f, 1e-4);
}

TEST_F(Grid, EachJointGetsOneWeldingBurstAFrameAndThePartDust) {
    Empty();
    Place("part_terra_frame_wood", -1.5f, 0);
    Place("part_terra_frame_wood", 0.5f, 0);
    // Gives the bursts caused by these two frames time to leave the queue, so that clearing the
    // lists leaves nothing to arrive late.
    Frames(3);
    auto* welding = grid->_weldingFX.Get();
    auto* dust = grid->_dustFX.Get();
    welding->Emitted.clear();
    dust->Emitted.clear();
    Place("part_terra_frame_wood", -0.5f, 0);  // between the two: two joints
    // The drop only queues the welding bursts, and each following frame lets one out. The dust
    // does not wait and is there at once.
    ASSERT_EQ(grid->WeldingQueue().size(), 2u);
    EXPECT_TRUE(welding->Emitted.empty());
    ASSERT_FALSE(dust->Emitted.empty());
    EXPECT_EQ(dust->Emitted.back().count, RoverConstructor::DUST_EMMIT_COUNT);
    EXPECT_NEAR(dust->Emitted.back().position.z, 0.3f, 1e-5);
    Frames(1);
    ASSERT_EQ(welding->Emitted.size(), 1u);
    Frames(1);
    ASSERT_EQ(welding->Emitted.size(), 2u);
    for (auto& burst : welding->Emitted) {
        EXPECT_EQ(burst.count, RoverConstructor::WELDING_EMMIT_COUNT);
        EXPECT_NEAR(burst.position.z, RoverConstructor::CONSTRUCTOR_FX_OFFSET, 1e-5);
    }
    // The joints lie on the borders between the frames: at -1 between the centres -1.5 and -0.5,
    // and at 0 between -0.5 and 0.5. They are worked off from left to right.
    EXPECT_NEAR(welding->Emitted[0].position.x, -1.f, 1e-5);
    EXPECT_NEAR(welding->Emitted[1].position.x, 0.f, 1e-5);
}

TEST_F(Grid, ANewPlayerGoesStraightToTheFirstRaceUnlessTheGridClosedMeanwhile) {
    ASSERT_TRUE(Zelv::Data::UserProgress::Instance()->HasFirstMissionOnly());
    grid->ShowConstructor();
    Frames(3);
    // the first mission's cargo is not on the starter yet: that race would fail at once
    EXPECT_EQ(C::StandInConstructorHosts().gameSceneRequests, 0);
    ASSERT_NE(Place("pp_terra_crate", 1.5f, 1), nullptr);
    Frames(3);
    ASSERT_EQ(grid->IsRaceAvailable(), RoverConstructor::PlayAvailableStatus::Available);
    grid->ApplyRoverDataModel();  // the rover with its crate is the one the grid shows next
    grid->ShowConstructor();
    Frames(3);
    EXPECT_EQ(C::StandInConstructorHosts().gameSceneRequests, 1);
    grid->ShowConstructor();
    // Showing the grid only prepares the jump to the race, which comes some frames later. Closing
    // the grid in between has to cancel it, so the number of requests stays at 1.
    grid->ExitWithSave();
    Frames(3);
    EXPECT_EQ(C::StandInConstructorHosts().gameSceneRequests, 1);
}

TEST_F(Grid, TheFirstRaceStartsOnItsOwnOnlyWithARoverThatCanStart) {
    auto* progress = Zelv::Data::UserProgress::Instance();
    ASSERT_TRUE(progress->HasFirstMissionOnly());
    // A copy of the untouched starter. Each case overwrites the saved construction, so this is
    // written back at the top of the loop.
    const auto starter = progress->ActiveRoverConstruction();
    auto& hosts = C::StandInConstructorHosts();
    const struct {
        const char* what;
        Vector2 crate;
        bool batteryAway, awaitsFirstRace, starts;
    } cases[] = {
        {"crate beside the cockpit", {1.5f, 1}, false, true, true},
        {"crate one cell away", {2.5f, 2}, false, true, false},  // the race rover would carry no cargo
        {"battery cut off", {1.5f, 1}, true, true, false},        // it would start with no energy
        {"garage chosen after a loss", {1.5f, 1}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        progress->SaveCompanyRoverConstruction(starter);
        // Off while the rover is being built, so that showing the starter does not itself set off
        // the race.
        hosts.awaitsFirstRace = false;
        ShowStarter();
        Place("pp_terra_crate", c.crate.x, c.crate.y);
        // The battery is dropped on free cells far away, so it stays on the grid without being
        // joined to the cockpit.
        if (c.batteryAway) {
            grid->StartDnD(Find("part_terra_battery_small_0"));
            grid->SetPositionTemporaryElement(Screen(-4.5f, 3.f));
            grid->PutInZone();
        }
        Frames(2);
        ASSERT_EQ(grid->IsRaceAvailable(), Status::Available);  // the garage's own play rule lets each of them go
        // Saves the rover just built, because the second ShowConstructor below builds the grid
        // from the saved construction.
        grid->ApplyRoverDataModel();
        hosts.awaitsFirstRace = c.awaitsFirstRace;
        // The counter keeps running across the cases, so only its growth during this one is
        // compared.
        const int before = hosts.gameSceneRequests;
        grid->ShowConstructor();
        Frames(3);
        EXPECT_EQ(hosts.gameSceneRequests - before, c.starts ? 1 : 0);
    }
    hosts.awaitsFirstRace = true;
}

TEST_F(Grid, CountsPerPartFollowDragsFromThePanelAndFlightsHome) {
    Empty();
    std::vector<std::string> events;
    auto& counts = grid->CountOfElementAsObservable();
    // A part's first appearance is reported as an add; every later change of its count comes as a
    // replace with the old and new values.
    auto add = counts.ObserveAdd().Subscribe([&](const auto& e) { events.push_back("add " + e.key + " " + std::to_string(e.value)); });
    auto replace = counts.ObserveReplace().Subscribe(
        [&](const auto& e) { events.push_back("set " + e.key + " " + std::to_string(e.oldValue) + ">" + std::to_string(e.newValue)); });
    grid->StartDnDFromCatalogue("pp_terra_crate");  // counted from the start of the drag
    // Sending the crate home raises no event yet. It goes on counting while it flies and is taken
    // off when it lands.
    grid->PutOutZone();
    grid->StartDnDFromCatalogue("pp_terra_crate");  // the first one's flight is still on
    Seconds(0.6);
    // The second drag meets the first crate still in flight, hence 1>2. The landing then gives
    // 2>1, and the crate being dragged is the one that remains.
    EXPECT_EQ(events, (std::vector<std::string>{"add pp_terra_crate 1", "set pp_terra_crate 1>2", "set pp_terra_crate 2>1"}));
}

TEST_F(Grid, TheHintLookDimsThePartHidesThePilotAndItsMounts) {
    Empty();
    RoverModelElement* cockpit = Place("part_terra_cockpit_starter", 0, 1.5f);
    // A part in this look is only a picture of where something belongs: it must not join others,
    // and its outline is switched off.
    cockpit->EnableHintMode();
    EXPECT_FALSE(cockpit->PilotContainer->ActiveSelf());
    EXPECT_FALSE(cockpit->IsConnectable);
    EXPECT_FALSE(cockpit->PolygonActive());
    for (auto& sprite : cockpit->ModelSprites) {
        EXPECT_EQ(sprite->DrawMaterial().GetFloat("_HoloFactor"), 1.f);
        // Well below 0, the order of a part at rest, so the hint is drawn behind the real parts.
        EXPECT_LE(sprite->sortingOrder, -499);
    }
}

TEST_F(Grid, TheGameFlowPlacesAndShowsTheGridThroughItsGarageSlot) {
    // Puts the garage into the flow's services, so it has to run before the slot is read on the
    // next line.
    Zelv::InstallGarageInFlow();
    auto* garage = Zelv::Flow::Services().garage;
    garage->SetConstructorWorldPos(3, -1);
    // Set before the grid is shown; the container must still be there after the rover has been
    // built.
    garage->ShowConstructor();
    Frames(3);
    EXPECT_EQ(garage->ConstructorTransform(), grid->GetTransform());
    EXPECT_EQ(grid->Parts().size(), 6u);
    EXPECT_NEAR(grid->RoverConstructorContainerPosition().x, 3.f, 1e-5);
    EXPECT_NEAR(grid->RoverConstructorContainerPosition().y, -1.f, 1e-5);
    // The services are global, so they are emptied here and do not outlive this test's grid.
    Zelv::Flow::ResetServices();
}

}  // namespace
}  // namespace garage_test
