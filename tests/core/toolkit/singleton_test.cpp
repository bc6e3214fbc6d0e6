// Singleton bases, the polling pool and the component builder, on the engine's object model.
#include "core/toolkit/Singleton.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace toolkit_test {

// The class passes itself as the template argument, so its instance is held separately from that
// of other singletons. This base puts the created object in the persistent scene.
class PersistentManager : public CoreToolkit::MBSingletonDD<PersistentManager> {};
// With this base the created object belongs to the active scene and goes away when that scene is
// unloaded.
class SceneManagerThing : public CoreToolkit::MBSingleton<SceneManagerThing> {};

// Counts how often the base class runs Init, which shows whether an instance was set up twice or
// made anew.
class InitCounting : public Brantle::MonoSingleton<InitCounting> {
public:
    // Atomic because Init may run on either of two threads; static, so the count outlasts an
    // instance and has to be zeroed by the test that reads it.
    static inline std::atomic<int> inits{0};

protected:
    // The base version runs first, so the count covers only instances whose base set-up has
    // returned.
    void Init() override {
        MonoSingleton<InitCounting>::Init();
        ++inits;
    }
};

class Busy : public engine::Component {
public:
    bool busy = true;
};

// Lets a test decide through the busy flag when an object may be taken back, and counts how often
// the pool asks.
class BusyPool : public CoreToolkit::PollingPool<Busy> {
public:
    using PollingPool::PollingPool;
    int checks = 0;

protected:
    // The pool calls this while reclaiming: true keeps the object handed out, false frees it for
    // reuse.
    bool IsActive(Busy* c) override {
        ++checks;
        return c->busy;
    }
};

// The types given to IBuildBind set the parameters of OnBuildBindSuccess, so both lists have to
// change together.
class Built : public engine::Component, public CoreToolkit::IBuildBind<int, std::string> {
public:
    // Kept apart from the values, so a second delivery shows up even if it carried the same number
    // and text.
    int calls = 0;
    int number = 0;
    std::string text;
    void OnBuildBindSuccess(int n, std::string t) override {
        ++calls;
        number = n;
        text = std::move(t);
    }
};

}  // namespace toolkit_test

using namespace toolkit_test;

namespace {
class SingletonTest : public ::testing::Test {
protected:
    // The loop reset clears the objects, while the singletons keep static state of their own, such
    // as the quitting mark one test sets. Without the two resets a later test could be refused an
    // instance.
    void SetUp() override {
        engine::Loop::Reset();
        PersistentManager::ResetForTests();
        SceneManagerThing::ResetForTests();
    }
    void TearDown() override {
        engine::Loop::Reset();
        PersistentManager::ResetForTests();
        SceneManagerThing::ResetForTests();
    }
    engine::LogCapture logs;
};
}  // namespace

// The object's name is the full type name with a dot where C++ writes a double colon. The
// persistent and the scene-bound base differ in the scene they use and in the end of the log line.
TEST_F(SingletonTest, CreatesAPersistentInstanceNamedAfterTheFullTypeName) {
    PersistentManager* m = PersistentManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetGameObject()->Name(), "toolkit_test.PersistentManager");
    EXPECT_TRUE(m->GetGameObject()->GetScene()->IsPersistent());
    EXPECT_EQ(PersistentManager::Instance(), m);
    EXPECT_TRUE(logs.ContainsSubstring("MBSingleton: An instance of toolkit_test.PersistentManager is needed in the scene"));

    SceneManagerThing* s = SceneManagerThing::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetGameObject()->GetScene()->IsPersistent());
    EXPECT_TRUE(logs.Contains(
        "MBSingleton: An instance of toolkit_test.SceneManagerThing is needed in the scene, so it was created."));
}

TEST_F(SingletonTest, TwoInstancesInTheSceneLogTheErrorOnceAndTheFirstIsAdopted) {
    auto* first = engine::GameObject::Create("first")->AddComponent<PersistentManager>();
    engine::GameObject::Create("second")->AddComponent<PersistentManager>();
    EXPECT_EQ(PersistentManager::Instance(), first);
    // Asked a second time on purpose: the count of one below shows that the error comes with the
    // first lookup and is not repeated.
    EXPECT_EQ(PersistentManager::Instance(), first);
    EXPECT_EQ(logs.Count("MBSingleton: Critical Error! There are more than one instance oftoolkit_test.PersistentManager"), 1u);
    EXPECT_TRUE(logs.Contains("MBSingleton: Using instance already created: first"));
    EXPECT_EQ(engine::FindObjectsOfType<PersistentManager>().size(), 2u) << "no third one is made";
}

// After the quit message a live instance may still be returned, but a missing one stays missing
// and the caller gets null, so code running during shutdown has to check the result.
TEST_F(SingletonTest, NothingIsCreatedOnceTheApplicationIsQuitting) {
    PersistentManager* m = PersistentManager::Instance();
    engine::Loop::SendApplicationQuit();
    EXPECT_TRUE(PersistentManager::ApplicationStopping());
    EXPECT_EQ(PersistentManager::Instance(), m) << "a live instance is still handed out";
    engine::Destroy(m->GetGameObject());
    // Destroy takes effect with the frame, so it has to pass before the lookup can find the
    // manager gone.
    engine::Loop::Frame(0.016);
    // Counted once the manager has left, so an equal count afterwards shows that the failed lookup
    // created no object.
    const size_t objectsBefore = engine::detail::AllObjectsInOrder(true).size();
    EXPECT_EQ(PersistentManager::Instance(), nullptr);
    EXPECT_EQ(engine::detail::AllObjectsInOrder(true).size(), objectsBefore);
}

TEST_F(SingletonTest, SceneBoundManagerDestroyedWithItsSceneIsMadeAgain) {
    engine::Scene* scene = engine::SceneManager::CreateScene("level");
    // A scene-bound manager is created in the active scene, so this has to precede the first
    // lookup.
    engine::SceneManager::SetActiveScene(scene);
    SceneManagerThing* first = SceneManagerThing::Instance();
    ASSERT_EQ(first->GetGameObject()->GetScene(), scene);
    // The plain pointer dangles once the scene is unloaded; the Ref can still be asked whether its
    // object lives.
    engine::Ref<SceneManagerThing> watch(first);
    engine::SceneManager::UnloadSceneAsync(scene);
    engine::Loop::Frame(0.016);
    EXPECT_FALSE(watch);
    SceneManagerThing* second = SceneManagerThing::Instance();
    ASSERT_NE(second, nullptr);
    // The new pointer is not compared with the old one, since freed memory may be reused at the
    // same address. That it is alive is what counts.
    EXPECT_TRUE(static_cast<bool>(engine::Ref<SceneManagerThing>(second)));
}

TEST_F(SingletonTest, MonoSingletonRunsInitOnceAlsoFromTwoThreads) {
    InitCounting::inits = 0;
    InitCounting* a = nullptr;
    InitCounting* b = nullptr;
    std::thread t1([&] { a = InitCounting::Instance(); });
    std::thread t2([&] { b = InitCounting::Instance(); });
    // The plain pointers a and b are written by the threads, so they may be read only after both
    // joins.
    t1.join();
    t2.join();
    EXPECT_EQ(InitCounting::inits.load(), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetGameObject()->Name(), "InitCounting") << "named after the short type name";
    EXPECT_TRUE(InitCounting::HasInstance());
    // A destroyed instance is made (and initialised) again rather than handed out dangling.
    engine::DestroyImmediate(a->GetGameObject());
    EXPECT_FALSE(InitCounting::HasInstance());
    EXPECT_NE(InitCounting::Instance(), nullptr);
    EXPECT_EQ(InitCounting::inits.load(), 2);
}

TEST_F(SingletonTest, PollingPoolReclaimsOncePerFrameAndReusesFromTheNextFrame) {
    engine::GameObject* parent = engine::GameObject::Create("sounds");
    engine::GameObject* templ = engine::GameObject::Create("source", parent);
    Busy* original = templ->AddComponent<Busy>();
    // The template is switched off, yet the copies come out active, so the pool has to switch them
    // on when it hands them out.
    templ->SetActive(false);
    BusyPool pool(original);

    Busy* a = pool.Get();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, original);
    EXPECT_EQ(a->GetGameObject()->Parent(), parent) << "copied under the template's parent";
    EXPECT_TRUE(a->GetGameObject()->ActiveSelf());
    a->busy = false;  // finishes during the frame
    // The first Get has done this frame's reclaim. The object a is idle by now but still counts as
    // in use, so the second Get makes a copy and two are out.
    const int checksBefore = pool.checks;
    Busy* b = pool.Get();
    EXPECT_NE(b, a) << "reused only from the next frame on";
    EXPECT_EQ(pool.checks, checksBefore) << "no second reclaim in the same frame";
    EXPECT_EQ(pool.InUseCount(), 2u);

    engine::Loop::Frame(0.016);
    // The first Get of a new frame polls again, takes back the idle a and hands it out at once, so
    // no further copy is made.
    Busy* c = pool.Get();
    EXPECT_EQ(c, a);
    // The pool reads the flag through IsActive; left false, it would let the next reclaim take the
    // object back while it is in use.
    a->busy = true;  // at work again
    EXPECT_TRUE(a->GetGameObject()->ActiveSelf());
    EXPECT_EQ(pool.InUseCount(), 2u);
    EXPECT_EQ(pool.FreeCount(), 0u);

    // An object destroyed while handed out leaves the pool.
    b->busy = false;
    // The object is idle as well as destroyed, so a pool that looked only at the flag would offer
    // a dead pointer for reuse.
    engine::DestroyImmediate(b->GetGameObject());
    engine::Loop::Frame(0.016);
    Busy* d = pool.Get();
    ASSERT_NE(d, nullptr);
    // Only a is compared: b has been freed, and a new copy could lie at its old address.
    EXPECT_NE(d, a);
    EXPECT_EQ(pool.InUseCount(), 2u) << "a, still busy, and the new copy";
}

TEST_F(SingletonTest, ComponentBuilderHandsParametersOnceToANewComponent) {
    engine::GameObject* go = engine::GameObject::Create("target");
    Built* c = CoreToolkit::ComponentBuilder::BuildBind<Built>(go, 7, std::string("seven"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->number, 7);
    EXPECT_EQ(c->text, "seven");
    // The object already has the component, so the call returns that one and drops the parameters:
    // number stays 7, not 8.
    Built* again = CoreToolkit::ComponentBuilder::BuildBind<Built>(go, 8, std::string("eight"));
    EXPECT_EQ(again, c);
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->number, 7);
}
