// Scenes and templates as content: field values, references, load errors, async scene loads,
// DontDestroyOnLoad across single loads.
#include "KernelTestSupport.h"

#include "engine/base/EnumNames.h"
#include "engine/base/Paths.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Template.h"

#include <nlohmann/json.hpp>

using namespace engine;
using kt::Events;
using Strings = std::vector<std::string>;

namespace gear {
// The values have a gap: Huge is 5, not 2. Content names this enum by text, so "Huge" has to map
// through the name list and not by position.
#define GEAR_KIND(X) X(Small, 0) X(Large, 1) X(Huge, 5)
ROVER_NAMED_ENUM(GearKind, int, GEAR_KIND)
enum class Plain { A, B, C };
// Float channels from 0 to 1, unlike the byte channels of Shade. The template fills one from a hex
// string and the other from a list, which covers both notations and both channel types.
struct Tint {
    float r = 1, g = 1, b = 1, a = 1;
};
// Alpha defaults to 0 here, yet the test expects 255 after loading the three-number list [10, 20,
// 30]. The opaque alpha therefore comes from the loader and not from this default.
struct Shade {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct Tuning {
    std::string id;
    int count = 0;
};
// Generates the JSON conversions for Tuning. It has to stay in Tuning's namespace to be found by
// argument-dependent lookup, and a new member must be added to the list to be read. A listed key
// that is absent from the JSON makes the conversion throw.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Tuning, id, count)

class Gear : public Component {
public:
    // Gears constructed minus gears destroyed, stored template trees included. The load error
    // tests compare it before and after to show that a half-built tree was freed.
    static inline int live = 0;
    Gear() { ++live; }
    ~Gear() override { --live; }

    int teeth = 0;
    float radius = 0;
    double ratio = 0;
    bool spinning = false;
    std::string label;
    GearKind kind = GearKind::Small;
    Plain plain = Plain::A;
    Vector3 offset;
    Vector2 size;
    Quaternion tilt;
    Tint tint;
    Shade shade;
    std::vector<int> stages;
    std::vector<Ref<GameObject>> chain;
    Tuning tuning;
    Ref<GameObject> hub;
    Ref<Gear> partner;
    Ref<Transform> pivot;
    TemplateRef spare;
    // Deliberately left out of DeclareFields, so content cannot set it and a true value proves
    // that Awake ran with both references in place.
    bool refsInAwake = false;

    void Awake() override { refsInAwake = hub && partner; }

    // The strings are the keys accepted under "fields" in content; a key that is not declared here
    // is a load error. There are 19 of them, a number checked below, so adding a field means
    // updating that test.
    static void DeclareFields(Fields<Gear>& f) {
        f.Add("teeth", &Gear::teeth).Add("radius", &Gear::radius).Add("ratio", &Gear::ratio).Add("spinning", &Gear::spinning);
        f.Add("label", &Gear::label).Add("kind", &Gear::kind).Add("plain", &Gear::plain).Add("offset", &Gear::offset);
        f.Add("size", &Gear::size).Add("tilt", &Gear::tilt).Add("tint", &Gear::tint).Add("shade", &Gear::shade);
        f.Add("stages", &Gear::stages).Add("chain", &Gear::chain).Add("tuning", &Gear::tuning).Add("hub", &Gear::hub);
        f.Add("partner", &Gear::partner).Add("pivot", &Gear::pivot).Add("spare", &Gear::spare);
    }
};
ROVER_REGISTER_COMPONENT(Gear)

// A registered subclass: the base fields come along.
class BigGear : public Gear {
public:
    int extra = 0;
    // Include brings in the fields of Gear. Without it "teeth" would be an unknown field on a
    // BigGear.
    static void DeclareFields(Fields<BigGear>& f) { f.Include<Gear>().Add("extra", &BigGear::extra); }
};
ROVER_REGISTER_COMPONENT(BigGear)
}  // namespace gear

namespace {

using gear::Gear;

// Probe has no DeclareFields of its own, so its fields are passed in as a lambda. Registration
// runs during static initialisation, before the tests, and the result is kept so that a test can
// assert it.
const bool probeRegistered = RegisterComponent<kt::Probe>("Probe", [](Fields<kt::Probe>& f) {
    f.Add("id", &kt::Probe::id).Add("perFrame", &kt::Probe::perFrame);
});

// The valid template from which the error cases are derived. References are paths that start at
// the root's name, with ":Type" added for a component. The gears on Rover and Wheel refer to each
// other, so neither can be resolved until both exist. Wheel is inactive and its gear disabled, to
// check that these states survive copying.
const char* const kRover = R"({
  "name": "Rover", "layer": 3, "tag": "Player",
  "transform": {"position": [1, 2], "rotation": 90, "scale": 2},
  "components": [{"type": "Gear", "fields": {
      "teeth": 12, "radius": 0.5, "ratio": 2.5, "spinning": true, "label": "front", "kind": "Huge", "plain": 2,
      "offset": [1, 2, 3], "size": {"x": 3, "y": 4}, "tilt": [0, 0, 45], "tint": "#FF000080", "shade": [10, 20, 30],
      "stages": [1, 2, 3], "chain": ["Rover/Body", "Rover/Body/Wheel"], "tuning": {"id": "x", "count": 2},
      "hub": "Rover/Body", "partner": "Rover/Body/Wheel:Gear", "pivot": "Rover/Body/Wheel", "spare": "Tests/spare"}}],
  "children": [{"name": "Body", "children": [
      {"name": "Wheel", "active": false,
       "components": [{"type": "Gear", "enabled": false, "fields": {"partner": "Rover:Gear", "hub": null}}]}]}]
})";

class KernelContentTest : public kt::KernelTest {
protected:
    void SetUp() override {
        // The base goes first here and in TearDown: objects are destroyed before the texts they
        // came from are dropped. The registered texts outlive a test, so without the clearing a
        // later test could load an address it never set.
        KernelTest::SetUp();
        ClearObjectTexts();
    }
    void TearDown() override {
        KernelTest::TearDown();
        ClearObjectTexts();
    }
};

TEST_F(KernelContentTest, TemplateWithReferencesInstantiatesIntoIndependentCopies) {
    ASSERT_TRUE(probeRegistered);
    SetObjectText("Tests/rover", kRover);
    // Needed because the "spare" field of the rover names this address.
    SetObjectText("Tests/spare", R"({"name": "Spare"})");
    auto* garage = GameObject::Create("Garage");
    // Two copies under one parent, so that a reference leaking from one copy into the other, or
    // into the stored tree, shows up below.
    GameObject* a = InstantiateTemplate("Tests/rover", garage);
    GameObject* b = InstantiateTemplate("Tests/rover", garage);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), "Rover(Clone)");
    EXPECT_EQ(a->Parent(), garage);
    EXPECT_EQ(a->Layer(), 3);
    EXPECT_EQ(a->Tag(), "Player");
    EXPECT_NEAR(a->GetTransform()->LocalPosition().y, 2, 1e-6);
    // A single number for rotation is an angle about z, and a single number for scale applies to
    // all three axes, hence the check on z below.
    EXPECT_NEAR(a->GetTransform()->LocalEulerAngles().z, 90, 1e-3);
    EXPECT_NEAR(a->GetTransform()->LocalScale().z, 2, 1e-6);

    auto* g = a->GetComponent<Gear>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->teeth, 12);
    EXPECT_FLOAT_EQ(g->radius, 0.5f);
    EXPECT_DOUBLE_EQ(g->ratio, 2.5);
    EXPECT_TRUE(g->spinning);
    EXPECT_EQ(g->label, "front");
    EXPECT_EQ(g->kind, gear::GearKind::Huge);
    // Plain has no name list, so content gives its number: 2 is C.
    EXPECT_EQ(g->plain, gear::Plain::C);
    EXPECT_EQ(g->offset, (Vector3{1, 2, 3}));
    EXPECT_EQ(g->size, (Vector2{3, 4}));
    EXPECT_NEAR(g->tilt.EulerAngles().z, 45, 1e-3);
    EXPECT_FLOAT_EQ(g->tint.r, 1);
    EXPECT_FLOAT_EQ(g->tint.g, 0);
    // The last hex pair of "#FF000080" is 0x80, or 128 of 255, about 0.502.
    EXPECT_NEAR(g->tint.a, 128 / 255.0, 1e-6);
    EXPECT_EQ(g->shade.g, 20);
    EXPECT_EQ(g->shade.a, 255);
    EXPECT_EQ(g->stages, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g->tuning.id, "x");
    EXPECT_EQ(g->tuning.count, 2);
    // The field holds a reference to a template, not to an object in the scene: Get yields the
    // template, and its root keeps the plain name without "(Clone)".
    ASSERT_NE(g->spare.Get(), nullptr);
    EXPECT_EQ(g->spare.Get()->Root()->Name(), "Spare");

    GameObject* body = a->FindChild("Body");
    GameObject* wheel = a->FindChild("Body/Wheel");
    ASSERT_TRUE(body && wheel);
    auto* wheelGear = wheel->GetComponent<Gear>();
    EXPECT_EQ(g->hub.Get(), body);  // into this copy, not the stored tree or the other copy
    EXPECT_EQ(g->partner.Get(), wheelGear);
    EXPECT_EQ(g->pivot.Get(), wheel->GetTransform());
    ASSERT_EQ(g->chain.size(), 2u);
    EXPECT_EQ(g->chain[1].Get(), wheel);
    // The other half of the cycle: Wheel's gear points back up to the root's gear of the same
    // copy.
    EXPECT_EQ(wheelGear->partner.Get(), g);
    // An explicit null in the text is accepted and leaves the reference empty.
    EXPECT_FALSE(wheelGear->hub);
    EXPECT_FALSE(wheelGear->Enabled());
    EXPECT_FALSE(wheel->ActiveInHierarchy());
    // Shows the order inside instantiation: fields and references are filled in for the whole tree
    // before Awake is called.
    EXPECT_TRUE(g->refsInAwake);

    auto* gb = b->GetComponent<Gear>();
    EXPECT_EQ(gb->partner.Get(), b->FindChild("Body/Wheel")->GetComponent<Gear>());
    EXPECT_NE(gb->partner.Get(), g->partner.Get());
    // Stored tree: never active, never woken, not found by searches.
    const Template* t = Templates::Load("Tests/rover");
    EXPECT_FALSE(t->Root()->ActiveInHierarchy());
    EXPECT_FALSE(t->Root()->GetComponent<Gear>()->refsInAwake);
    // Six gears exist: two in the stored tree and two in each copy. The stored ones are skipped,
    // and so are those on the inactive wheels, which leaves the root gear of a and of b.
    EXPECT_EQ(FindObjectsOfType<Gear>().size(), 2u);
}

TEST_F(KernelContentTest, DerivedTypeKeepsBaseFieldsAndRegistrationIsByName) {
    SetObjectText("Tests/big", R"({"name": "Big", "components": [{"type": "BigGear", "fields": {"teeth": 40, "extra": 2}}]})");
    GameObject* go = InstantiateTemplate("Tests/big");
    auto* big = go->GetComponent<gear::BigGear>();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->teeth, 40);
    EXPECT_EQ(big->extra, 2);
    // Looking up the base type also finds a derived component.
    EXPECT_EQ(go->GetComponent<Gear>(), big);
    EXPECT_EQ(ComponentType::Find("BigGear"), &TypeOf<gear::BigGear>());
    EXPECT_TRUE(RegisterComponent<Gear>("Gear"));  // again under the same name: fine, nothing doubled
    // Still the 19 fields that DeclareFields adds; a repeated registration that appended them
    // again would give 38.
    EXPECT_EQ(TypeOf<Gear>().Fields().size(), 19u);
    LogCapture cap;
    // A type keeps its first name. Asking for a second one returns false and logs instead of
    // renaming it, as content refers to the type by that name.
    EXPECT_FALSE(RegisterComponent<Gear>("Cog"));
    EXPECT_TRUE(cap.ContainsSubstring("ComponentType.Register:"));
}

// One way to damage the template. The expected text is compared as a prefix, which lets the JSON
// case pass whatever detail the parser appends.
struct ErrorCase {
    const char* what;
    std::string text;
    std::string expected;
};

// Parses a fresh copy on each call, so changes do not pile up. As a case differs from a working
// template in one place, the reported error can come from that place alone.
std::string RoverWith(const std::function<void(nlohmann::json&)>& change) {
    auto j = nlohmann::json::parse(kRover);
    change(j);
    return j.dump();
}

TEST_F(KernelContentTest, LoadErrorsNameTheAddressAndTheObjectPathAndBuildNothing) {
    using nlohmann::json;
    // The explicit return type matters: without it the lambda would return a copy of the fields
    // and the edits would be lost.
    auto rootFields = [](json& j) -> json& { return j["components"][0]["fields"]; };
    // The messages share a pattern: address, object path, then type and field where one is
    // involved. An object without a name has no path of its own, so it is given by its index, as
    // in "Rover/children[0]". The out-of-range case uses 10^12, which is valid JSON but does not
    // fit the int behind "teeth".
    const ErrorCase cases[] = {
        {"unknown type", RoverWith([](json& j) { j["children"][0]["components"] = json::parse(R"([{"type": "Gaer"}])"); }),
         "Tests/bad: Rover/Body: unknown component type \"Gaer\""},
        {"unknown field", RoverWith([&](json& j) { rootFields(j)["teeths"] = 1; }), "Tests/bad: Rover: Gear has no field \"teeths\""},
        {"wrong field type", RoverWith([&](json& j) { rootFields(j)["radius"] = "big"; }),
         "Tests/bad: Rover: Gear.radius: expected number, got string"},
        {"integer out of range", RoverWith([&](json& j) { rootFields(j)["teeth"] = 1000000000000LL; }),
         "Tests/bad: Rover: Gear.teeth: integer out of range"},
        {"unknown enum name", RoverWith([&](json& j) { rootFields(j)["kind"] = "Giant"; }),
         "Tests/bad: Rover: Gear.kind: unknown enum name \"Giant\""},
        {"bad list element", RoverWith([&](json& j) { rootFields(j)["stages"] = json::parse(R"([1, "x"])"); }),
         "Tests/bad: Rover: Gear.stages: [1]: expected integer, got string"},
        {"bad colour", RoverWith([&](json& j) { rootFields(j)["tint"] = "red"; }), "Tests/bad: Rover: Gear.tint: expected \"#RRGGBB\""},
        {"broken reference", RoverWith([&](json& j) { rootFields(j)["hub"] = "Rover/Nope"; }),
         "Tests/bad: Rover: Gear.hub: broken reference \"Rover/Nope\""},
        {"reference in a child", RoverWith([](json& j) { j["children"][0]["children"][0]["components"][0]["fields"]["hub"] = "Car"; }),
         "Tests/bad: Rover/Body/Wheel: Gear.hub: broken reference \"Car\""},
        {"no such component on the object", RoverWith([&](json& j) { rootFields(j)["partner"] = "Rover/Body:Gear"; }),
         "Tests/bad: Rover: Gear.partner: broken reference \"Rover/Body:Gear\" (no Gear on Rover/Body)"},
        {"object without that component type", RoverWith([&](json& j) { rootFields(j)["partner"] = "Rover/Body"; }),
         "Tests/bad: Rover: Gear.partner: reference \"Rover/Body\": object has no gear::Gear"},
        {"component where an object is expected", RoverWith([&](json& j) { rootFields(j)["hub"] = "Rover:Gear"; }),
         "Tests/bad: Rover: Gear.hub: reference \"Rover:Gear\": expects an object, not a component"},
        {"unknown object key", RoverWith([](json& j) { j["children"][0]["colour"] = 1; }), "Tests/bad: Rover/Body: unknown key \"colour\""},
        {"missing name", RoverWith([](json& j) { j["children"][0].erase("name"); }), "Tests/bad: Rover/children[0]: missing \"name\""},
        {"bad layer", RoverWith([](json& j) { j["layer"] = 40; }), "Tests/bad: Rover: bad layer 40"},
        {"not JSON", "{\"name\": ", "Tests/bad: not valid JSON"},
    };
    // Taken as a baseline, so the check does not depend on how many gears are alive when the test
    // begins.
    const int liveBefore = Gear::live;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetObjectText("Tests/bad", c.text);
        LogCapture cap;
        std::string error;
        EXPECT_EQ(Templates::Load("Tests/bad", &error), nullptr);
        // Position 0 means that the error starts with the expected text; the full error is printed
        // if it does not.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        EXPECT_TRUE(cap.Contains("Templates.Load: " + error));
        // A failed load must not leave the address marked as loaded, or the next case, which
        // reuses it, would not be read afresh.
        EXPECT_FALSE(Templates::IsLoaded("Tests/bad"));
        EXPECT_EQ(Gear::live, liveBefore);
    }
    std::string error;
    EXPECT_EQ(InstantiateTemplate("Tests/missing"), nullptr);
    EXPECT_EQ(Templates::Load("Tests/missing", &error), nullptr);
    EXPECT_EQ(error, "Tests/missing: not found");
    // No failed load, nor the failed instantiation, may leave an object behind in the active
    // scene.
    EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootGameObjects().empty());
}

TEST_F(KernelContentTest, TemplateFileFoundThroughTheContentFolder) {
    // The folder is global state, so it is put back right after the load. This has to happen
    // before the ASSERT, which returns from the test on failure and would leave the test folder
    // set for later tests.
    const auto saved = paths::ContentDir();
    paths::SetContentDir(ROVER_TEST_DIR "/data");
    const Template* lamp = Templates::Load("templates/lamp");
    paths::SetContentDir(saved);
    ASSERT_NE(lamp, nullptr);
    GameObject* go = Instantiate(lamp);
    ASSERT_EQ(go->ChildCount(), 1);
    EXPECT_EQ(go->GetChild(0)->GetComponent<kt::Probe>()->id, "Bulb");
    // Awake and OnEnable run inside Instantiate. Start is missing because it waits for a frame,
    // and no frame is run here.
    EXPECT_EQ(Events(), (Strings{"Bulb.Awake", "Bulb.OnEnable"}));
}

// Both scenes turn per-frame notes off, so the event lists below hold lifecycle hooks only.
const char* const kGarageScene = R"({"name": "Garage", "objects": [
    {"name": "Stand", "components": [{"type": "Probe", "fields": {"id": "Stand", "perFrame": false}}],
     "children": [{"name": "Light", "components": [{"type": "Probe", "fields": {"id": "Light", "perFrame": false}}]}]}]})";
const char* const kTrackScene = R"({"name": "Track", "objects": [
    {"name": "Road", "components": [{"type": "Probe", "fields": {"id": "Road", "perFrame": false}}]}]})";

TEST_F(KernelContentTest, SceneLoadReportsProgressWaitsForActivationAndCompletesInALaterFrame) {
    SetObjectText("Scenes/Garage", kGarageScene);
    // Fetched before the load so that the test can show later that the additive load neither
    // replaced it nor took over as the active scene.
    Scene* first = SceneManager::GetActiveScene();
    auto op = SceneManager::LoadSceneAsync("Scenes/Garage", LoadSceneMode::Additive, /*activateOnLoad=*/false);
    // Starts at a value no frame can have, so a callback that never ran is told apart from one
    // that ran in frame 0.
    int64_t doneFrame = -1;
    int callbacks = 0;
    op->OnCompleted([&](SceneOperation& o) {
        doneFrame = Time::frameCount;
        ++callbacks;
        EXPECT_TRUE(o.Succeeded());
    });
    EXPECT_FLOAT_EQ(op->Progress(), 0);
    std::vector<float> progress;
    // With activation held back, progress stops at 0.9 however many frames pass; the last tenth
    // stands for activation.
    for (int f = 0; f < 4; ++f) {
        Loop::Frame(0.02);
        progress.push_back(op->Progress());
    }
    EXPECT_EQ(progress, (std::vector<float>{0.9f, 0.9f, 0.9f, 0.9f}));
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(Events().empty());  // built, not woken
    EXPECT_TRUE(FindObjectsOfType<kt::Probe>().empty());
    EXPECT_EQ(SceneManager::SceneCount(), 1);

    // Allowing activation is a request; the next frame carries it out and completes the operation.
    op->SetAllowSceneActivation(true);
    Loop::Frame(0.02);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1);
    // Four waiting frames and the activating one, counted from the 0 that the fixture's reset
    // leaves.
    EXPECT_EQ(doneFrame, 5);
    EXPECT_EQ(callbacks, 1);
    // Parent before child, with Awake and OnEnable paired on each object. Start is absent:
    // activation comes after the frame's Start calls, so it follows in the next frame.
    EXPECT_EQ(Events(), (Strings{"Stand.Awake", "Stand.OnEnable", "Light.Awake", "Light.OnEnable"}));
    ASSERT_EQ(SceneManager::SceneCount(), 2);
    Scene* garage = op->GetScene().Get();
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->Name(), "Garage");
    EXPECT_EQ(SceneManager::LoadedScenes(), (std::vector<Scene*>{first, garage}));
    EXPECT_EQ(SceneManager::GetActiveScene(), first);  // additive: the active scene stays
    EXPECT_EQ(SceneManager::GetSceneByAddress("Scenes/Garage"), garage);

    Loop::Frame(0.02);  // Start
    Events().clear();
    auto unload = SceneManager::UnloadSceneAsync("Scenes/Garage");
    // Unloading is also deferred, so nothing has been destroyed until the next frame has run.
    EXPECT_FALSE(unload->IsDone());
    Loop::Frame(0.02);
    EXPECT_TRUE(unload->Succeeded());
    // Both objects are disabled before either is destroyed, so an OnDisable can still reach the
    // other object of the scene.
    EXPECT_EQ(Events(), (Strings{"Stand.OnDisable", "Light.OnDisable", "Stand.OnDestroy", "Light.OnDestroy"}));
    // The operation holds a reference that empties itself on unload; the raw pointer taken above
    // now dangles and must not be used.
    EXPECT_FALSE(op->GetScene());
    EXPECT_EQ(SceneManager::SceneCount(), 1);
}

TEST_F(KernelContentTest, DontDestroyOnLoadSurvivesSingleLoads) {
    SetObjectText("Scenes/Garage", kGarageScene);
    SetObjectText("Scenes/Track", kTrackScene);
    auto* keeper = GameObject::Create("Keeper");
    kt::AddProbe(keeper, "Keeper");
    DontDestroyOnLoad(keeper);
    kt::AddProbe(GameObject::Create("Temp"), "Temp");
    // A Ref turns false when its object is destroyed, which makes it a reliable witness of
    // survival where a raw pointer would not be.
    Ref<GameObject> keep = keeper;
    Loop::Frame(0.02);  // Start
    Events().clear();

    auto op = SceneManager::LoadSceneAsync("Scenes/Garage");
    // A successful load takes two frames: it is built in the first and activated in the second.
    Loop::RunFrames(2, 0.02);
    ASSERT_TRUE(op->Succeeded());
    // The old scene is torn down completely before the new one wakes, so the two never have live
    // objects at once. Keeper has no entry at all: it is neither disabled nor enabled again by the
    // change.
    EXPECT_EQ(Events(), (Strings{"Temp.OnDisable", "Temp.OnDestroy", "Stand.Awake", "Stand.OnEnable", "Light.Awake", "Light.OnEnable"}));
    EXPECT_TRUE(keep);
    EXPECT_EQ(keeper->GetScene(), SceneManager::PersistentScene());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Garage");
    // The persistent scene is not counted.
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    auto probes = FindObjectsOfType<kt::Probe>();
    ASSERT_EQ(probes.size(), 3u);
    // Searches list persistent objects ahead of those of the loaded scene.
    EXPECT_EQ(probes[0]->id, "Keeper");
    EXPECT_EQ(probes[1]->id, "Stand");

    Events().clear();
    SceneManager::LoadSceneAsync("Scenes/Track");
    Loop::RunFrames(2, 0.02);
    EXPECT_TRUE(keep);
    EXPECT_EQ(kt::EventsOf("Keeper"), Strings{});
    // Stand gets its Start during this second load, which shows that the old scene keeps running
    // until the new one is ready to replace it.
    EXPECT_EQ(kt::EventsOf("Stand"), (Strings{"Stand.Start", "Stand.OnDisable", "Stand.OnDestroy"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Track");
    // New parentless objects go to the active scene, not the persistent one.
    EXPECT_EQ(GameObject::Create("Fresh")->GetScene(), SceneManager::GetActiveScene());
}

TEST_F(KernelContentTest, FailedSceneLoadIsReportedAndLeavesTheScenesAsTheyWere) {
    // Stand is valid and Pit is not, so the load fails with part of the scene already described.
    // That tests the clean-up and not just the rejection.
    SetObjectText("Scenes/Broken", R"({"name": "Broken", "objects": [
        {"name": "Stand", "components": [{"type": "Probe", "fields": {"id": "Stand"}}]},
        {"name": "Pit", "components": [{"type": "Gear", "fields": {"hub": "Stand/Missing"}}]}]})");
    kt::AddProbe(GameObject::Create("Old"), "Old");
    Loop::Frame(0.02);  // Start
    Events().clear();
    const int liveBefore = Gear::live;
    struct Case {
        const char* address;
        std::string expected;
    };
    const Case cases[] = {
        {"Scenes/Broken", "Scenes/Broken: Pit: Gear.hub: broken reference \"Stand/Missing\""},
        {"Scenes/Nowhere", "Scenes/Nowhere: not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        LogCapture cap;
        // The default mode replaces the current scene, so errors have to surface before anything
        // old is unloaded.
        auto op = SceneManager::LoadSceneAsync(c.address);
        bool called = false;
        op->OnCompleted([&](SceneOperation&) { called = true; });
        // One frame is enough for a failure, as there is no activation to wait for.
        Loop::Frame(0.02);
        EXPECT_TRUE(op->IsDone());
        EXPECT_FALSE(op->Succeeded());
        EXPECT_EQ(op->Error(), c.expected);
        // The completion callback runs for failures too, so a caller has to check Succeeded inside
        // it.
        EXPECT_TRUE(called);
        EXPECT_TRUE(cap.Contains("SceneManager.LoadSceneAsync: " + c.expected));
        EXPECT_TRUE(Events().empty());  // nothing woke, nothing of the old scene was unloaded
        // The gear built for Pit, if any, has been freed again.
        EXPECT_EQ(Gear::live, liveBefore);
        EXPECT_EQ(SceneManager::SceneCount(), 1);
    }
    LogCapture cap;
    auto unload = SceneManager::UnloadSceneAsync("Scenes/Nowhere");
    // Nothing has to be torn down, so the operation is finished on return, without a frame. A
    // failed operation is returned rather than null, and callers can query it as usual.
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FALSE(unload->Succeeded());
    EXPECT_TRUE(cap.ContainsSubstring("SceneManager.UnloadSceneAsync: Scenes/Nowhere"));
}

TEST_F(KernelContentTest, LoadsStartByPriorityAndActivateInCallOrder) {
    SetObjectText("Scenes/Garage", kGarageScene);
    SetObjectText("Scenes/Track", kTrackScene);
    auto low = SceneManager::LoadSceneAsync("Scenes/Garage", LoadSceneMode::Additive, true, 0);
    // Called second but with the higher priority, 10 against 0. The scene list still follows the
    // order of the calls: Garage at 0, Track at 1.
    auto high = SceneManager::LoadSceneAsync("Scenes/Track", LoadSceneMode::Additive, true, 10);
    Loop::RunFrames(2, 0.02);
    ASSERT_TRUE(low->Succeeded() && high->Succeeded());
    // Nothing in this test asked for the active scene or created an object beforehand, so no
    // default scene exists to make it three.
    ASSERT_EQ(SceneManager::SceneCount(), 2);
    EXPECT_EQ(SceneManager::GetSceneAt(0)->Name(), "Garage");
    EXPECT_EQ(SceneManager::GetSceneAt(1)->Name(), "Track");
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Garage");  // the first one, as none was loaded
    // Created in the active scene, Garage, so the move to Track is a real change.
    auto* moved = GameObject::Create("Moved");
    EXPECT_TRUE(SceneManager::MoveGameObjectToScene(moved, SceneManager::GetSceneAt(1)));
    EXPECT_EQ(moved->GetScene()->Name(), "Track");
}

}  // namespace
