// The engine sound through the null back-end with the game's generated engine recordings: the
// blend of the four loops by speed and throttle, the smooth and hard stops, the mute, the rover.
#include "race/audio/EngineAudioController.h"
#include "race/audio/AudioManager.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace Zelv::Audio;
using engine::audio::AudioEngine;
using engine::tween::AnimationCurve;
constexpr float kFrame = 1.f / 60;

class EngineSound : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::tween::Tweens::Reset();
        engine::Loop::Reset();
        AudioEngine::Reset();
        RegisterAudioComponents();
        EngineAudioController::Rover = [this]() -> std::optional<EngineReadings> {
            if (!hasRover) return std::nullopt;
            return readings;
        };
        engine_ = engine::GameObject::Create("EngineAudio")->AddComponent<EngineAudioController>();
    }
    void TearDown() override {
        EngineAudioController::Rover = nullptr;
        engine::Loop::Reset();
        AudioEngine::Reset();
        engine::Preferences::Close(false);
    }
    void Frames(float seconds) {
        // As in a frame: the components' update, then the tweens.
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) {
            engine_->Step(kFrame);
            engine::tween::Tweens::Update(engine::tween::UpdateKind::Scaled, kFrame);
        }
    }
    // Volumes in the order low accelerating, high accelerating, low decelerating, high decelerating.
    std::array<float, 4> Volumes() const {
        return {Vol(EngineClipType::AccelerationLow), Vol(EngineClipType::AccelerationHigh), Vol(EngineClipType::DecelerationLow),
                Vol(EngineClipType::DecelerationHigh)};
    }
    float Vol(EngineClipType t) const { return engine_->Source(t)->volume; }
    bool AllPlaying() const {
        for (int i = 0; i < 4; ++i)
            if (!engine_->Source(EngineClipType(i))->IsPlaying()) return false;
        return true;
    }
    bool NonePlaying() const {
        for (int i = 0; i < 4; ++i)
            if (engine_->Source(EngineClipType(i))->IsPlaying()) return false;
        return true;
    }

    EngineAudioController* engine_ = nullptr;
    EngineReadings readings;
    bool hasRover = true;
};

// Settled at a steady speed and throttle, the four loops stand at the curves' values: the throttle
// shares the volume between the accelerating and the decelerating pair, the speed (through the
// volume curves) between low and high, and the pitch follows the speed.
TEST_F(EngineSound, TheBlendFollowsSpeedAndThrottle) {
    struct Case {
        const char* what;
        EngineReadings rover;
        bool lowFadesWithSpeed;  // the low volume curve falls from 1 to 0 instead of rising
        std::array<float, 4> volumes;
        float pitch;  // every loop's, with the straight pitch curves
    } cases[] = {
        {"full throttle at 80 %", {0.8f, 1}, false, {0.8f, 0.8f, 0, 0}, 0.8f},
        {"a quarter throttle at half speed", {0.5f, 0.25f}, false, {0.125f, 0.125f, 0.375f, 0.375f}, 0.5f},
        {"backwards counts by size", {-0.6f, -1}, false, {0.6f, 0.6f, 0, 0}, 0.6f},
        {"above the wheels' maximum", {1.4f, 1}, false, {1, 1, 0, 0}, 1},
        {"coasting", {0.8f, 0}, false, {0, 0, 0.8f, 0.8f}, 0.8f},
        {"the low recording gives way to the high", {0.8f, 1}, true, {0.2f, 0.8f, 0, 0}, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine_->LowVolumePerRPM = c.lowFadesWithSpeed ? AnimationCurve::Linear(0, 1, 1, 0) : AnimationCurve::Linear(0, 0, 1, 1);
        engine_->StopEngine(false);
        readings = c.rover;
        engine_->StartEngine();
        ASSERT_TRUE(AllPlaying());
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(engine_->Source(EngineClipType(i))->Clip()) << "loop " << i;
        Frames(3);
        const auto v = Volumes();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[size_t(i)], c.volumes[size_t(i)], 1e-3f) << "loop " << i;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(engine_->Source(EngineClipType(i))->pitch, c.pitch, 1e-3f) << "loop " << i;
    }
}

// Letting go of the throttle swaps the pairs at once, while the speed only decays with the 0.2 s
// smoothing (and never passes its target).
TEST_F(EngineSound, ReleasingTheThrottleSwapsThePairsAtOnceAndTheSpeedDecays) {
    readings = {0.8f, 1};
    engine_->StartEngine();
    Frames(3);
    readings = {0.2f, 0};
    engine_->Step(kFrame);
    EXPECT_EQ(Vol(EngineClipType::AccelerationLow), 0);
    EXPECT_GT(Vol(EngineClipType::DecelerationLow), 0.7f);
    EXPECT_GT(engine_->_RPM, 0.7f);
    Frames(0.2f);
    EXPECT_GT(engine_->_RPM, 0.2f);
    EXPECT_LT(engine_->_RPM, 0.6f);
    Frames(2);
    EXPECT_NEAR(engine_->_RPM, 0.2f, 1e-3f);
}

// A smooth stop slides the sound down on the decelerating pair for a second, fades the loops out
// over half a second and stops them; a start during it goes back to a running engine with the
// loops from volume 0. A hard stop silences the engine at once.
TEST_F(EngineSound, TheSmoothStopSlidesDownThenFadesAndAStartCancelsIt) {
    readings = {0.8f, 1};
    engine_->StartEngine();
    Frames(3);
    engine_->StopEngine(true);
    EXPECT_EQ(engine_->Status(), EngineStatus::FadeTurnOff);
    Frames(0.5f);
    EXPECT_EQ(Vol(EngineClipType::AccelerationLow), 0);  // no throttle while stopping
    EXPECT_GT(Vol(EngineClipType::DecelerationLow), 0);
    EXPECT_LT(engine_->_RPM, 0.1f);  // sliding toward 0 however fast the rover goes
    EXPECT_TRUE(AllPlaying());
    Frames(0.55f);
    EXPECT_EQ(engine_->Status(), EngineStatus::TurnOff);
    EXPECT_TRUE(AllPlaying());  // fading
    Frames(0.5f);
    EXPECT_TRUE(NonePlaying());

    engine_->StartEngine();
    Frames(3);
    engine_->StopEngine(true);
    Frames(1.2f);  // into the fade-out
    engine_->StartEngine();
    EXPECT_EQ(engine_->Status(), EngineStatus::TurnOn);
    EXPECT_TRUE(AllPlaying());
    EXPECT_EQ(Volumes(), (std::array<float, 4>{0, 0, 0, 0}));
    Frames(1);
    EXPECT_TRUE(AllPlaying());  // the cancelled fade stops nothing
    EXPECT_GT(Vol(EngineClipType::AccelerationHigh), 0.5f);

    engine_->StopEngine(false);
    EXPECT_EQ(engine_->Status(), EngineStatus::TurnOff);
    EXPECT_TRUE(NonePlaying());
    EXPECT_EQ(engine_->_RPM, 0);
}

// Muted, the loops stop and a start plays nothing; unmuting a running engine sets them up again.
// Without a rover when it starts, the engine takes no readings until a later start finds one.
TEST_F(EngineSound, MuteAndAMissingRover) {
    engine_->SetIsEngineMute(true);
    readings = {0.8f, 1};
    engine_->StartEngine();
    EXPECT_TRUE(NonePlaying());
    engine_->SetIsEngineMute(false);
    EXPECT_TRUE(AllPlaying());
    Frames(3);
    EXPECT_NEAR(Vol(EngineClipType::AccelerationLow), 0.8f, 1e-3f);
    engine_->SetIsEngineMute(true);
    EXPECT_TRUE(NonePlaying());
    engine_->SetIsEngineMute(false);
    engine_->StopEngine(false);

    hasRover = false;
    engine_->StartEngine();
    hasRover = true;  // a rover built after the start is not followed
    Frames(1);
    EXPECT_EQ(engine_->_targetRPM, 0);
    engine_->StopEngine(false);
    engine_->StartEngine();
    Frames(3);
    EXPECT_NEAR(engine_->_targetRPM, 0.8f, 1e-6f);
}

}  // namespace
