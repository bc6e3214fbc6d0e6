// The starter rover from its shipped templates in the headless race world: a hit part flashes and,
// at zero health, bursts once; a part that went through liquid keeps its stain for the rest of the
// run, and the next race's rover starts clean.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/RenderTexturePool.h"
#include "rover/race/PartFX.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "tests/rover/race/physics/RaceWorld.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::Physics;
// Races the starter rover without a display and reads its effect components directly: damage
// shine, smoke and bursts in one scenario, liquid stains in the other. The fixture builds a rover
// from the starter's records, finds parts by name and advances the loop in fixed steps. Damage and
// liquid contact are fed straight into the part's own methods, so the outcome does not hang on a
// collision. Race must run before Part, which searches the current builder.
constexpr double kStep = 0.02;

class PartFXScenario : public race_test::RaceWorldSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(race_test::ResetRaceWorld());
        // The biome source is global and outlives the test, so TearDown empties it again.
        RoverPartDirtFX::BiomeSource() = [] { return Zelv::Data::BiomeType::Terra; };
        race_test::AddFlatGrass();
    }
    void TearDown() override {
        RoverPartDirtFX::BiomeSource() = {};
        race_test::RaceWorldSuite::TearDown();
    }
    // Replaces any earlier rover, so pointers into the previous race must not be used afterwards.
    // The frame between destroying and building lets the old rover go before the new one takes its
    // textures.
    RoverBlackBox* Race() {
        if (builder) engine::Destroy(builder->GetGameObject());
        engine::Loop::Frame(kStep);
        auto* go = engine::GameObject::Create("RoverBuilder");
        builder = go->AddComponent<RoverBuilder>();
        auto* container = engine::GameObject::Create("RoverContainer", go);
        builder->_roverPhysicModelContainer = container;
        builder->BuildRealRover(race_test::Starter().records);
        container->GetTransform()->SetPosition({0, 0.02f, 0});
        engine::Loop::Frame(kStep);
        return builder->Hub();
    }
    // Returns null for an unknown name; needs a built rover, since builder is not checked.
    RoverPhysicsElement* Part(const std::string& name) const {
        for (auto* e : builder->GetPhysicsElements())
            if (e->Name() == name) return e;
        return nullptr;
    }
    // Rounds up to whole steps: 0.05 s takes three, at t = 0, 0.02 and 0.04.
    static void Run(double seconds) {
        for (double t = 0; t < seconds; t += kStep) engine::Loop::Frame(kStep);
    }
    // Not owned: the component belongs to its game object. Null until the first Race, which is how
    // Race knows there is nothing to destroy.
    RoverBuilder* builder = nullptr;
};

TEST_F(PartFXScenario, AHitPartFlashesAndAtZeroHealthBurstsOnce) {
    ASSERT_NE(Race(), nullptr);
    RoverPhysicsElement* frame = Part("part_terra_frame_wood_1");
    ASSERT_NE(frame, nullptr);
    auto* shine = frame->GetComponent<PartDamageShineFX>();
    auto* broke = frame->GetComponent<RoverPartBrokeFX>();
    ASSERT_TRUE(shine && broke && !shine->_spritesToShine.empty());
    auto* look = shine->_spritesToShine.front().Get();
    EXPECT_EQ(look->DrawMaterial().Effect(), engine::render::MaterialEffect::Overlay);
    // Takes 60 % of full health, leaving the part damaged but whole. The shine is checked before
    // any frame runs, so the hit itself must set it.
    frame->BringDamageToPart(float(frame->MaxHealth()) * 0.6f);
    EXPECT_FLOAT_EQ(look->GetMaterial().GetFloat("_DamageShine"), 1);
    Run(0.2);
    EXPECT_FLOAT_EQ(look->GetMaterial().GetFloat("_DamageShine"), 0);
    EXPECT_TRUE(broke->_smokeParticles->IsEmitting());  // 40 % left: smoking
    EXPECT_TRUE(broke->_lightingParticles->IsEmitting());
    Run(1);
    EXPECT_GT(broke->_smokeParticles->ParticleCount(), 0);
    // Full health in damage is more than the 40 % left, so the part breaks without depending on
    // rounding.
    frame->BringDamageToPart(float(frame->MaxHealth()));
    ASSERT_EQ(frame->ElementState, RoverPhysicsElement::ElementStates::Broken);
    EXPECT_EQ(broke->Bursts(), 1);
    Run(0.1);
    EXPECT_GT(broke->_energyExplosionParticles->ParticleCount(), 10);
    EXPECT_GT(broke->_energyExplosionParticles2->ParticleCount(), 10);
    EXPECT_FALSE(broke->_smokeParticles->IsEmitting());
    frame->BringDamageToPart(30);  // the wreck hit again
    // Long enough for the first burst's particles to die out; any still alive would point to a
    // second burst.
    Run(1.5);
    EXPECT_EQ(broke->Bursts(), 1);
    EXPECT_EQ(broke->_energyExplosionParticles->ParticleCount(), 0);  // the burst is over and not played again
}

TEST_F(PartFXScenario, APartThatTouchedLiquidKeepsItsStainAndTheNextRaceStartsClean) {
    ASSERT_NE(Race(), nullptr);
    RoverPhysicsElement* frame = Part("part_terra_frame_wood_0");
    ASSERT_NE(frame, nullptr);
    RoverPartDirtFX* dirt = builder->Hub()->DirtOf(frame);
    ASSERT_TRUE(dirt && dirt->_fluidRT);
    // A pool whose surface covers the frame's lower half.
    auto* water = engine::GameObject::Create("Water");
    water->SetLayer(Zelv::Presets::LayerPresets::Water);
    auto* surface = water->AddComponent<engine::render::SpriteRenderer>();
    surface->sprite = engine::render::SpriteRef(std::string("Fx/square"));
    const float side = surface->GetSprite()->Size().x;
    const auto at = frame->GetTransform()->Position();
    // Dividing by the sprite's own width makes the pool 6 by 2 units: a width of 4 would give
    // scales of 1.5 and 0.5.
    water->GetTransform()->SetLocalScale({6 / side, 2 / side, 1});
    // The pool is 2 high and centred 1 below the part, so its surface passes through the part's
    // centre.
    water->GetTransform()->SetPosition({at.x, at.y - 1, 0});
    // Called by hand because the water has a sprite but no collider to trigger it.
    frame->OnPartTriggerEnter(water);
    ASSERT_TRUE(dirt->RenderEnabled());
    for (int i = 0; i < 3; ++i) {
        engine::Loop::Frame(kStep);
        dirt->_fluidCamera->Render();  // the frame's render pass
    }
    // The part leaves the water while the object still exists; it is destroyed only afterwards.
    frame->OnPartTriggerExit(water);
    engine::Destroy(water);
    Run(0.5);
    // Counted half a second after leaving the liquid, so a stain that faded on exit would fail.
    const int stained = dirt->_fluidRT->CountAtLeast(255);
    EXPECT_GT(stained, 0);
    EXPECT_GT(dirt->_complexFluidRT->CountAtLeast(255), 0);
    EXPECT_FALSE(dirt->_fluidCamera->Enabled());
    EXPECT_TRUE(dirt->OverlayMaterial()->HasProperty("_FluidColor"));
    // The next race: a new rover, its textures (the pool's, given back by the last one) clean.
    ASSERT_NE(Race(), nullptr);
    // Part now searches the second rover, as Race has replaced the builder.
    RoverPartDirtFX* next = builder->Hub()->DirtOf(Part("part_terra_frame_wood_0"));
    ASSERT_TRUE(next && next->_fluidRT);
    // A threshold of 1 catches even the faintest remnant, where the stain check above asked for
    // 255.
    EXPECT_EQ(next->_fluidRT->CountAtLeast(1), 0);
    EXPECT_EQ(next->_complexFluidRT->CountAtLeast(1), 0);
}

}  // namespace
