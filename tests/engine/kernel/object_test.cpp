// Objects and components: activation cascades, deferred destroy and weak handles, hierarchy,
// transforms, searches, copies.
#include "KernelTestSupport.h"

#include "engine/kernel/Fields.h"
#include "engine/kernel/Scene.h"

using namespace engine;
using kt::Events;
using kt::EventsOf;

namespace {

using Strings = std::vector<std::string>;

// Builds small object trees, acts on them, and compares either the log of hook calls or the
// resulting state with literal expectations. Probes write entries such as "P.Awake" to the log
// behind Events(), and the tests compare whole sequences, so order and absence of hooks count as
// much as presence. A test that measures one action clears the log just before it. Loop::Frame
// carries Start, Update and deferred destroys, so checks placed before and after it see different
// states. Ref handles are taken while an object lives, because a raw pointer must not be followed
// once it is gone.
class KernelObjectTest : public kt::KernelTest {};

// P -> C1 -> G, and C2 (inactive itself) under P.
struct Tree {
    GameObject *p, *c1, *g, *c2;
    Tree() {
        p = GameObject::Create("P");
        c1 = GameObject::Create("C1", p);
        g = GameObject::Create("G", c1);
        c2 = GameObject::Create("C2", p);
        // Switched off before its probe is added below, so that probe logs nothing until C2 first
        // becomes active in the hierarchy.
        c2->SetActive(false);
        kt::AddProbe(p, "P");
        kt::AddProbe(c1, "C1");
        kt::AddProbe(g, "G");
        // A second probe on the same object lets the expected lists fix the order of components
        // within one object: G before G2.
        kt::AddProbe(g, "G2");
        kt::AddProbe(c2, "C2");
    }
};

TEST_F(KernelObjectTest, ActivationCascadesInHierarchyOrder) {
    Tree t;
    // C2's component was added to an inactive object: it has not woken yet.
    EXPECT_EQ(Events(), (Strings{"P.Awake", "P.OnEnable", "C1.Awake", "C1.OnEnable", "G.Awake", "G.OnEnable", "G2.Awake", "G2.OnEnable"}));
    struct Step {
        GameObject* target;
        bool active;
        Strings expected;
    };
    // The rows run in sequence on one tree, so each depends on the state the earlier ones left;
    // inserting or moving a row changes later expectations. For instance, turning c1 back on logs
    // only C1.OnEnable because g was switched off in the row before. C2 gets Awake when p returns,
    // while the others, already woken, get just OnEnable.
    const Step steps[] = {
        {t.p, false, {"P.OnDisable", "C1.OnDisable", "G.OnDisable", "G2.OnDisable"}},
        {t.c2, true, {}},  // parent inactive: still asleep
        {t.p, true, {"P.OnEnable", "C1.OnEnable", "G.OnEnable", "G2.OnEnable", "C2.Awake", "C2.OnEnable"}},
        {t.c1, false, {"C1.OnDisable", "G.OnDisable", "G2.OnDisable"}},
        {t.g, false, {}},  // under an inactive parent already
        {t.c1, true, {"C1.OnEnable"}},
        {t.g, true, {"G.OnEnable", "G2.OnEnable"}},
        {t.g, true, {}},  // no change, no hooks
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.target->Name() + (s.active ? " on" : " off"));
        Events().clear();
        s.target->SetActive(s.active);
        EXPECT_EQ(Events(), s.expected);
        // The object's own flag changes even when no hook fires, as when c2 is turned on under the
        // inactive p.
        EXPECT_EQ(s.target->ActiveSelf(), s.active);
    }
    EXPECT_TRUE(t.g->ActiveInHierarchy());
}

TEST_F(KernelObjectTest, DisabledComponentWakesButIsNotEnabled) {
    auto* go = GameObject::Create("A");
    // With the object off first, the probe can be disabled before it wakes; on an active object
    // AddProbe would log Awake and OnEnable at once.
    go->SetActive(false);
    auto* p = kt::AddProbe(go, "A");
    p->SetEnabled(false);
    go->SetActive(true);
    EXPECT_EQ(Events(), (Strings{"A.Awake"}));
    EXPECT_FALSE(p->IsActiveAndEnabled());
    Loop::Frame(0.02);
    EXPECT_EQ(Events(), (Strings{"A.Awake"}));  // no Start while disabled
    p->SetEnabled(true);
    Loop::Frame(0.02);
    // The log is not cleared in this test, so this list covers the probe's whole life: one Awake,
    // and OnEnable ahead of Start.
    EXPECT_EQ(Events(), (Strings{"A.Awake", "A.OnEnable", "A.Start"}));
}

TEST_F(KernelObjectTest, DestroyIsDeferredAndHandlesTestAbsentAfterwards) {
    Tree t;
    // Handles are taken to the object, a descendant, a component and a transform, to show that
    // destroying the root makes all four test absent.
    Ref<GameObject> p = t.p, g = t.g;
    Ref<kt::Probe> gProbe = t.g->GetComponent<kt::Probe>();
    Ref<Transform> gTransform = t.g->GetTransform();
    LifeWatch gLife = gProbe->Life().Watch();
    Loop::Frame(0.02);  // Start
    Events().clear();

    Destroy(t.p);
    Destroy(t.p);  // twice is once
    EXPECT_TRUE(p && g && gProbe && gTransform);
    // Following t.p is still valid here because no frame has ended since Destroy; after the next
    // Loop::Frame only the handles may be asked.
    EXPECT_TRUE(t.p->IsDestroying());
    EXPECT_EQ(t.g->GetComponent<kt::Probe>(), gProbe.Get());  // still there until the end of the frame
    EXPECT_TRUE(Events().empty());

    Loop::Frame(0.02);
    EXPECT_FALSE(p);
    EXPECT_FALSE(g);
    EXPECT_FALSE(gProbe);
    EXPECT_FALSE(gTransform);
    EXPECT_EQ(gProbe.Get(), nullptr);
    EXPECT_FALSE(gLife.Alive());
    // OnDisable for everything enabled, then OnDestroy for everything that had woken (C2 never did).
    EXPECT_EQ(Events(), (Strings{"P.OnDisable", "C1.OnDisable", "G.OnDisable", "G2.OnDisable", "P.OnDestroy", "C1.OnDestroy",
                                 "G.OnDestroy", "G2.OnDestroy"}));
    // P was the only root, so its removal leaves the scene's root list empty.
    EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootGameObjects().empty());
}

TEST_F(KernelObjectTest, DestroyingOneComponentOrAfterADelay) {
    auto* go = GameObject::Create("A");
    auto* a = kt::AddProbe(go, "A");
    kt::AddProbe(go, "B");
    Ref<kt::Probe> refA = a;
    // Destroying a component leaves its object and sibling components in place, which is why go
    // can still be used after the frame.
    Destroy(a);
    Loop::Frame(0.1);
    EXPECT_FALSE(refA);
    // Must stop the test on failure, since the next line indexes element 0. The count of 1 also
    // shows that the transform is not listed among the components.
    ASSERT_EQ(go->Components().size(), 1u);
    EXPECT_EQ(static_cast<kt::Probe*>(go->Components()[0])->id, "B");

    Ref<GameObject> obj = go;
    Events().clear();
    // With frames of 0.1 the elapsed time is 0.1, then 0.2, both short of 0.25; the third frame
    // reaches 0.3 and the object goes. Until the delay runs out IsDestroying stays false, unlike
    // after a plain Destroy.
    Destroy(go, 0.25);
    Loop::Frame(0.1);
    Loop::Frame(0.1);
    EXPECT_TRUE(obj);
    EXPECT_FALSE(go->IsDestroying());
    Loop::Frame(0.1);
    EXPECT_FALSE(obj);
    EXPECT_EQ(Events(), (Strings{"B.OnDisable", "B.OnDestroy"}));
}

TEST_F(KernelObjectTest, DestroyFromAHookAndDestroyImmediate) {
    struct SelfDestruct : Component {
        // The object being destroyed is the one whose Update is running, so it has to outlive this
        // call; deferral to the end of the frame provides that.
        void Update() override { Destroy(GetGameObject()); }
        void OnDestroy() override { kt::Note("self.OnDestroy"); }
    };
    auto* go = GameObject::Create("A");
    go->AddComponent<SelfDestruct>();
    Ref<GameObject> ref = go;
    Loop::Frame(0.02);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Events(), (Strings{"self.OnDestroy"}));

    Events().clear();
    auto* b = GameObject::Create("B");
    kt::AddProbe(b, "B");
    Ref<GameObject> rb = b;
    // Drops the Awake and OnEnable entries logged when the probe was added, leaving only the
    // teardown to compare.
    Events().clear();
    // No frame runs between this call and the checks, so both hooks and the handle going absent
    // must happen inside the call itself.
    DestroyImmediate(b);
    EXPECT_FALSE(rb);
    EXPECT_EQ(Events(), (Strings{"B.OnDisable", "B.OnDestroy"}));
}

TEST_F(KernelObjectTest, ChildrenKeepOrderAndReparentingKeepsOrMovesTheWorldPlacement) {
    auto* root = GameObject::Create("Root");
    auto* a = GameObject::Create("A", root);
    auto* b = GameObject::Create("B", root);
    auto* c = GameObject::Create("C", root);
    // Moving C to the front shifts the others up by one: A, B, C becomes C, A, B, and A's index
    // goes from 0 to 1.
    c->SetSiblingIndex(0);
    EXPECT_EQ(root->Children(), (std::vector<GameObject*>{c, a, b}));
    EXPECT_EQ(a->SiblingIndex(), 1);
    EXPECT_EQ(root->FindChild("B"), b);

    auto* holder = GameObject::Create("Holder");
    holder->GetTransform()->SetPosition({10, 0, 0});
    holder->GetTransform()->SetLocalScale({2, 2, 1});
    a->GetTransform()->SetLocalPosition({1, 1, 0});
    // A stands at world x = 1. Under a holder at x = 10 with scale 2, its local x must become (1 -
    // 10) / 2 = -4.5, and its local scale must halve to keep a world scale of 1.
    a->SetParent(holder);  // world placement stays
    EXPECT_EQ(a->Parent(), holder);
    EXPECT_NEAR(a->GetTransform()->Position().x, 1, 1e-5);
    EXPECT_NEAR(a->GetTransform()->LocalPosition().x, -4.5, 1e-5);
    EXPECT_NEAR(a->GetTransform()->LossyScale().x, 1, 1e-5);
    b->SetParent(holder, false);  // local placement stays
    b->GetTransform()->SetLocalPosition({1, 0, 0});
    // The local offset is scaled before the holder's position is added: 10 + 2 * 1 = 12.
    EXPECT_NEAR(b->GetTransform()->Position().x, 12, 1e-5);
    EXPECT_EQ(root->Children(), (std::vector<GameObject*>{c}));

    LogCapture cap;
    holder->SetParent(a);  // into its own child: refused
    // A refused call changes nothing: Holder is still a root and A is still its child, as the path
    // below confirms.
    EXPECT_EQ(holder->Parent(), nullptr);
    EXPECT_TRUE(cap.ContainsSubstring("GameObject.SetParent:"));
    EXPECT_EQ(a->Path(), "Holder/A");
}

TEST_F(KernelObjectTest, WorldTransformsComposeThroughTheHierarchy) {
    auto* parent = GameObject::Create("Parent");
    auto* child = GameObject::Create("Child", parent);
    Transform* pt = parent->GetTransform();
    Transform* ct = child->GetTransform();
    // A quarter turn about z takes +x to +y. The child's local (1, 0, 0) is scaled to (2, 0, 0),
    // turned to (0, 2, 0), then moved by (1, 2, 0), which gives the world position (1, 4, 0).
    pt->SetPositionAndRotation({1, 2, 0}, Quaternion::AboutZ(90));
    pt->SetLocalScale({2, 2, 2});
    ct->SetLocalPosition({1, 0, 0});

    auto near = [](Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-4f; };
    EXPECT_TRUE(near(ct->Position(), {1, 4, 0}));
    EXPECT_TRUE(near(pt->InverseTransformPoint({1, 4, 0}), {1, 0, 0}));
    // A direction is turned only and keeps its length of 1, while a vector is also scaled, giving
    // length 2. Neither picks up the parent's position.
    EXPECT_TRUE(near(pt->TransformDirection({1, 0, 0}), {0, 1, 0}));
    EXPECT_TRUE(near(pt->TransformVector({1, 0, 0}), {0, 2, 0}));
    EXPECT_NEAR(ct->EulerAngles().z, 90, 1e-3);
    EXPECT_TRUE(near(ct->Up(), {-1, 0, 0}));

    ct->SetPosition({1, 2, 0});  // the parent's origin
    EXPECT_TRUE(near(ct->LocalPosition(), {0, 0, 0}));
    ct->SetRotation(Quaternion::Identity());
    // To face world identity under a parent turned by 90, the child needs a local turn of -90,
    // which reads back as 270.
    EXPECT_NEAR(ct->LocalEulerAngles().z, 270, 1e-3);

    // Moving the parent moves the cached world values of the child.
    ct->SetHasChanged(false);
    // The child's flag was cleared just above, so only this move of the parent can set it again.
    // With a local position of zero the child lands on the parent's new origin.
    pt->SetPosition({0, 0, 0});
    EXPECT_TRUE(ct->HasChanged());
    EXPECT_TRUE(near(ct->Position(), {0, 0, 0}));

    // Turning about a point.
    auto* lone = GameObject::Create("Lone")->GetTransform();
    lone->SetPosition({2, 0, 0});
    // The offset from the pivot, (2, 0, 0) - (1, 0, 0) = (1, 0, 0), turns into (0, 1, 0); adding
    // the pivot back gives (1, 1, 0). The object's own rotation turns by the same 90 degrees.
    lone->RotateAround({1, 0, 0}, {0, 0, 1}, 90);
    EXPECT_TRUE(near(lone->Position(), {1, 1, 0}));
    EXPECT_NEAR(lone->EulerAngles().z, 90, 1e-3);
}

TEST_F(KernelObjectTest, EulerAnglesReadBackInRange) {
    const Vector3 cases[] = {{0, 0, 0}, {0, 0, 90}, {0, 0, -90}, {30, 0, 0}, {0, 45, 0}, {10, 20, 30}, {-40, 200, 350}, {0, 0, 720}};
    for (const auto& e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.EulerAngles();
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0);
            // The range is half open, so a full turn has to read back as 0: an input of 720 may
            // not return 360, and -90 must come back as a positive angle.
            EXPECT_LT(v, 360);
        }
        // Different angle triples can describe one rotation, so the rebuilt quaternion is compared
        // instead of the angles themselves.
        EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(back), q));
    }
    // Applied z first, then x, then y.
    Vector3 v = Quaternion::Euler(90, 0, 90) * Vector3{1, 0, 0};
    // The z turn takes (1, 0, 0) to (0, 1, 0), and the x turn then takes that to (0, 0, 1). With x
    // first, the vector would stay put and end at (0, 1, 0), so this pins the order.
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_NEAR(v.y, 0, 1e-5);
    EXPECT_NEAR(v.z, 1, 1e-5);
}

TEST_F(KernelObjectTest, ComponentSearchesAndFindObjectsOfTypeOrder) {
    struct Marker : Component {
        int n = 0;
    };
    auto* a = GameObject::Create("A");
    auto* a1 = GameObject::Create("A1", a);
    auto* a2 = GameObject::Create("A2", a);
    auto* b = GameObject::Create("B");
    auto* m1 = a1->AddComponent<Marker>();
    auto* m2 = a2->AddComponent<Marker>();
    auto* m3 = b->AddComponent<Marker>();
    kt::AddProbe(a2, "probe");
    Scene* second = SceneManager::CreateScene("Second");
    auto* c = GameObject::Create("C");
    SceneManager::MoveGameObjectToScene(c, second);
    auto* m4 = c->AddComponent<Marker>();
    auto* kept = GameObject::Create("Kept");
    auto* m0 = kept->AddComponent<Marker>();
    DontDestroyOnLoad(kept);

    // Kept was created last, yet its marker comes first: objects moved by DontDestroyOnLoad lead,
    // followed by the first scene in hierarchy order and then the second scene.
    EXPECT_EQ(FindObjectsOfType<Marker>(), (std::vector<Marker*>{m0, m1, m2, m3, m4}));
    EXPECT_EQ(a->GetComponentInChildren<Marker>(), m1);
    // The upward search starts at the object itself, so a2 finds its own marker.
    EXPECT_EQ(a2->GetComponentInParent<Marker>(), m2);
    // Asking for the base type matches any component, and the first one added wins: the marker
    // went on before the probe.
    EXPECT_EQ(a2->GetComponent<Component>(), m2);
    EXPECT_EQ(a2->GetComponents<Component>().size(), 2u);
    EXPECT_EQ(a->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{m1, m2}));
    a1->SetActive(false);
    // With a1 inactive its marker is skipped and the search goes on to a2; passing true brings
    // inactive objects back in.
    EXPECT_EQ(a->GetComponentInChildren<Marker>(), m2);
    EXPECT_EQ(a->GetComponentInChildren<Marker>(true), m1);
    EXPECT_EQ(FindObjectsOfType<Marker>(), (std::vector<Marker*>{m0, m2, m3, m4}));
    EXPECT_EQ(FindObjectsOfType<Marker>(true).size(), 5u);
    EXPECT_EQ(GameObject::Find("A/A2"), a2);
    EXPECT_EQ(GameObject::Find("A1"), nullptr);  // inactive
    // The lookup by name also reaches objects outside the first scene, since C was moved to the
    // second.
    EXPECT_EQ(GameObject::Find("C"), c);
}

TEST_F(KernelObjectTest, LayersTagsAndRecoverableFaults) {
    auto* go = GameObject::Create("A");
    LogCapture cap;
    go->SetLayer(8);
    go->SetLayer(32);
    // An out-of-range layer is logged and ignored, so the earlier value of 8 stays.
    EXPECT_EQ(go->Layer(), 8);
    EXPECT_TRUE(cap.Contains("GameObject.SetLayer: layer 32 is out of range 0..31"));
    Layers::SetName(8, "Ground");
    EXPECT_EQ(Layers::NameToLayer("Ground"), 8);
    // Each name contributes the bit of its layer number: bit 0 plus bit 8 gives 1 + 256 = 257.
    EXPECT_EQ(Layers::Mask({"Default", "Ground"}), (1u << 0) | (1u << 8));
    EXPECT_EQ(go->Tag(), "Untagged");
    go->SetTag("Player");
    EXPECT_EQ(GameObject::FindWithTag("Player"), go);
    EXPECT_EQ(go->AddComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(cap.Contains("GameObject.AddComponent: unknown component type \"NoSuchType\""));
    auto* child = GameObject::Create("Child", go);
    DontDestroyOnLoad(child);
    EXPECT_EQ(child->Parent(), go);
    EXPECT_TRUE(cap.ContainsSubstring("Object.DontDestroyOnLoad: \"A/Child\" is not a root object"));
}

// Copies: declared fields copied, references inside the copied tree point into the copy.
struct Linker : Component {
    int value = 0;
    std::string note;
    Ref<GameObject> target;
    Ref<Linker> peer;
    int scratch = 0;  // not declared: not copied
    // This list decides what a copy carries over. A member left out of it starts in the copy at
    // its initial value, as scratch does: 99 in the source, 0 in the clone.
    static void DeclareFields(Fields<Linker>& f) {
        f.Add("value", &Linker::value).Add("note", &Linker::note).Add("target", &Linker::target).Add("peer", &Linker::peer);
    }
};
ROVER_REGISTER_COMPONENT(Linker)

TEST_F(KernelObjectTest, InstantiateCopiesTreeFieldsAndRemapsInnerReferences) {
    auto* outside = GameObject::Create("Outside");
    auto* root = GameObject::Create("Root");
    auto* arm = GameObject::Create("Arm", root);
    root->GetTransform()->SetPosition({3, 0, 0});
    auto* l1 = root->AddComponent<Linker>();
    auto* l2 = arm->AddComponent<Linker>();
    l1->value = 7;
    l1->note = "n";
    // The references cross from Root into Arm, so they can be redirected only once the matching
    // objects and components of the copy are known.
    l1->target = arm;
    l1->peer = l2;
    l1->scratch = 99;
    l2->target = outside;
    l2->SetEnabled(false);
    // The object's active flag and the component's enabled flag are both off here, and the checks
    // below expect the copy to keep each separately.
    arm->SetActive(false);

    auto* parent = GameObject::Create("Parent");
    parent->GetTransform()->SetPosition({0, 5, 0});
    // Root keeps its local (3, 0, 0) under a parent at (0, 5, 0), so the copy stands at world (3,
    // 5, 0).
    GameObject* copy = Instantiate(root, parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Root(Clone)");
    EXPECT_EQ(copy->Parent(), parent);
    EXPECT_NEAR(copy->GetTransform()->Position().y, 5, 1e-5);  // local placement under the parent
    EXPECT_NEAR(copy->GetTransform()->Position().x, 3, 1e-5);
    GameObject* copyArm = copy->FindChild("Arm");
    ASSERT_NE(copyArm, nullptr);
    EXPECT_FALSE(copyArm->ActiveSelf());
    auto* c1 = copy->GetComponent<Linker>();
    auto* c2 = copyArm->GetComponent<Linker>();
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(c1->value, 7);
    EXPECT_EQ(c1->note, "n");
    EXPECT_EQ(c1->scratch, 0);
    EXPECT_EQ(c1->target.Get(), copyArm);
    EXPECT_EQ(c1->peer.Get(), c2);
    EXPECT_EQ(c2->target.Get(), outside);  // outside the copied tree: unchanged
    EXPECT_FALSE(c2->Enabled());

    // Given a component, Instantiate copies the whole owning object and returns the copy's
    // counterpart of that component, so the new object is reached through it.
    Linker* fromComponent = Instantiate(l1);
    EXPECT_EQ(fromComponent->GetGameObject()->Name(), "Root(Clone)");
    EXPECT_EQ(fromComponent->GetGameObject()->Parent(), nullptr);
    EXPECT_NEAR(fromComponent->GetTransform()->Position().x, 3, 1e-5);
    // The explicit placement replaces the source's own position of (3, 0, 0) and its rotation.
    GameObject* placed = Instantiate(root, Vector3{0, 0, 1}, Quaternion::AboutZ(45));
    EXPECT_NEAR(placed->GetTransform()->Position().z, 1, 1e-5);
    EXPECT_NEAR(placed->GetTransform()->EulerAngles().z, 45, 1e-3);
}

}  // namespace
