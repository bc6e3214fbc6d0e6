// What a part shows of its hits and of the ground it went through: the flash, the smoke and sparks by
// health, the break burst, the cut-off battery's smoke, the jitter, and the stains, corrosion and
// frost of its overlay.
#include "RaceTestSupport.h"

#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/PartOverlay.h"
#include "engine/render/RenderTexturePool.h"
#include "rover/race/PartFX.h"

#include <cmath>

namespace racetest {
namespace {

using engine::render::ParticleSystem;
using Zelv::Data::BiomeType;

// Hangs effect components on a test part, fills their fields by hand and checks what they show
// when the part is hit, healed, broken, cut off or dipped in a fluid. Changes reach the effects
// through the part's own events, raised by BringDamageToPart and Heal or invoked directly, and
// time passes only through engine::Loop. The objects are switched off and on around the wiring so
// that the effects start with their fields set. The overlay tests go further and render a fluid
// camera into textures, whose pixels they count.
ParticleSystem* System(engine::GameObject* parent, const char* name, bool playOnAwake = false) {
    auto* ps = engine::GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    return ps;
}

class PartFXTest : public RaceTest {
protected:
    // An active part of 100 health with a look below it.
    RoverPhysicsElement* Part(RoverPartCategories category = RoverPartCategories::Frame, float health = 100) {
        auto* e = MakePart("part", "part_id", category, health);
        look = engine::GameObject::Create("Look", e->GetGameObject())->AddComponent<engine::render::SpriteRenderer>();
        e->SetupProperties();
        return e;
    }
    // The -1 stands for a property that was never set, which keeps it apart from 0, a flash that
    // has gone dark.
    static float Shine(engine::render::SpriteRenderer* r) { return r->GetMaterial().GetFloat("_DamageShine", -1); }
    // The picture of the part made last; another call of Part replaces it.
    engine::render::SpriteRenderer* look = nullptr;
};

TEST_F(PartFXTest, AHitFlashesOnceForHalfASecondAndAHitThatTookNothingDoesNot) {
    auto* e = Part();
    auto* fx = e->GetGameObject()->AddComponent<PartDamageShineFX>();
    fx->_spritesToShine = {look};
    fx->_rpe = e;
    fx->GetGameObject()->SetActive(false);
    // The effect was added to a part that was already active, before its fields were filled; going
    // off and on lets it start again with them.
    fx->GetGameObject()->SetActive(true);
    e->Damaged.Invoke(e, 0);  // a graze of a broken part: nothing
    EXPECT_EQ(fx->Flashes(), 0);
    e->BringDamageToPart(5);
    EXPECT_EQ(fx->Flashes(), 1);
    EXPECT_FLOAT_EQ(Shine(look), 1);
    engine::Loop::RunFrames(6, 0.02);  // 0.12 s: dark again, still locked
    EXPECT_FLOAT_EQ(Shine(look), 0);
    // 15 frames since the flash, 0.3 s, is still inside the half second, so the hit below must not
    // count.
    engine::Loop::RunFrames(9, 0.02);  // a second hit 0.3 s after the first
    e->BringDamageToPart(5);
    EXPECT_EQ(fx->Flashes(), 1);
    // 0.6 s after the flash but only 0.3 s after the ignored hit: the lock runs from the flash,
    // and hits during it do not lengthen it.
    engine::Loop::RunFrames(15, 0.02);  // past 0.5 s: a new hit flashes
    e->BringDamageToPart(5);
    EXPECT_EQ(fx->Flashes(), 2);
    // Switched off mid-flash: dark, and the next hit after coming back flashes at once.
    fx->SetEnabled(false);
    EXPECT_FLOAT_EQ(Shine(look), 0);
    fx->SetEnabled(true);
    // No frame has run since the third hit's flash, so only the switching off can have lifted the
    // lock.
    e->BringDamageToPart(5);
    EXPECT_EQ(fx->Flashes(), 3);
}

// The effect under test with the six particle systems wired to it, so that a test can look at each
// one directly.
struct BrokeParts {
    RoverPartBrokeFX* fx;
    ParticleSystem *smoke, *sparks, *burst, *burst2, *big, *fumes;
};

// Wires a RoverPartBrokeFX to the part while the object is inactive, then activates it, so its
// first activation already finds the systems and the part.
BrokeParts Dress(RoverPhysicsElement* e) {
    auto* go = e->GetGameObject();
    go->SetActive(false);
    BrokeParts p{};
    p.smoke = System(go, "Smoke"), p.sparks = System(go, "Sparks"), p.burst = System(go, "Burst"), p.burst2 = System(go, "Burst2");
    p.big = System(go, "BigSmoke"), p.fumes = System(go, "Fumes");
    // Starts switched off, because the effect has to activate this object itself; the battery test
    // reads that from ActiveSelf.
    p.big->GetGameObject()->SetActive(false);
    p.burst->looping = false;
    // 20 particles at time 0 and no looping, so the burst has something to count a few frames
    // later and does not repeat by itself.
    p.burst->bursts = {engine::render::Burst{0, 20}};
    p.fx = go->AddComponent<RoverPartBrokeFX>();
    p.fx->_rpe = e;
    p.fx->_smokeParticles = p.smoke, p.fx->_lightingParticles = p.sparks;
    p.fx->_energyExplosionParticles = p.burst, p.fx->_energyExplosionParticles2 = p.burst2;
    p.fx->_bigSmokeParticles = p.big, p.fx->_acidBigSmokeParticles = p.fumes;
    // Two colour keys, dark at 0 and lighter at 1. The effect moves the time of the second with
    // the part's health, which the tests read through SmokeGradient.
    p.smoke->startColor = engine::render::MinMaxGradient::FromGradient(
        engine::tween::Gradient({{{0.2f, 0.2f, 0.2f, 1}, 0}, {{0.7f, 0.7f, 0.7f, 1}, 1}}, {{1, 0}, {1, 1}}));
    go->SetActive(true);
    return p;
}

TEST_F(PartFXTest, SmokeAndSparksFollowTheHealthShareAcrossTheirThresholds) {
    auto* e = Part();
    BrokeParts p = Dress(e);
    e->BringDamageToPart(20);  // 80 %
    EXPECT_FALSE(p.smoke->IsEmitting());
    EXPECT_NEAR(p.fx->SmokeGradient().ColorKeys()[1].time, 0.01f, 1e-6);
    e->BringDamageToPart(10);  // 70 %: smokes
    EXPECT_TRUE(p.smoke->IsEmitting());
    // The rate equals the share of health lost: at 70 % it is 1 - 0.7 = 0.3.
    EXPECT_NEAR(p.smoke->rateOverTime.constant, 0.3f, 1e-5);
    EXPECT_NEAR(p.fx->SmokeGradient().ColorKeys()[1].time, 0.99f, 1e-6);
    e->Heal(10);  // back to 80 %: stops
    EXPECT_FALSE(p.smoke->IsEmitting());
    // One hit jumps from above the smoke's threshold to below that of the sparks, so both have to
    // be checked on the same hit.
    e->BringDamageToPart(40);  // 80 % to 40 %: smoke and sparks
    EXPECT_TRUE(p.smoke->IsEmitting());
    EXPECT_TRUE(p.sparks->IsEmitting());
}

TEST_F(PartFXTest, AtZeroHealthThePartBurstsOnceAndShowsNothingFurther) {
    auto* e = Part();
    BrokeParts p = Dress(e);
    // Down to 40 %, where the part smokes; without that, the check after the break could not tell
    // a stop from smoke that never began.
    e->BringDamageToPart(60);
    ASSERT_TRUE(p.smoke->IsEmitting());
    // More than the 40 health left, so the part breaks outright in this hit.
    e->BringDamageToPart(100);
    EXPECT_EQ(p.fx->Bursts(), 1);
    EXPECT_TRUE(p.burst->IsPlaying());
    EXPECT_TRUE(p.burst2->IsPlaying());
    EXPECT_FALSE(p.smoke->IsEmitting());
    EXPECT_FALSE(p.sparks->IsEmitting());
    engine::Loop::RunFrames(3, 0.02);
    EXPECT_GT(p.burst->ParticleCount(), 0);
    e->BringDamageToPart(10);  // hits on the wreck
    // The events are raised again by hand: whichever way the news of the wreck arrives, the burst
    // must stay at one.
    e->PartWasBroken.Invoke(e);
    e->PartWasDisabled.Invoke(e);
    EXPECT_EQ(p.fx->Bursts(), 1);
}

TEST_F(PartFXTest, ACutOffBatterySmokesHeavilyAndAFrameDoesNot) {
    for (auto [category, smokes] : {std::pair{RoverPartCategories::Battery, true}, std::pair{RoverPartCategories::Frame, false}}) {
        SCOPED_TRACE(int(category));
        auto* e = Part(category);
        BrokeParts p = Dress(e);
        e->PartWasDisabled.Invoke(e);
        // For the frame part the object stays inactive, as Dress left it, so the category alone
        // decides.
        EXPECT_EQ(p.big->GetGameObject()->ActiveSelf(), smokes);
        EXPECT_EQ(p.big->IsEmitting(), smokes);
        // The acid fumes do not depend on the category; they start on entry and stop on exit for
        // both parts.
        e->PartWasAcidEnter.Invoke(e);
        EXPECT_TRUE(p.fumes->IsEmitting());
        e->PartWasAcidExit.Invoke(e);
        EXPECT_FALSE(p.fumes->IsEmitting());
        engine::Destroy(e->GetGameObject());
        // A frame lets the destruction take effect before the next round makes a part with the
        // same name and id.
        engine::Loop::RunFrames(1, 0.02);
    }
}

TEST_F(PartFXTest, AHitShakesThePictureLessTheWeakerThePartAndPutsItBack) {
    auto* e = Part();
    // Away from the origin, so that a shake ending at zero instead of the old place would be
    // noticed.
    look->GetTransform()->SetLocalPosition({0.5f, 0.25f, 0});
    auto* bound = look->GetGameObject()->AddComponent<BoundFX>();
    bound->_rpe = e;
    bound->_hitFx = System(look->GetGameObject(), "Hit", true);
    look->GetGameObject()->SetActive(false);
    look->GetGameObject()->SetActive(true);
    e->BringDamageToPart(0);  // took nothing: no shake
    EXPECT_EQ(bound->Running(), 0);
    // The number of steps shrinks with the health left, and it is the share after the hit that
    // counts, here 50 of 100.
    e->BringDamageToPart(50);  // half health: 5 steps
    EXPECT_EQ(bound->Running(), 1);
    engine::Loop::RunFrames(2, 0.02);
    const auto p = look->GetTransform()->LocalPosition();
    // At most 0.02 a step: the hit's own step and one after each of the two frames' physics steps.
    EXPECT_LE(std::hypot(p.x - 0.5f, p.y - 0.25f), 3 * 0.02f + 1e-5f);
    // Seven frames in all, more than the 5 steps need.
    engine::Loop::RunFrames(5, 0.02);
    EXPECT_EQ(bound->Running(), 0);
    // Compared exactly: the old position has to be put back as it was, since undoing the steps one
    // by one could leave a rounding error.
    EXPECT_EQ(look->GetTransform()->LocalPosition().x, 0.5f);
    EXPECT_EQ(look->GetTransform()->LocalPosition().y, 0.25f);
    EXPECT_GE(bound->_hitFx->ParticleCount(), 1);
    // 50 - 45 leaves 5 health, too little for a shake that outlasts the next frame.
    e->BringDamageToPart(45);  // 5 %: snaps back at once
    engine::Loop::RunFrames(1, 0.02);
    EXPECT_EQ(bound->Running(), 0);
}

// ---- the overlay ------------------------------------------------------------------------------

class DirtFXTest : public PartFXTest {
protected:
    void TearDown() override {
        // The source is shared by all instances of RoverPartDirtFX, so a biome left here would
        // carry over into later tests.
        RoverPartDirtFX::BiomeSource() = {};
        PartFXTest::TearDown();
    }
    // Builds a part with an overlay for the given biome. The biome source has to be in place
    // before the part is activated, because the colours and frost follow from it, and one frame is
    // run so that the overlay is ready on return.
    RoverPartDirtFX* Dirty(BiomeType biome, const char* sprite = "Parts/part_terra_frame_wood") {
        RoverPartDirtFX::BiomeSource() = [biome] { return biome; };
        auto* e = Part();
        look->sprite = engine::render::SpriteRef(std::string(sprite));
        look->SetSharedMaterial(engine::render::Materials::Get("part_overlay"));
        auto* go = e->GetGameObject();
        go->SetActive(false);
        auto* cam = engine::GameObject::Create("FluidCamera", go)->AddComponent<engine::render::Camera>();
        // The camera sees layer 4 alone, the layer given to the water further down; the part
        // itself does not stain its own texture.
        cam->cullingMask = 1u << 4;
        // Off from the start; SetRenderEnabled turns it on when the part enters a fluid.
        cam->SetEnabled(false);
        auto* dirt = go->AddComponent<RoverPartDirtFX>();
        dirt->_fluidCamera = cam;
        dirt->_mainSprite = look;
        dirt->_blitMaterial = engine::render::MaterialRef(std::string("fluid_rim"));
        go->SetActive(true);
        engine::Loop::RunFrames(1, 0.02);
        return dirt;
    }
    engine::render::Material& M() { return look->GetMaterial(); }
};

TEST_F(DirtFXTest, EachPlanetDressesTheOverlayInItsColoursAndTheCaveInNone) {
    struct Case {
        BiomeType biome;
        bool coloured, frost;
    };
    for (const Case c : {Case{BiomeType::Terra, true, false}, Case{BiomeType::Sand, true, false}, Case{BiomeType::Ice, true, true},
                         Case{BiomeType::Acid, true, false}, Case{BiomeType::Cave, false, false}}) {
        SCOPED_TRACE(int(c.biome));
        auto* dirt = Dirty(c.biome);
        EXPECT_EQ(M().HasProperty("_FluidColor"), c.coloured);
        EXPECT_EQ(M().HasProperty("_FluidColorOutline"), c.coloured);
        EXPECT_EQ(dirt->_isFrozenActive, c.frost);
        // Frost builds up slowly, so the test runs 2250 * 0.02 = 45 s before it expects the ice
        // value of 0.25; the other biomes must still be at 0.
        engine::Loop::RunFrames(2250, 0.02);  // 45 s of play
        EXPECT_NEAR(M().GetFloat("_FrozenPower"), c.frost ? 0.25f : 0.f, 0.01f);
        // A colour that is set must not be fully transparent. In the cave the property is missing,
        // so the first half is already false and no colour is read.
        EXPECT_FALSE(M().HasProperty("_FluidColor") && M().GetColor("_FluidColor").a == 0);
        engine::Destroy(dirt->GetGameObject());
        engine::Loop::RunFrames(1, 0.02);
    }
}

TEST_F(DirtFXTest, AcidEntriesAddUpToFullCorrosionAtTheirPoint) {
    auto* dirt = Dirty(BiomeType::Acid);
    dirt->AcidPart({0.2f, -0.3f}, 6);
    dirt->AcidPart({0.2f, -0.3f}, 6);
    // Two entries of 6 add 0.4 each.
    EXPECT_NEAR(M().GetFloat("_AcidPower"), 0.8f, 1e-5);
    EXPECT_NEAR(M().GetVector("_HitPos").x, 0.2f, 1e-5);
    EXPECT_NEAR(M().GetVector("_HitPos").y, -0.3f, 1e-5);
    // At the same rate 40 would add about 2.7, so this checks that the power stops at 1.
    dirt->AcidPart({0, 0}, 40);
    EXPECT_FLOAT_EQ(M().GetFloat("_AcidPower"), 1);
}

TEST_F(DirtFXTest, LiquidSeenByTheFluidCameraStainsUntilThePartIsActivatedAgain) {
    auto* dirt = Dirty(BiomeType::Terra);
    ASSERT_TRUE(dirt->_fluidRT && dirt->_complexFluidRT);
    EXPECT_EQ(dirt->_fluidRT->Format(), engine::render::RenderTextureFormat::R8);
    EXPECT_EQ(M().GetRenderTexture("_ComplexFluidTex"), dirt->_complexFluidRT);
    // Water over the part's lower half.
    auto* water = engine::GameObject::Create("Water");
    water->SetLayer(4);
    auto* surface = water->AddComponent<engine::render::SpriteRenderer>();
    surface->sprite = engine::render::SpriteRef(std::string("Fx/square"));
    const float side = surface->GetSprite()->Size().x;
    // Divided by the sprite's own side, the water becomes 10 wide and 1 high. Centred at y = -0.5
    // it reaches from -1 up to 0, below the middle of the part.
    water->GetTransform()->SetLocalScale({10 / side, 1 / side, 1});
    water->GetTransform()->SetPosition({0, -0.5f, 0});
    auto* cam = dirt->_fluidCamera.Get();
    cam->Render();  // not in a fluid yet: the camera is off, but a drawn frame is kept
    // Wipes what the draw above left, so the pixels counted later come only from rendering inside
    // the fluid.
    dirt->_fluidRT->Fill(0);
    dirt->SetRenderEnabled(true);
    EXPECT_TRUE(cam->Enabled());
    cam->Render();
    const int stained = dirt->_fluidRT->CountAtLeast(255);
    const int total = dirt->_fluidRT->Width() * dirt->_fluidRT->Height();
    // About half is expected; the wide bounds leave room for how the camera frames the picture.
    EXPECT_GT(stained, total / 4);
    EXPECT_LT(stained, total * 3 / 4);
    // Rows count downwards from the top, so the last row is the bottom of the part.
    EXPECT_EQ(dirt->_fluidRT->At(0, dirt->_fluidRT->Height() - 1), 255);  // the bottom
    EXPECT_EQ(dirt->_fluidRT->At(0, 0), 0);
    EXPECT_GT(dirt->_complexFluidRT->CountAtLeast(255), 0);
    // Pixels between 128 and 254 exist only if the edge is softened, which tells the rim from a
    // plain copy of the stain.
    EXPECT_GT(dirt->_complexFluidRT->CountAtLeast(128), dirt->_complexFluidRT->CountAtLeast(255));  // with a rim
    // Out of the water: rendering stops, the stain stays.
    dirt->SetRenderEnabled(false);
    water->SetActive(false);
    EXPECT_FALSE(cam->Enabled());
    EXPECT_EQ(dirt->_fluidRT->CountAtLeast(255), stained);
    // Deactivated and active again: clean textures.
    dirt->GetGameObject()->SetActive(false);
    // Switching off also takes the texture off the material, so the overlay does not go on showing
    // one that was given back.
    EXPECT_EQ(M().GetRenderTexture("_FluidTex"), nullptr);
    dirt->GetGameObject()->SetActive(true);
    ASSERT_TRUE(dirt->_fluidRT);
    // Nothing at 1 or above means each pixel is 0. Textures come from a pool, so they have to be
    // cleared when taken and may not keep an old stain.
    EXPECT_EQ(dirt->_fluidRT->CountAtLeast(1), 0);
    EXPECT_EQ(dirt->_complexFluidRT->CountAtLeast(1), 0);
}

TEST_F(DirtFXTest, ATinyPictureStillGetsATextureAndNoneWithoutACamera) {
    auto* dirt = Dirty(BiomeType::Terra);
    // The texture size follows the picture's size and would round down to 0 wide here; ClearDirty
    // has to hold it at 1 or more.
    look->GetTransform()->SetLocalScale({0.001f, 1, 1});  // squashed to nothing wide
    dirt->ClearDirty();
    ASSERT_TRUE(dirt->_fluidRT);
    EXPECT_GE(dirt->_fluidRT->Width(), 1);
    EXPECT_GE(dirt->_fluidRT->Height(), 1);
    // Counted while the part holds both its textures, so that the drop of 2 below accounts for the
    // fluid and the complex one.
    const int inUse = engine::render::RenderTexturePool::InUse();
    dirt->_fluidCamera = {};
    dirt->ClearDirty();  // gives the textures back and takes none
    EXPECT_EQ(dirt->_fluidRT, nullptr);
    EXPECT_EQ(engine::render::RenderTexturePool::InUse(), inUse - 2);
    // Without a camera the request is refused, and RenderEnabled keeps saying false.
    dirt->SetRenderEnabled(true);
    EXPECT_FALSE(dirt->RenderEnabled());
}

}  // namespace
}  // namespace racetest
