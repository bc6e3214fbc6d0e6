// Every part of the catalogue raced and replayed from its own templates: the physics
// template builds into a rover beside the starter's parts, the shadow template into a shadow rover.
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Light2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/window/Display.h"
#include "race/track/TrackObjects.h"
#include "engine/services/Preferences.h"
#include "core/toolkit/Presets.h"
#include "race/replay/ShadowItems.h"
#include "rover/race/InputController.h"
#include "rover/race/PartLooks.h"
#include "rover/race/PilotController.h"
#include "rover/race/PilotSkinner.h"
#include "rover/race/Propeller.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/Cockpits.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/UtilityParts.h"
#include "rover/race/physics/PhysicsBindings.h"
#include "race/shadow/ShadowRover.h"
#include "tests/rover/race/physics/RaceWorld.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace Zelv::Physics;
using Zelv::Data::RoverPartProperties;
using race_test::Construction;
using race_test::Starter;
namespace rs = Zelv::ReplaySystem;
// The time step handed to Loop::Frame throughout, in seconds. Frame counts below are times in
// disguise: 25 frames are 0.5 s, 50 are 1 s and 150 are 3 s.
constexpr double kStep = 0.02;

// Fixture behind the tests here: it resets the world, builds rovers from Construction records and
// finds their parts by name. Tests that run several cases in one body call SetUp again for each,
// and pointers to parts taken in one case must not be carried into the next.
class RoverParts : public race_test::RaceWorldSuite {
protected:
    // The order matters: the world is reset first, then the shadow components are registered and
    // the flat ground laid into the fresh world. The tests that loop call this by hand, so it has
    // to stand being run many times in one test.
    void SetUp() override {
        ASSERT_TRUE(race_test::ResetRaceWorld());
        rs::RegisterShadowComponents();
        race_test::AddFlatGrass();
    }

    // Builds the race rover for the given records and returns its hub, which callers check for
    // null. The container is handed to the builder before BuildRealRover runs. The builder is kept
    // in the fixture, because Part and many checks read the rover through it and not through the
    // returned hub.
    RoverBlackBox* Build(const Construction& c) {
        auto* go = engine::GameObject::Create("RoverBuilder");
        builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover(c.records);
        // Moved once the parts are built, so that the container's small lift of 0.02 comes on top
        // of the places the records give.
        container->GetTransform()->SetPosition({0, 0.02f, 0});
        return builder->Hub();
    }

    // Finds a built part by the name its record carries, such as "part_terra_frame_wood_0", which
    // is not the catalogue id. The first match wins and an unknown name gives null. It reads
    // builder, so Build must have run first.
    RoverPhysicsElement* Part(const std::string& name) const {
        for (auto* e : builder->GetPhysicsElements())
            if (e->Name() == name) return e;
        return nullptr;
    }

    // Set by Build, or directly by the shadow rover test, which needs a builder but no race rover.
    // SetUp does not clear it, so between a repeated SetUp and the next Build it still holds the
    // previous case's pointer.
    RoverBuilder* builder = nullptr;
};

// Turns a sprite address into a file under the content folder: the text before the first slash is
// the folder, the rest the file name. "Parts/part_ice_cockpit" becomes
// Art/Parts/part_ice_cockpit.svg. An address without a slash, the empty one included, counts as
// having no art.
bool ArtExists(const std::string& address) {
    const auto slash = address.find('/');
    return slash != std::string::npos &&
           std::filesystem::exists(std::filesystem::path(ROVER_CONTENT_DIR) / "Art" / address.substr(0, slash) / (address.substr(slash + 1) + ".svg"));
}

// Each part on the starter rover (a cockpit in place of the starter's): its templates load,
// the part is built and joined to the cockpit, its looks name shipped art, and it settles and drives
// without breaking or leaving the rover.
TEST_F(RoverParts, EveryPartBuildsRacesAndHasAShadow) {
    // Counts the parts that got through the whole round. Without it an empty catalogue would run
    // the loop zero times and pass.
    int checked = 0;
    for (const auto& item : Zelv::Data::RoverPartsManager::Instance().GetAllParts(false)) {
        const std::string id = item->ID();
        SCOPED_TRACE(id);
        // Every part gets its own fresh world, so what one part does in its race cannot colour the
        // next one's result.
        SetUp();
        ASSERT_NE(engine::Templates::Load(item->RoverPartPhysicsEl), nullptr);
        const engine::Template* shadow = engine::Templates::Load(item->RoverPartShadowEl);
        ASSERT_NE(shadow, nullptr);
        // Looked up on the template's own root without making an instance: a shadow template with
        // no shadow item on it could not play anything back.
        EXPECT_FALSE(shadow->Root()->GetComponentsInChildren<rs::RoverShadowBaseItem>(true).empty());

        Construction c = Starter();
        // The suffix keeps the added part apart from the starter's own parts, whose names end in
        // "_0", even when the catalogue id is the same.
        std::string name = id + "_extra";
        if (Zelv::Data::RoverPartsManager::IsCockpit(*item)) {
            // The shadow's pilot can be dressed: a skinner with every slot, drawn as the shadow is.
            auto skinners = engine::Instantiate(shadow)->GetComponentsInChildren<PilotSkinner>(true);
            ASSERT_EQ(skinners.size(), 1u);
            // SlotMembers gives pointers to members, so the same loop reaches each slot of
            // whichever skinner it is applied to. An alpha under 128 is less than half opaque,
            // which is what tells a shadow's pilot from a race pilot.
            for (auto member : PilotSkinner::SlotMembers()) {
                ASSERT_TRUE(skinners[0]->*member);
                EXPECT_LT(int((skinners[0]->*member)->color.a), 128);
            }
            name = "part_terra_cockpit_starter_0";
            // Only the id changes. The record keeps its name, place and links, so the new cockpit
            // takes over the starter's joints and the number of records stays the same.
            c.Find(name)->ElementID = id;
        } else {
            // The part is centred at y 2 and linked at y 1.5, half a unit below its centre, where
            // it meets the battery beneath. The link is needed: the checks below expect each
            // record to end up joined to the cockpit.
            c.Add(id, name, -0.5f, 2);
            c.Link("part_terra_battery_small_0", name, -0.5f, 1.5f);
        }
        RoverBlackBox* hub = Build(c);
        ASSERT_NE(hub, nullptr);
        // One element for each record means the builder dropped none. The next check is stricter:
        // an element can be built and still not belong to the cockpit's model.
        ASSERT_EQ(builder->GetPhysicsElements().size(), c.records.size());
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());  // all joined to the cockpit
        RoverPhysicsElement* part = Part(name);
        ASSERT_NE(part, nullptr);
        EXPECT_GT(part->MaxHealth(), 0);

        // Asserted before the loop because a part without any sprite renderer would give the loop
        // nothing to check and pass unseen.
        auto* look = part->GetGameObject()->GetComponentInChildren<engine::render::SpriteRenderer>(true);
        ASSERT_NE(look, nullptr);
        for (auto* r : part->GetGameObject()->GetComponentsInChildren<engine::render::SpriteRenderer>(true))
            EXPECT_TRUE(ArtExists(r->sprite.Address())) << r->sprite.Address();

        // Half a second to drop and settle before the race state is set, then two seconds of gas.
        // The cockpit must have passed x = 1 by then, so a part that jams or drags the rover fails
        // here.
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        for (int i = 0; i < 100; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().pedals = {};
        EXPECT_GT(hub->RoverCockpitPE()->GetTransform()->Position().x, 1.f);
        // The same count as before the drive: a joint that broke on the way would have taken its
        // part out of the model.
        EXPECT_EQ(hub->GetRoverPhysicsModel().size(), c.records.size());
        EXPECT_EQ(part->ElementState, RoverPhysicsElement::ElementStates::Enabled);
        // A physics solution that has diverged shows up as NaN or infinity, which the other checks
        // on this part would not report.
        for (auto* rb : part->GetGameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true))
            EXPECT_TRUE(std::isfinite(rb->Position().x) && std::isfinite(rb->Position().y));
        EXPECT_TRUE(RaceStandIns().states.fails.empty());
        // Ends the round before the next SetUp builds its world. An ASSERT that fails earlier
        // leaves the test and skips this line.
        engine::Loop::Reset();
        ++checked;
    }
    // A lower bound and not an exact count, so new parts can join the catalogue without a change
    // here while a catalogue that loads short still fails.
    EXPECT_GE(checked, 44);
}

// Freezing holds every part's x while the wheels push; unfreezing lets the rover go again.
TEST_F(RoverParts, FreezingHoldsTheRoverAlongXUntilUnfrozen) {
    RoverBlackBox* hub = Build(Starter());
    ASSERT_NE(hub, nullptr);
    for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    builder->FreezElements();
    // Read after freezing, so any shift that the freeze itself might cause is not counted as
    // driving.
    const float x0 = hub->RoverCockpitPE()->GetTransform()->Position().x;
    RaceStandIns().pedals.gas = true;
    for (int i = 0; i < 50; ++i) engine::Loop::Frame(kStep);
    // A full second of gas may move the cockpit by no more than 0.001. The pedal stays down across
    // the unfreeze, so the second half shows that the freeze alone was holding the rover.
    EXPECT_NEAR(hub->RoverCockpitPE()->GetTransform()->Position().x, x0, 1e-3);
    builder->UnFreezElements();
    for (int i = 0; i < 50; ++i) engine::Loop::Frame(kStep);
    EXPECT_GT(hub->RoverCockpitPE()->GetTransform()->Position().x, x0 + 0.5f);
}

// The centre of mass a template asks for: set before the first frame only when asked, and on call.
TEST_F(RoverParts, CenterOfMassChangerMovesTheBodysCentre) {
    // With setOnStart the first frame must move the centre to the asked place. Without it the
    // centre stays at (0, 0), the middle of the 1 by 1 box collider.
    const struct {
        bool setOnStart;
        engine::Vector2 want;
    } cases[] = {{true, {0.3f, -0.2f}}, {false, {0, 0}}};
    for (const auto& c : cases) {
        auto* go = engine::GameObject::Create("Body");
        auto* rb = go->AddComponent<engine::Rigidbody2D>();
        go->AddComponent<engine::BoxCollider2D>()->SetSize({1, 1});
        auto* changer = go->AddComponent<CenterOfMassChanger>();
        // Both fields are filled after AddComponent but before the first frame, so the changer can
        // read them when that frame starts it.
        changer->CenterOfMassPosition = {0.3f, -0.2f};
        changer->setOnStart = c.setOnStart;
        engine::Loop::Frame(kStep);
        EXPECT_NEAR(rb->CenterOfMass().x, c.want.x, 1e-5) << c.setOnStart;
        EXPECT_NEAR(rb->CenterOfMass().y, c.want.y, 1e-5) << c.setOnStart;
        // The explicit call works whatever setOnStart was. The centre is a 2D point, so the z of 7
        // must have no effect: the result is (-0.1, 0.4).
        changer->UpdateCenterOfMass({-0.1f, 0.4f, 7});
        EXPECT_NEAR(rb->CenterOfMass().x, -0.1f, 1e-5);
        EXPECT_NEAR(rb->CenterOfMass().y, 0.4f, 1e-5);
    }
}

// The wheel's hub hinge is bound, and moving its connected anchor moves the hub off the tyre's centre.
TEST_F(RoverParts, ABentHubSitsOffTheTyresCentre) {
    ASSERT_NE(Build(Starter()), nullptr);
    auto* wheel = Part("part_terra_wheel_basic_0")->GetGameObject()->GetComponent<RoverPartWheelSpecialPhysics>();
    ASSERT_NE(wheel, nullptr);
    ASSERT_TRUE(wheel->_hub.HubJoint);
    ASSERT_TRUE(wheel->_hub.HubJoint->Alive());
    // The anchor starts at zero, so the offset measured below comes from this test's own change
    // and not from the template.
    EXPECT_EQ(wheel->_hub.HubJoint->ConnectedAnchor().x, 0.f);
    for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
    wheel->_hub.HubJoint->SetConnectedAnchor({0.03f, 0});
    // Moving the anchor only changes what the joint asks for. The solver needs some steps, here
    // 0.2 s, to pull the hub to its new place.
    for (int i = 0; i < 10; ++i) engine::Loop::Frame(kStep);
    engine::GameObject* root = wheel->GetGameObject();
    engine::Transform* tyre = root->GetTransform()->Find("Tyre");
    engine::Transform* hub = root->GetTransform()->Find("Hub");
    ASSERT_TRUE(tyre && hub);
    // Measured in the tyre's own space, so neither the rover's position nor how far the wheel has
    // rolled enters the result. The 0.03 given to the anchor comes back as x, within 0.005.
    const engine::Vector3 offset = tyre->InverseTransformPoint(hub->Position());
    EXPECT_NEAR(offset.x, 0.03f, 0.005f);
    EXPECT_NEAR(offset.y, 0.f, 0.005f);
}

// The real rover's shadow items: one a part, in build order, the cockpit's marked, names unique.
TEST_F(RoverParts, TheRealRoversShadowItemsMarkTheCockpit) {
    ASSERT_NE(Build(Starter()), nullptr);
    const auto items = GetRoverRealShadowItems(*builder);
    ASSERT_EQ(items.size(), 6u);
    std::set<std::string> names;
    // Item i is compared with physics element i, so this checks the order as well as the mark: one
    // swapped pair around the cockpit would fail.
    for (size_t i = 0; i < items.size(); ++i) {
        names.insert(items[i]->ItemName());
        EXPECT_EQ(items[i]->IsCockpit, builder->GetPhysicsElements()[i] == builder->Cockpit()) << items[i]->ItemName();
    }
    // A set drops duplicates, so equal sizes mean that no two items share a name.
    EXPECT_EQ(names.size(), items.size());
    EXPECT_EQ(GetRoverRealShadowItems(*builder).size(), 6u);  // asked again: the same items, none added
}

// The shadow rover from a record: every known part from its shadow template at its saved place,
// unknown parts left out and logged, the parent at the recorded start.
TEST_F(RoverParts, ShadowRoverIsBuiltFromTheRecordsKnownParts) {
    auto* go = engine::GameObject::Create("RoverBuilder");
    builder = go->AddComponent<RoverBuilder>();
    engine::Loop::Frame(kStep);
    // Makes one saved part as a record holds it: whole-number positions in hundredths of a unit
    // and a rotation in degrees. A y of 150 therefore stands for 1.5 units. flip keeps its default
    // unless a case sets it.
    auto saved = [](const char* id, const char* name, int x, int y, int rotation) {
        Zelv::Backend::SubclassRoverModelElement e;
        e.ID = id;
        e.name = name;
        e.position = Zelv::Backend::SubclassPosition{x, y};
        e.rotation = rotation;
        return e;
    };
    // items is how many shadows must come out, and logged the message that must appear, or null
    // where none is looked for. In the unknown case two parts go in and one comes out, so a gone
    // part does not stop the ones after it.
    const struct {
        const char* what;
        std::vector<Zelv::Backend::SubclassRoverModelElement> rover;
        size_t items;
        const char* logged;
    } cases[] = {
        {"starter", {saved("part_terra_cockpit_starter", "c0", 0, 150, 0), saved("part_terra_wheel_basic", "w0", -200, -50, 0),
                     saved("part_terra_frame_wood", "f0", -50, 0, 90)}, 3, nullptr},
        {"unknown part", {saved("part_gone", "g0", 0, 0, 0), saved("part_terra_frame_wood", "f0", 50, 0, 0)}, 1,
         "RoverConstructor.CanGetRoverPartSI: PartDataItem by id part_gone is null"},
        {"empty", {}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rs::ReplayStream record;
        record.Rover = c.rover;
        // The start is in hundredths too: 1250 and -300 put the parent at (12.5, -3).
        record.PosX = 1250, record.PosY = -300;
        auto* parent = engine::GameObject::Create("Shadow");
        // A z other than zero shows that placing the parent writes x and y only: the 4 must still
        // be there afterwards.
        parent->GetTransform()->SetPosition({0, 0, 4});
        // Has to exist before the build, since it is the build that logs the unknown part.
        engine::LogCapture log;
        const auto items = BuildShadowRover(*builder, record, *parent);
        EXPECT_EQ(items.size(), c.items);
        if (c.logged) { EXPECT_TRUE(log.Contains(c.logged)); }
        const auto p = parent->GetTransform()->Position();
        EXPECT_FLOAT_EQ(p.x, 12.5f);
        EXPECT_FLOAT_EQ(p.y, -3.f);
        EXPECT_FLOAT_EQ(p.z, 4.f);
        for (auto* item : items) EXPECT_EQ(item->GetGameObject()->Layer(), 27) << item->ItemName();
    }
    // Placed at the saved position (hundredths) in the parent, turned by the saved angle.
    rs::ReplayStream record;
    // Worked through: -50 and 100 give a local place of (-0.5, 1), and 90 turns the part by 90
    // degrees about z. The place is read as a local one, so where the parent stands does not
    // matter.
    record.Rover = {saved("part_terra_frame_wood", "f0", -50, 100, 90)};
    auto* parent = engine::GameObject::Create("Shadow");
    const auto items = BuildShadowRover(*builder, record, *parent);
    ASSERT_EQ(items.size(), 1u);
    auto* t = items[0]->GetGameObject()->GetTransform();
    EXPECT_EQ(items[0]->GetGameObject()->Name(), "f0");
    EXPECT_NEAR(t->LocalPosition().x, -0.5f, 1e-5);
    EXPECT_NEAR(t->LocalPosition().y, 1.f, 1e-5);
    EXPECT_NEAR(t->Rotation().EulerAngles().z, 90.f, 1e-3);
    // A mirrored part's shadow is mirrored about the place its unmirrored one takes.
    auto mirrored = saved("part_terra_exhaust", "e1", 0, 0, 0);
    mirrored.flip = true;
    // Both exhausts are saved at x 0, so the line they mirror about is the parent's own x = 0. If
    // the plain one sits at x = d, the flipped one must sit at -d, at the same height.
    record.Rover = {saved("part_terra_exhaust", "e0", 0, 0, 0), mirrored};
    const auto pair = BuildShadowRover(*builder, record, *parent);
    ASSERT_EQ(pair.size(), 2u);
    const auto* plain = pair[0]->GetGameObject()->GetTransform();
    const auto* flipped = pair[1]->GetGameObject()->GetTransform();
    EXPECT_EQ(plain->LocalScale().x, 1.f);
    EXPECT_EQ(flipped->LocalScale().x, -1.f);
    EXPECT_NEAR(flipped->LocalPosition().x, -plain->LocalPosition().x, 1e-5);
    EXPECT_NEAR(flipped->LocalPosition().y, plain->LocalPosition().y, 1e-5);
    // A builder that is switched off builds nothing.
    builder->SetEnabled(false);
    // The same record gave two shadows a moment ago, so the empty result can only come from the
    // builder being off.
    EXPECT_TRUE(BuildShadowRover(*builder, record, *parent).empty());
}

// The moving parts' shadows play back what their race parts did: the propeller's blade turn, the
// booster's flame while boosting, the track's rollers, the saw's tyre; the shadow track lays its belt
// through its points and the chain runs.
TEST_F(RoverParts, MovingPartsRecordWhatTheirShadowsPlayBack) {
    // One row for each moving part. The key is matched against the start of the entries in the
    // race part's frame, and a frame holding no such entry fails the case.
    const struct {
        const char* id;
        const char* key;  // the entry the race part's sample must hold
    } cases[] = {{"part_terra_propeller", "p"}, {"part_terra_turbo", "t1"}, {"part_sand_wheel_track", "2w"}, {"part_cave_chain_saw", "0w"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SetUp();
        Construction k = Starter();
        const std::string name = std::string(c.id) + "_extra";
        k.Add(c.id, name, -0.5f, 2);
        k.Link("part_terra_battery_small_0", name, -0.5f, 1.5f);
        ASSERT_NE(Build(k), nullptr);
        // Settle first, then hold gas and boost for 0.8 s, so that the wheels, the blade and the
        // flame have all left their resting state by the time the frame is taken.
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = RaceStandIns().pedals.boost = true;
        for (int i = 0; i < 40; ++i) engine::Loop::Frame(kStep);
        rs::RoverShadowBaseItem* raced = nullptr;
        // The items come for the whole rover. The one wanted is picked by its game object, which
        // the race part and its shadow item share.
        for (auto* item : GetRoverRealShadowItems(*builder))
            if (item->GetGameObject() == Part(name)->GetGameObject()) raced = item;
        ASSERT_NE(raced, nullptr);
        const std::string frame = raced->TakeFrame();
        rs::Sample sample;
        // Cuts the frame into its entries at each semicolon. An entry counts only once it is
        // closed: "a;b;" gives a and b, while "a;b" gives just a.
        for (size_t at = 0, end; (end = frame.find(';', at)) != std::string::npos; at = end + 1) sample.push_back(frame.substr(at, end - at));
        // rfind with position 0 can match only at the start of the entry, so this is a test of how
        // the entry begins and not of whether the key occurs somewhere in it.
        EXPECT_TRUE(std::any_of(sample.begin(), sample.end(), [&](const std::string& e) { return e.rfind(c.key, 0) == 0; })) << frame;

        Zelv::Backend::SubclassRoverModelElement saved;
        saved.ID = c.id;
        saved.name = name;
        saved.position = Zelv::Backend::SubclassPosition{0, 0};
        rs::ReplayStream record;
        record.Rover = {saved};
        auto* parent = engine::GameObject::Create("Shadow");
        const auto items = BuildShadowRover(*builder, record, *parent);
        ASSERT_EQ(items.size(), 1u);
        auto* shadow = items[0];
        // Plays one step by hand. The shadow's present pose is the start, MakeSequence turns the
        // sample into the pose to reach, ApplyStep with 1 goes the full way there, and
        // OnStepComplete closes the step. After that the shadow must look as the race part did
        // when the frame was taken.
        const rs::ShadowStep start = shadow->CurrentStep();
        const rs::ShadowStep step = shadow->MakeSequence(sample, start);
        shadow->ApplyStep(start, step, 1);
        shadow->OnStepComplete(step);
        engine::GameObject* race = Part(name)->GetGameObject();
        engine::GameObject* ghost = shadow->GetGameObject();
        // Wraps the angle into a single turn, so that the same pose written as -90 or as 270
        // compares equal.
        auto zOf = [](engine::GameObject* root, const char* path) {
            return engine::math::Repeat360(root->GetTransform()->Find(path)->LocalEulerAngles().z);
        };
        const std::string id = c.id;
        if (id == "part_terra_propeller") {
            // The shadow's blade is turned about x as far as the race blade's squash shows.
            const float angle = race->GetComponent<RoverPartPropellerSpecialPhysics>()->bladeAngle;
            // At angle 0 the cosine is 1, which an unturned blade shows as well, so the check
            // below means something only once the blade has moved.
            EXPECT_NE(angle, 0.f);
            // Turning the up vector about x by an angle leaves the cosine of that angle as its y:
            // 60 degrees would give 0.5. The factor in the next check turns degrees into radians.
            const engine::Vector3 up = ghost->GetTransform()->Find("Blade/BladeLook")->LocalRotation() * engine::Vector3{0, 1, 0};
            EXPECT_NEAR(up.y, std::cos(angle * 0.017453292f), 1e-3);
        } else if (id == "part_terra_turbo") {
            // The race part was boosting when its frame was taken, so the shadow's flame has to be
            // lit by the step alone.
            EXPECT_TRUE(ghost->GetTransform()->Find("Flame")->GetGameObject()->ActiveSelf());
            shadow->OnSequenceComplete();  // the playback over: the flame out
            EXPECT_FALSE(ghost->GetTransform()->Find("Flame")->GetGameObject()->ActiveSelf());
        } else {
            const char* wheels[] = {"Roller0", "Roller1", "Roller2"};
            // The saw has one tyre to compare, the track three rollers. The race angle is rounded
            // to hundredths before comparing, as in 123.456 to 123.46, and 0.02 of slack is left
            // on top.
            for (const char* w : id == "part_cave_chain_saw" ? std::vector<const char*>{"Tyre"} : std::vector<const char*>(wheels, wheels + 3))
                EXPECT_NEAR(zOf(ghost, w), std::round(zOf(race, w) * 100) / 100, 0.02f) << w;
        }
        // Start and FixedUpdate are called by hand because no frame is run after the shadow is
        // built. The line must then have one position for each track point.
        if (auto* track = ghost->GetComponent<::RoverShadowTrackItem>()) {
            track->Start();
            track->FixedUpdate();
            EXPECT_EQ(size_t(track->trackLineRenderer->PositionCount()), track->trackPoints.size());
            EXPECT_GE(track->trackPoints.size(), 8u);
        }
        if (auto* chain = ghost->GetComponent<rs::RoverShadowChainItem>()) {
            chain->Start();
            EXPECT_FLOAT_EQ(chain->lineRenderer->GetMaterial().GetFloat("_Speed", 0), -8.f);
        }
        // Comparing two truth values checks both ways: the component must be on its own part and
        // on none of the others. It also keeps the two blocks above from being skipped in silence
        // when a component is missing.
        EXPECT_EQ(id == "part_sand_wheel_track", ghost->GetComponent<::RoverShadowTrackItem>() != nullptr);
        EXPECT_EQ(id == "part_cave_chain_saw", ghost->GetComponent<rs::RoverShadowChainItem>() != nullptr);
        engine::Loop::Reset();
    }
}

// The roofed cockpits show the sprite of their roof's state; a lamp's light follows the lamp.
TEST_F(RoverParts, CockpitsAndLampsShowTheirState) {
    // act puts the roof into the state to be shown: the empty functions leave the cockpit as
    // built, the others disable it. sprite is the address that must be drawn one frame later.
    const struct {
        const char* cockpit;
        std::function<void(RoofedCockpit&)> act;
        const char* sprite;
    } cases[] = {
        {"part_ice_cockpit", [](RoofedCockpit&) {}, "Parts/part_ice_cockpit"},
        {"part_ice_cockpit", [](RoofedCockpit& c) { c.SetDisabledState(); }, "Parts/part_ice_cockpit_broken"},
        {"part_acid_cockpit", [](RoofedCockpit&) {}, "Parts/part_acid_cockpit"},
        {"part_acid_cockpit", [](RoofedCockpit& c) { c.SetDisabledState(); }, "Parts/part_acid_cockpit_damaged3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cockpit) + " " + c.sprite);
        SetUp();
        Construction rover = Starter();
        // The cockpit keeps the starter's name, so the starter's links still find it. The lamp
        // rides along on the battery, and both looks are tested on one rover.
        rover.Find("part_terra_cockpit_starter_0")->ElementID = c.cockpit;
        rover.Add("part_cave_lamp", "lamp", -0.5f, 2);
        rover.Link("part_terra_battery_small_0", "lamp", -0.5f, 1.5f);
        ASSERT_NE(Build(rover), nullptr);
        for (int i = 0; i < 3; ++i) engine::Loop::Frame(kStep);
        auto* roof = builder->Cockpit()->GetGameObject()->GetComponent<RoofedCockpit>();
        ASSERT_TRUE(roof && roof->_mainPartSpriteRenderer);  // the roof shows its own sprites
        c.act(*roof);
        // The look is checked after one frame and not straight after the call, which gives it an
        // update in which to follow the new state.
        engine::Loop::Frame(kStep);
        EXPECT_EQ(roof->_mainPartSpriteRenderer->sprite.Address(), c.sprite);

        auto* lamp = Part("lamp")->GetGameObject()->GetComponent<PartLightLook>();
        ASSERT_TRUE(lamp && lamp->_lamp && !lamp->_lights.empty());
        // Checked while the lamp is still on: without this, a light that never shone would pass
        // the zero checks further down.
        EXPECT_GT(lamp->_lights[0]->intensity, 0.f);
        EXPECT_GT(lamp->_glow->color.a, 60);  // its halo is seen
        lamp->_lamp->DisableLamp();
        engine::Loop::Frame(kStep);
        EXPECT_EQ(lamp->_lights[0]->intensity, 0.f);
        EXPECT_EQ(lamp->_glow->color.a, 0.f);
        engine::Loop::Reset();
    }
}

// Each loss of health shows one number once the hit's moment of gathering (0.15 s) is over, in the
// wheel style on wheels; the numbers rise and go.
TEST_F(RoverParts, DamageShowsFloatingNumbersThatRiseAndGo) {
    ASSERT_NE(Build(Starter()), nullptr);
    engine::Loop::Frame(kStep);
    auto* frame = Part("part_terra_frame_wood_0");
    auto* wheel = Part("part_terra_wheel_basic_0");
    ASSERT_NE(frame->GetGameObject()->GetComponent<DefaultPartDamageSpawnerFX>(), nullptr);
    ASSERT_NE(wheel->GetGameObject()->GetComponent<WheelPartDamageSpawnerFX>(), nullptr);
    auto* spawner = frame->GetGameObject()->GetComponent<DefaultPartDamageSpawnerFX>();
    frame->BringDamageToPart(7.5f);
    // One frame is 0.02 s, well inside the 0.15 s of gathering. The eight that follow bring it to
    // 0.18 s, just past it, so exactly one number has to be out.
    engine::Loop::Frame(kStep);
    EXPECT_EQ(spawner->Spawned(), 0);  // gathering further hits
    for (int i = 0; i < 8; ++i) engine::Loop::Frame(kStep);
    EXPECT_EQ(spawner->Spawned(), 1);
    auto numbers = engine::FindObjectsOfType<FloatingDamageNumber>();
    ASSERT_EQ(numbers.size(), 1u);
    // The frame starts with 25 health here. The loss is worked out from the health left and not
    // from the 7.5 dealt, so the number must match what the part really lost as a whole number.
    const int lost = 25 - frame->Health().Value();
    EXPECT_EQ(numbers[0]->GetGameObject()->Name(), "-" + std::to_string(lost));
    // One sprite for each character, the minus sign included: a loss of 7 would be drawn as "-7"
    // with two sprites.
    EXPECT_EQ(numbers[0]->GetGameObject()->GetComponentsInChildren<engine::render::SpriteRenderer>(true).size(),
              ("-" + std::to_string(lost)).size());
    const float y0 = numbers[0]->GetTransform()->Position().y;
    // Another 0.4 s: the number must have risen by more than 0.3 and still exist. The count is
    // checked before numbers[0] is used again, since that pointer is good only while the object
    // lives.
    for (int i = 0; i < 20; ++i) engine::Loop::Frame(kStep);
    ASSERT_EQ(engine::FindObjectsOfType<FloatingDamageNumber>().size(), 1u);
    EXPECT_GT(numbers[0]->GetTransform()->Position().y, y0 + 0.3f);
    const auto* digit = numbers[0]->GetGameObject()->GetComponentInChildren<engine::render::SpriteRenderer>(true);
    EXPECT_GT(digit->color.a, 60);  // half-way through its life: fading, still seen
    EXPECT_LT(digit->color.a, 200);
    // Another 0.6 s takes the number past the end of its life, and it has to remove itself. From
    // here on the pointers in numbers must not be used.
    for (int i = 0; i < 30; ++i) engine::Loop::Frame(kStep);
    EXPECT_TRUE(engine::FindObjectsOfType<FloatingDamageNumber>().empty());

    // With the race's own numbers installed the spawner hands each loss to them instead.
    std::vector<DamageNumberRequest> asked;
    RaceServices().damageNumbers = [&](const DamageNumberRequest& r) {
        asked.push_back(r);
        return nullptr;
    };
    // Read before the hit, so that the value asked for can be compared with the drop in whole
    // health.
    const int wheelHealth = wheel->Health().Value();
    wheel->BringDamageToPart(4.5f);
    engine::Vector3 up = wheel->GetTransform()->Up();
    // The wheel can turn from frame to frame, so its up axis is read just before each one and the
    // loop stops at the frame that asks for the number. Ten frames are 0.2 s, enough to outlast
    // the gathering.
    for (int i = 0; i < 10 && asked.empty(); ++i) {
        up = wheel->GetTransform()->Up();
        engine::Loop::Frame(kStep);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].value, wheelHealth - wheel->Health().Value());
    EXPECT_FLOAT_EQ(asked[0].healthShare, wheel->HPPercent());
    // A wheel throws its numbers along its up axis (as it stands when the number shows).
    EXPECT_NEAR(asked[0].direction.x, up.x, 1e-3f);
    EXPECT_NEAR(asked[0].direction.y, up.y, 1e-3f);
    // The callback returns null and makes no object, so a floating number found here would mean
    // that the loss had been shown twice.
    EXPECT_TRUE(engine::FindObjectsOfType<FloatingDamageNumber>().empty());
}

// The starter rover and a rover of many ordinary parts racing on the first track, drawn by the
// software renderer with their parts' own sprites, a replayed shadow behind them. The images
// are kept in <build>/rover_screens/ for a look; the parts must cover the view where the rover is.
TEST_F(RoverParts, RoversAreDrawnWithTheirPartsSprites) {
    namespace fs = std::filesystem;
    const fs::path out = fs::path(ROVER_BINARY_DIR) / "rover_screens";
    fs::create_directories(out);
    // Grown from the starter in chains: cockpit, lamp, speed; battery, steel, crate; battery, kit,
    // large. Each new part is linked to one already there. The lamp, for one, is centred at x 1.5
    // and joined at x 1, half a unit towards the cockpit.
    Construction many = Starter();
    many.Find("part_terra_wheel_basic_0")->ElementID = "part_xmas_wheel";
    many.Find("part_terra_cockpit_starter_0")->ElementID = "part_acid_cockpit";
    many.Add("part_cave_lamp", "lamp", 1.5f, 1);
    many.Link("part_terra_cockpit_starter_0", "lamp", 1, 1);
    many.Add("part_speedpack_battery", "speed", 2.5f, 1);
    many.Link("lamp", "speed", 2, 1);
    many.Add("part_sand_frame_steel", "steel", -1.5f, 0.5f);
    many.Link("part_terra_battery_small_0", "steel", -1, 0.75f);
    many.Add("pp_terra_crate", "crate", -1.5f, 1.5f);
    many.Link("steel", "crate", -1.5f, 1);
    many.Add("part_terra_repair_kit", "kit", -0.5f, 2);
    many.Link("part_terra_battery_small_0", "kit", -0.5f, 1.5f);
    many.Add("part_sand_battery_large", "large", -1.0f, 3);
    many.Link("kit", "large", -0.5f, 2.5f);
    const struct {
        const char* name;
        Construction rover;
    } rovers[] = {{"starter", Starter()}, {"many_parts", many}};
    for (const auto& r : rovers) {
        SCOPED_TRACE(r.name);
        SetUp();
        // The track's own components have to be known before its prefab is instantiated below.
        Zelv::Track::RegisterTrackComponents();
        engine::DisplayOptions o;
        o.backend = engine::DisplayBackend::Surface;
        o.width = 640, o.height = 360;
        auto display = engine::Display::Open(o);
        ASSERT_NE(display, nullptr);
        // The render system is given the address of a renderer that belongs to this round's
        // display. It is set back to null at the end of the round, before the display goes out of
        // scope.
        engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
        ASSERT_NE(engine::InstantiateTemplate("Assets/GameData/AAResources/Tracks/track_l1_m1.prefab"), nullptr);
        auto* cam = engine::GameObject::Create("MainCamera");
        auto* camera = cam->AddComponent<engine::render::Camera>();
        // Half the view's height in units: 360 pixels show 8 units, which makes 45 pixels to a
        // unit.
        camera->orthographicSize = 4;
        // The sky colour. The pixel check at the end of the round compares against these same
        // three bytes, so the two have to change together.
        camera->background = engine::Color::Hex(0x5DA9E9);
        auto* sun = engine::GameObject::Create("Sun")->AddComponent<engine::render::Light2D>();
        sun->type = engine::render::LightType::Global;
        sun->intensity = 1;
        RoverBlackBox* hub = Build(r.rover);
        ASSERT_NE(hub, nullptr);
        // Moves the whole finished rover to its place on the track through the builder at its
        // root, with the parts keeping their places to one another.
        builder->GetTransform()->SetPosition({2, 1, 0});
        // Last run's shadow, a little behind.
        rs::ReplayStream record;
        // The shadow's record is made from the race rover's own records, with units turned into
        // hundredths: -0.5 becomes -50 and 0.75 becomes 75. Rounding and not cutting keeps a
        // product that falls just short of a whole number from losing one.
        for (const auto& rec : r.rover.records) {
            Zelv::Backend::SubclassRoverModelElement e;
            e.ID = rec.ElementID;
            e.name = rec.ElementName;
            e.position = Zelv::Backend::SubclassPosition{int(std::lround(rec.Position.x * 100)), int(std::lround(rec.Position.y * 100))};
            record.Rover.push_back(e);
        }
        auto* shadowRoot = engine::GameObject::Create("Shadow");
        ASSERT_EQ(BuildShadowRover(*builder, record, *shadowRoot).size(), r.rover.records.size());
        for (int i = 0; i < 25; ++i) engine::Loop::Frame(kStep);
        RaceStandIns().states.state = GameModeState::GAME_RUNING;
        RaceStandIns().pedals.gas = true;
        for (int i = 0; i < 150; ++i) {
            // Camera and shadow are placed from where the cockpit stands before the frame is run,
            // so in the picture the rover is one step of driving ahead of them. The camera looks
            // half a unit right of the cockpit and half a unit above it.
            const auto p = builder->Cockpit()->GetTransform()->Position();
            cam->GetTransform()->SetPosition({p.x + 0.5f, p.y + 0.5f, -10});
            shadowRoot->GetTransform()->SetPosition({p.x - 5.f, p.y - 0.4f, 0});
            engine::Loop::Frame(kStep);
        }
        auto& renderer = display->GetRenderer();
        // Frames have been drawn during the drive, so the target is cleared and one last frame
        // rendered before the pixels are read.
        renderer.Clear(engine::Color::Black);
        engine::render::RenderSystem::RenderFrame();
        auto image = renderer.ReadPixels();
        ASSERT_TRUE(image);
        image->SavePng(out / (std::string(r.name) + ".png"));
        // The cockpit is drawn where it is: the view's centre is not the sky.
        const auto c = image->At(320 - 16, 180 + 16);
        // The pixel lies 16 left of and 16 below the middle, about 0.36 units each way, close to
        // the cockpit that the camera keeps 0.5 units left and below. It counts as sky only if all
        // three channels are within 12 of the background.
        EXPECT_FALSE(std::abs(c.r - 0x5D) < 12 && std::abs(c.g - 0xA9) < 12 && std::abs(c.b - 0xE9) < 12);
        // The display dies at the end of this round, so the render system must let go of its
        // renderer first.
        engine::render::RenderSystem::SetRenderer(nullptr);
        engine::Loop::Reset();
    }
}

// The pilot skinner: skins set the sprites of the slots they name, lay one detail a slot just behind
// it, and leave the rest; catapulting lifts the slot sprites over everything, not the details.
TEST_F(RoverParts, PilotSkinnerDressesTheSlotsASkinNames) {
    using Zelv::Data::SkinPartElement;
    using Zelv::Data::RoverPilotSkinDataItem;
    auto* figure = engine::GameObject::Create("Pilot");
    // Makes a child of the figure with a sprite named after the slot, such as "Parts/pilot_head",
    // on the Rover layer. The order is passed in because the detail and catapult checks count from
    // it.
    auto slot = [&](const char* name, int order) {
        auto* r = engine::GameObject::Create(name, figure)->AddComponent<engine::render::SpriteRenderer>();
        r->sprite = engine::render::SpriteRef(std::string("Parts/pilot_") + name);
        r->SetSortingLayer("Rover");
        r->sortingOrder = order;
        return r;
    };
    auto* skinner = figure->AddComponent<PilotSkinner>();
    // Only head and torso get a renderer. The helm skin below also names the neck, which has none
    // on this figure, so applying it shows that a slot without a renderer is passed over.
    skinner->_headSR = slot("head", 4);
    skinner->_torsoSR = slot("torso", 3);
    // Builds a skin from pairs of slot and model. Each detail gets the same offset, 20 across and
    // -10 up, and these are pixels of the detail's sprite, as the position check shows.
    auto skin = [](std::vector<std::pair<SkinPartElement, std::string>> parts, std::vector<std::pair<SkinPartElement, std::string>> details) {
        RoverPilotSkinDataItem s;
        for (auto& [slot, model] : parts) s._parts.push_back({model, slot});
        for (auto& [slot, model] : details) {
            Zelv::Data::DataItem::RoverPilotSkinPartDetailDataItem d;
            d.Model = model, d.SkinPart = slot, d.OffsetX = 20, d.OffsetY = -10;
            s._details.push_back(d);
        }
        return s;
    };
    const auto helm = skin({{SkinPartElement::Head, "Parts/part_terra_frame_wood"}, {SkinPartElement::Neck, "Parts/pp_terra_crate"}},
                           {{SkinPartElement::Head, "Fx/spark"}});
    const auto bare = skin({{SkinPartElement::Head, ""}}, {});
    const auto unknown = skin({{SkinPartElement::Torso, "Parts/no_such_sprite"}}, {});

    skinner->ApplySkin(helm);
    skinner->ApplySkin(helm);  // again: still one detail on the head
    EXPECT_EQ(skinner->_headSR->sprite.Address(), "Parts/part_terra_frame_wood");
    EXPECT_EQ(skinner->_torsoSR->sprite.Address(), "Parts/pilot_torso");  // not named: kept
    ASSERT_EQ(skinner->_detailsActive.size(), 1u);
    auto* detail = skinner->_detailsActive.at(SkinPartElement::Head).Get();
    ASSERT_NE(detail, nullptr);
    // The detail hangs under the head's transform, so it moves with the head. Its order is 3, one
    // below the head's 4.
    EXPECT_EQ(detail->GetTransform()->Parent(), skinner->_headSR->GetTransform());
    EXPECT_EQ(detail->sortingOrder, 3);
    // The offset is divided by the sprite's pixels per unit: at 100, 20 and -10 pixels would be
    // 0.2 and -0.1 units.
    const float ppu = detail->sprite.Get()->PixelsPerUnit();
    EXPECT_NEAR(detail->GetTransform()->LocalPosition().x, 20 / ppu, 1e-5);
    EXPECT_NEAR(detail->GetTransform()->LocalPosition().y, -10 / ppu, 1e-5);
    // Two renderers, the head's own and one detail: the second ApplySkin left no extra child
    // behind.
    EXPECT_EQ(skinner->_headSR->GetGameObject()->GetComponentsInChildren<engine::render::SpriteRenderer>(true).size(), 2u);

    skinner->ApplySkin(bare);  // no sprite: the head's detail goes, its sprite stays
    EXPECT_EQ(skinner->_headSR->sprite.Address(), "Parts/part_terra_frame_wood");
    EXPECT_TRUE(skinner->_detailsActive.empty());
    // The removed detail is switched off and put in the pool, not destroyed, which is why the
    // pointer taken earlier can still be read here and must come back unchanged when the helm is
    // put on again.
    ASSERT_EQ(skinner->_detailsPool.size(), 1u);
    EXPECT_FALSE(detail->GetGameObject()->ActiveSelf());
    skinner->ApplySkin(unknown);  // a sprite no atlas has counts as none
    EXPECT_EQ(skinner->_torsoSR->sprite.Address(), "Parts/pilot_torso");

    skinner->ApplySkin(helm);  // the pooled detail comes back
    EXPECT_TRUE(skinner->_detailsPool.empty());
    EXPECT_EQ(skinner->_detailsActive.at(SkinPartElement::Head).Get(), detail);
    // The amount is added to each slot's own order, so 4 and 3 become 1004 and 1003 and the head
    // stays in front of the torso. The detail keeps its 3.
    skinner->IncreaseSortingOrder(1000);
    EXPECT_EQ(skinner->_headSR->sortingOrder, 1004);
    EXPECT_EQ(skinner->_torsoSR->sortingOrder, 1003);
    EXPECT_EQ(detail->sortingOrder, 3);

    // The race pilot's figure: its skinner has the head and suit, and a catapult lifts them.
    ASSERT_NE(Build(Starter()), nullptr);
    auto* pilot = builder->Cockpit()->GetGameObject()->GetComponentInChildren<PilotController>(true);
    ASSERT_NE(pilot, nullptr);
    auto* race = pilot->GetComponent<PilotSkinner>();
    ASSERT_TRUE(race && race->_headSR && race->_torsoSR);
    // Read before the catapult, because the order comes from the pilot's template and the check is
    // on the difference of 1000.
    const int head = race->_headSR->sortingOrder;
    pilot->CatapultPilot();
    EXPECT_EQ(race->_headSR->sortingOrder, head + 1000);
}

// Every skin of the catalogue names shipped art, and the race pilot draws every slot: dressed in two
// suits on the starter rover, each slot shows its suit's sprite. Kept in <build>/rover_screens/.
TEST_F(RoverParts, RacePilotWearsEverySkinOfTheCatalogue) {
    namespace fs = std::filesystem;
    using Zelv::Data::SkinsManager;
    const auto& skins = SkinsManager::Instance();
    // With no skins the loop below would check nothing and pass.
    ASSERT_GT(skins.Count(), 0u);
    for (const auto& id : skins.GetAllItemsID()) {
        const auto skin = skins.GetGameItemByID(id);
        ASSERT_NE(skin, nullptr) << id;
        for (const auto& part : skin->GetSkinPartDataItem()) EXPECT_TRUE(ArtExists(part.Model)) << id << " " << part.Model;
        for (const auto& d : skin->GetSkinPartDetailItem()) EXPECT_TRUE(ArtExists(d.Model)) << id << " " << d.Model;
    }
    const fs::path out = fs::path(ROVER_BINARY_DIR) / "rover_screens";
    fs::create_directories(out);
    for (const char* suit : {"astro", "hazmat"}) {
        SCOPED_TRACE(suit);
        SetUp();
        engine::DisplayOptions o;
        o.backend = engine::DisplayBackend::Surface;
        o.width = 320, o.height = 240;
        auto display = engine::Display::Open(o);
        ASSERT_NE(display, nullptr);
        engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
        auto* cam = engine::GameObject::Create("MainCamera");
        auto* camera = cam->AddComponent<engine::render::Camera>();
        // Half the view's height is 1 unit, so 240 pixels show 2 units and one unit is 120 pixels.
        camera->orthographicSize = 1;
        camera->background = engine::Color::Hex(0x5DA9E9);
        auto* sun = engine::GameObject::Create("Sun")->AddComponent<engine::render::Light2D>();
        sun->type = engine::render::LightType::Global;
        sun->intensity = 1;
        ASSERT_NE(Build(Starter()), nullptr);
        auto* skinner = builder->Cockpit()->GetGameObject()->GetComponentInChildren<PilotSkinner>(true);
        ASSERT_NE(skinner, nullptr);
        // The pilot as built must already have a renderer and shipped art in each slot, before any
        // suit is put on. A failure here lies with the template, one further down with the skins.
        for (auto member : PilotSkinner::SlotMembers()) {
            ASSERT_TRUE(skinner->*member);
            EXPECT_TRUE(ArtExists((skinner->*member)->sprite.Address())) << (skinner->*member)->sprite.Address();
        }
        // A suit is spread over several skins whose ids begin with "pilot_" and the suit's name.
        // They are put on one after another, each filling the slots it names.
        for (const auto& id : skins.GetAllItemsID())
            if (id.find(std::string("pilot_") + suit) == 0) skinner->ApplySkin(*skins.GetGameItemByID(id));
        // Each slot must now show a sprite whose address starts with the suit's name, such as
        // "Pilot/astro_". A slot that none of the suit's skins names would keep its old sprite and
        // fail here.
        for (auto member : PilotSkinner::SlotMembers()) {
            const std::string address = (skinner->*member)->sprite.Address();
            EXPECT_EQ(address.rfind(std::string("Pilot/") + suit + "_", 0), 0u) << address;
        }
        for (int i = 0; i < 10; ++i) engine::Loop::Frame(kStep);
        const auto p = skinner->_headSR->GetTransform()->Position();
        // Aimed 0.3 units below the head, which brings more of the body into view and puts the
        // head 36 pixels above the middle.
        cam->GetTransform()->SetPosition({p.x, p.y - 0.3f, -10});
        auto& renderer = display->GetRenderer();
        renderer.Clear(engine::Color::Black);
        engine::render::RenderSystem::RenderFrame();
        auto image = renderer.ReadPixels();
        ASSERT_TRUE(image);
        image->SavePng(out / (std::string("pilot_") + suit + ".png"));
        // Rows count downwards, so 120 - 48 is 48 pixels or 0.4 units above the middle, about 0.1
        // above the head's own position.
        const auto c = image->At(160, 120 - 48);  // the helmet, not the sky
        EXPECT_FALSE(std::abs(c.r - 0x5D) < 12 && std::abs(c.g - 0xA9) < 12 && std::abs(c.b - 0xE9) < 12);
        // As with the rover pictures, the renderer is taken away before the display that owns it
        // is gone.
        engine::render::RenderSystem::SetRenderer(nullptr);
        engine::Loop::Reset();
    }
}

// A part in a fluid has its fluid camera drawing its stain until it leaves; other triggers leave it off.
TEST_F(RoverParts, PartsGetDirtyInAFluidAndCleanOnLeaving) {
    Construction c = Starter();
    c.Add("part_sand_frame_steel", "steel", -0.5f, 2);
    c.Link("part_terra_battery_small_0", "steel", -0.5f, 1.5f);
    RoverBlackBox* hub = Build(c);
    ASSERT_NE(hub, nullptr);
    auto* steel = Part("steel");
    // The dirt is looked up through the hub by part, and a part that carries none gives null, as
    // the wheel does at the end of this test.
    auto* dirt = hub->DirtOf(steel);
    ASSERT_TRUE(dirt && dirt->_fluidCamera && dirt->_mainSprite);
    EXPECT_FALSE(dirt->_fluidCamera->Enabled());
    auto* water = engine::GameObject::Create("Water");
    // The layer is what marks this object as a fluid. The coin is created the same way but is
    // given no layer.
    water->SetLayer(Zelv::Presets::LayerPresets::Water);
    auto* coin = engine::GameObject::Create("Coin");
    // The coin comes first, while the dirt is still off, so a part that reacted to just any
    // trigger would be caught here.
    steel->OnPartTriggerEnter(coin);
    EXPECT_FALSE(dirt->RenderEnabled());
    steel->OnPartTriggerEnter(water);
    EXPECT_TRUE(dirt->RenderEnabled());
    EXPECT_TRUE(dirt->_fluidCamera->Enabled());
    // Leaving the water must switch the camera off again, so it draws only while the part is in
    // the fluid.
    steel->OnPartTriggerExit(water);
    EXPECT_FALSE(dirt->_fluidCamera->Enabled());
    EXPECT_EQ(hub->DirtOf(Part("part_terra_wheel_basic_0")), nullptr);  // wheels carry none
}

}  // namespace
