// The main-thread queue component, the frame-rate readout and the transform reset.
#include "core/toolkit/DeviceUtils.h"

#include "engine/base/MainThreadQueue.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Zelv::Utils::Threading::MainThreadQueue;

namespace {
// Each test starts with a reset loop and an empty engine queue, because both are shared by the
// whole process and would carry state from one test into the next. The tests that need time drive
// it by hand, through Loop::Frame or through Tick with a chosen step.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        // This is the engine's own queue; the unqualified name in the tests is the component from
        // Zelv::Utils::Threading, brought in by the using declaration.
        engine::MainThreadQueue::Instance().Clear();
    }
    void TearDown() override { engine::Loop::Reset(); }
};
}  // namespace

TEST_F(DeviceTest, MainThreadRunsAtOnceOtherThreadsAtTheEndOfTheFrame) {
    MainThreadQueue::Init();
    MainThreadQueue::Init();  // a second call makes nothing
    ASSERT_NE(MainThreadQueue::Instance(), nullptr);
    EXPECT_EQ(engine::FindObjectsOfType<MainThreadQueue>().size(), 1u);
    EXPECT_EQ(MainThreadQueue::Instance()->GetGameObject()->Name(), "MainThreadQueue");
    EXPECT_TRUE(MainThreadQueue::Instance()->GetGameObject()->GetScene()->IsPersistent());

    bool ranHere = false;
    MainThreadQueue::BeginInvokeOnMainThread([&] { ranHere = true; });
    EXPECT_TRUE(ranHere) << "on the main thread the action runs before returning";

    std::atomic<int> ran{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) MainThreadQueue::BeginInvokeOnMainThread([&] { ++ran; });
    });
    worker.join();
    // The join guarantees that all three actions have been handed over, so a count of 0 shows that
    // none of them ran on the worker.
    EXPECT_EQ(ran.load(), 0);
    // One frame runs all three waiting actions, not one action per frame.
    engine::Loop::Frame(0.016);
    EXPECT_EQ(ran.load(), 3);
}

TEST_F(DeviceTest, ASecondQueueFailsWhenCreated) {
    MainThreadQueue::Init();
    engine::GameObject* go = engine::GameObject::Create("another");
    EXPECT_THROW(go->AddComponent<MainThreadQueue>(), std::logic_error);
    EXPECT_EQ(engine::FindObjectsOfType<MainThreadQueue>().size(), 1u);
}

TEST_F(DeviceTest, FpsCounterStartsSwitchedOffAndColoursItsRate) {
    auto* fps = engine::GameObject::Create("fps")->AddComponent<Zelv::Utils::FPSCounter>();
    // Starts as true so that the false below can only come from the callback.
    bool shown = true;
    fps->textFieldEnabled = [&](bool s) { shown = s; };
    engine::Loop::Frame(0.016);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(fps->Enabled());

    std::string text;
    fps->textField = [&](const std::string& t, engine::Color) { text = t; };
    // The steps are exact binary fractions, so their sum reaches 0.5 s without rounding error: 8
    // ticks / 0.5 s = 16.00. Tick is called directly because the component is still disabled.
    for (int i = 0; i < 8; ++i) fps->Tick(0.0625f, 1.f);  // 16 a second over 0.5 s
    EXPECT_EQ(text, "16.00");
    EXPECT_EQ(fps->TextColor(), engine::Color::Float(1, 0.92156863f, 0.015686275f, 1));
    // 32 ticks of 1/64 s fill the next half second, giving 64 a second.
    for (int i = 0; i < 32; ++i) fps->Tick(0.015625f, 1.f);
    EXPECT_EQ(text, "64.00");
    EXPECT_EQ(fps->TextColor(), engine::Color::Float(0, 1, 0, 1));
    // Two ticks of 0.25 s make 4 a second, which lands in the red band.
    for (int i = 0; i < 2; ++i) fps->Tick(0.25f, 1.f);
    EXPECT_EQ(fps->TextColor(), engine::Color::Float(1, 0, 0, 1));
}

TEST_F(DeviceTest, ResetParamPutsTheLocalPlacementBack) {
    engine::GameObject* go = engine::GameObject::Create("moved");
    engine::Transform* t = go->GetTransform();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalEulerAngles({0, 0, 45});
    t->SetLocalScale({2, 2, 2});
    Zelv::Utils::TransformExtension::ResetParam(t);
    EXPECT_EQ(t->LocalPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_TRUE(engine::Quaternion::Approximately(t->LocalRotation(), engine::Quaternion::Identity()));
    EXPECT_EQ(t->LocalScale(), (engine::Vector3{1, 1, 1}));
}
