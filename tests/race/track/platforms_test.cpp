// The platforms' looks: the checkpoint's running light, colours and dirt from the location, biome
// decorations, the pointer offset of the checkpoint triggers, the finish line.
#include "race/track/Platforms.h"
#include "race/track/TrackController.h"
#include "race/track/TrackObjects.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Light2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::Track;
using engine::GameObject;

// The loop, the tweens and the checkpoint's trigger offset are global, so each test clears them
// before it starts and again when it ends. Otherwise one test's checkpoints and running fades
// would carry over into the next.
class Platforms : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        // The tweens have to be hooked in after the loop's reset, which starts the loop afresh.
        // Without the hook the frames of Run would leave every fade standing still.
        engine::tween::InstallInLoop();
        RegisterTrackComponents();
        CheckpointObst::TriggerOffset = {0, 0};
    }
    void TearDown() override {
        engine::tween::Tweens::Reset();
        engine::Loop::Reset();
        CheckpointObst::TriggerOffset = {0, 0};
    }
    // A checkpoint platform with n lamps and a trigger of that width.
    CheckpointObst* Checkpoint(int lamps, float triggerWidth = 3) {
        auto* go = GameObject::Create("Checkpoint");
        // The object stays inactive until its trigger and lamps are wired, so the checkpoint wakes
        // with all its parts in place and can measure its trigger at once.
        go->SetActive(false);
        auto* trigger = go->AddComponent<engine::BoxCollider2D>();
        trigger->SetSize({triggerWidth, 6});
        auto* cp = go->AddComponent<CheckpointObst>();
        cp->_checkpointTrigger = trigger;
        for (int i = 0; i < lamps; ++i) {
            auto* lampGo = GameObject::Create("Lamp", go);
            auto* lamp = lampGo->AddComponent<CheckpointLamp>();
            lamp->_disableLampRenderer = GameObject::Create("Off", lampGo)->AddComponent<engine::render::SpriteRenderer>();
            lamp->_enableLampRenderer = GameObject::Create("On", lampGo)->AddComponent<engine::render::SpriteRenderer>();
            lamp->_pointLight = GameObject::Create("Light", lampGo)->AddComponent<engine::render::Light2D>();
            lamp->_pointLight.Get()->intensity = 0;
            cp->_lamps.emplace_back(lamp);
        }
        go->SetActive(true);
        return cp;
    }
    // One character per lamp in the order of the checkpoint's list: five lamps with the first two
    // lit read "11000".
    static std::string Lit(const CheckpointObst& cp) {
        std::string s;
        for (const auto& l : cp._lamps) s += l.Get()->IsOn() ? '1' : '0';
        return s;
    }
    static void Run(double seconds) {
        // The frames are 10 ms each. The added half rounds to the nearest frame, because a
        // quotient that comes out just under a whole number would otherwise be cut down and lose a
        // frame.
        for (int i = 0; i < int(seconds / 0.01 + 0.5); ++i) engine::Loop::Frame(0.01);
    }
};

TEST_F(Platforms, TheLampsOfAReachedCheckpointLightOneAfterAnotherThenAllGoOutAndAgain) {
    // The samples stand clear of the changes by some hundredths of a second. With five lamps the
    // row fills up by 1.55 s, goes dark between 2.2 and 2.3 s and starts again between 2.95 and
    // 3.1 s.
    const struct {
        int lamps;
        std::vector<std::pair<double, std::string>> timeline;  // (seconds since reached, lamps lit)
    } cases[] = {
        {5, {{0.05, "10000"}, {0.45, "11000"}, {0.8, "11100"}, {1.2, "11110"}, {1.55, "11111"}, {2.2, "11111"},
             {2.3, "00000"}, {2.95, "00000"}, {3.1, "10000"}, {3.5, "11000"}}},
        // a single lamp lights once; its later passes have no timer to light it
        {1, {{0.05, "1"}, {2.2, "1"}, {2.3, "0"}, {3.1, "0"}, {4.0, "0"}, {5.5, "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lamps);
        auto* cp = Checkpoint(c.lamps);
        EXPECT_EQ(Lit(*cp), std::string(size_t(c.lamps), '0'));
        cp->PlayActivateAnimation();
        double now = 0;
        for (const auto& [at, lit] : c.timeline) {
            // The timeline holds times since the start while Run takes a duration, so only the gap
            // is run: from 0.05 to 0.45 s that is 40 frames.
            Run(at - now);
            now = at;
            EXPECT_EQ(Lit(*cp), lit) << "at " << at << " s";
        }
        // back to armed: lamps off, the loop stopped
        cp->SetDefaultState();
        // A second is long enough for a five-lamp loop that had not been stopped to light lamps
        // again, which the next check would show.
        Run(1.0);
        EXPECT_EQ(Lit(*cp), std::string(size_t(c.lamps), '0'));
        EXPECT_FALSE(cp->Spent());
        engine::Destroy(cp->GetGameObject());
        // The destroyed checkpoint goes with the frame, so the next case starts without it.
        engine::Loop::Frame(0.01);
    }
}

TEST_F(Platforms, ALampFadesItsLightUpAndDownAndHidesTheLookThatIsOff) {
    auto* cp = Checkpoint(1);
    auto* lamp = cp->_lamps[0].Get();
    lamp->_enableLightIntensity = 1.5f;
    lamp->On();
    // 0.3 s lets the fade finish, so the light can be compared with its full intensity and the
    // sprite with full opacity, not with a value on the way.
    Run(0.3);
    EXPECT_FLOAT_EQ(lamp->_pointLight.Get()->intensity, 1.5f);
    EXPECT_EQ(lamp->_enableLampRenderer.Get()->color.a, 255);
    EXPECT_FALSE(lamp->_disableLampRenderer.Get()->GetGameObject()->ActiveSelf());
    lamp->Off();
    Run(0.3);
    EXPECT_FLOAT_EQ(lamp->_pointLight.Get()->intensity, 0.f);
    // The light's object is switched off as well as dimmed to zero, and the two looks have changed
    // places.
    EXPECT_FALSE(lamp->_pointLight.Get()->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(lamp->_enableLampRenderer.Get()->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(lamp->_disableLampRenderer.Get()->GetGameObject()->ActiveSelf());
}

TEST_F(Platforms, TheLocationColoursThePiecesDirtiesThemAndShowsOnlyItsBiomesDecals) {
    auto* fence = GameObject::Create("Fence")->AddComponent<engine::render::SpriteRenderer>();
    auto* slab = GameObject::Create("Slab")->AddComponent<engine::render::MeshRenderer>();
    auto* cave = GameObject::Create("CaveDecal");
    auto* ice = GameObject::Create("IceDecal");
    CheckpointViewData view;
    view.FenceColor = {10, 20, 30, 255};
    view.PlatformColor = {200, 100, 50, 255};
    view.DirtAlpha = 0.6f;
    view.PlatformOnlyDirt = true;
    using Item = BasePlatformObstacle::SchemeItem;
    // Each item holds the renderers, a function that picks their colour from the view data, and a
    // flag that marks the platform itself. The flag decides who stays dirty when PlatformOnlyDirt
    // is set.
    const std::vector<Item> scheme = {
        {{fence}, [](const CheckpointViewData& d) { return d.FenceColor; }, false},
        {{slab}, [](const CheckpointViewData& d) { return d.PlatformColor; }, true}};
    BasePlatformObstacle::ApplyLook(scheme, {{Zelv::Data::BiomeType::Cave, cave}, {Zelv::Data::BiomeType::Ice, ice}}, view,
                                    Zelv::Data::BiomeType::Cave);
    EXPECT_EQ(fence->color, engine::Color(10, 20, 30, 255));
    EXPECT_EQ(slab->color, engine::Color(200, 100, 50, 255));
    // The fallback of -1 tells a dirt value that was set to 0 from one that was never set.
    EXPECT_FLOAT_EQ(fence->DrawMaterial().GetFloat("_DirtAlpha", -1), 0.f);  // only the platform is dirty
    EXPECT_FLOAT_EQ(slab->DrawMaterial().GetFloat("_DirtAlpha", -1), 0.6f);
    EXPECT_TRUE(cave->ActiveSelf());
    EXPECT_FALSE(ice->ActiveSelf());

    view.PlatformOnlyDirt = false;
    BasePlatformObstacle::ApplyLook(scheme, {}, view, Zelv::Data::BiomeType::Ice);
    EXPECT_FLOAT_EQ(fence->DrawMaterial().GetFloat("_DirtAlpha", -1), 0.6f);
    EXPECT_TRUE(cave->ActiveSelf());  // no decals: nothing changes
}

// The HUD aims at a platform's position minus the offset; every track measures its own triggers.
TEST_F(Platforms, TheFirstCheckpointOfTheTrackInUseGivesThePointerOffset) {
    // The offset is half the trigger's width, 3 / 2 = 1.5. The trigger's height of 6 plays no
    // part, so y stays 0.
    auto* first = Checkpoint(0, 3);
    EXPECT_FLOAT_EQ(CheckpointObst::TriggerOffset.x, 1.5f);
    EXPECT_FLOAT_EQ(CheckpointObst::TriggerOffset.y, 0.f);
    Checkpoint(0, 5);
    EXPECT_FLOAT_EQ(CheckpointObst::TriggerOffset.x, 1.5f);  // the same track: the first one holds
    // The loop's reset stands for leaving the track. The static offset is not cleared here, so it
    // still holds 1.5 until the next checkpoint replaces it with 4 / 2 = 2.
    engine::Loop::Reset();
    engine::tween::InstallInLoop();
    (void)first;
    Checkpoint(0, 4);  // a later track with wider triggers
    EXPECT_FLOAT_EQ(CheckpointObst::TriggerOffset.x, 2.f);
}

TEST_F(Platforms, TheFinishFiresOnceForTheRoversBodyAndIsArmedAgainByTheReset) {
    auto* go = GameObject::Create("Finish");
    auto* finish = go->AddComponent<FinishObst>();
    auto* lines = GameObject::Create("Lines", go)->AddComponent<engine::render::SpriteRenderer>();
    finish->_linesSR = lines;
    finish->SetDefaultState();
    // The armed line is drawn at a quarter of full opacity: 0.25 x 255 = 63.75, rounded to 64.
    EXPECT_EQ(lines->color.a, 64);
    int finished = 0;
    FinishObst::OnRoverFinished = [&] { ++finished; };
    // Every call makes a new object, so the two rover bodies below are different colliders. The
    // finish has to remember that it fired, not merely which collider it met.
    auto body = [&](int layer) {
        auto* b = GameObject::Create("Body");
        b->SetLayer(layer);
        return b->AddComponent<engine::BoxCollider2D>();
    };
    finish->OnTriggerEnter2D(body(26));  // a broken part
    finish->OnTriggerEnter2D(body(29));  // the pilot
    EXPECT_EQ(finished, 0);
    finish->OnTriggerEnter2D(body(Zelv::Presets::LayerPresets::RoverPhysicParts));
    finish->OnTriggerEnter2D(body(Zelv::Presets::LayerPresets::RoverPhysicParts));
    EXPECT_EQ(finished, 1);
    // The line brightens over some frames, so the value is read once the fade is over: 0.75 x 255
    // = 191.25, stored as 191.
    Run(0.3);
    EXPECT_EQ(lines->color.a, 191);  // the line lit to 0.75
    finish->SetDefaultState();
    finish->OnTriggerEnter2D(body(Zelv::Presets::LayerPresets::RoverPhysicParts));
    EXPECT_EQ(finished, 2);
    // The callback is static and refers to the local counter. TearDown does not clear it, so it
    // has to be dropped here, before the counter goes out of scope.
    FinishObst::OnRoverFinished = nullptr;
}

}  // namespace
