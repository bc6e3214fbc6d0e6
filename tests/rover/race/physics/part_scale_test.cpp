// The race rover is the rover on the grid: every part races at its garage size, the built rover's
// parts stand on their grid cells touching where they join, and a crate slung under the frame
// between the wheels leaves the wheels on the ground.
#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "rover/construction/ModelParts.h"
#include "rover/construction/RoverConstructor.h"
#include "core/toolkit/Presets.h"
#include "engine/kernel/Loop.h"
#include "rover/race/RaceServices.h"
#include "rover/race/StarterRover.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPhysicsElement.h"
#include "tests/rover/race/physics/RaceWorld.h"
#include "tests/rover/race/physics/StarterConstruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace Zelv::Physics;
using race_test::Construction;

struct Box {
    float x0, y0, x1, y1;
    float W() const { return x1 - x0; }
    float H() const { return y1 - y0; }
};

// The union of the world bounds of the solid, active colliders in an object's hierarchy (the hub
// discs on the shadow layer, which touch nothing, left out).
std::optional<Box> RaceBounds(const engine::GameObject* go) {
    std::optional<Box> b;
    for (auto* c : go->GetComponentsInChildren<engine::Collider2D>()) {
        if (c->IsTrigger() || c->GetGameObject()->Layer() == Zelv::Presets::LayerPresets::RoverShadowElement) continue;
        const auto lo = c->Bounds().Min(), hi = c->Bounds().Max();
        b = b ? Box{std::min(b->x0, lo.x), std::min(b->y0, lo.y), std::max(b->x1, hi.x), std::max(b->y1, hi.y)} : Box{lo.x, lo.y, hi.x, hi.y};
    }
    return b;
}

// The bounds of a part's garage outline about its model's origin.
std::optional<Box> OutlineBounds(const Zelv::Data::RoverPartDataItem& item) {
    const engine::Template* model = engine::Templates::Load(item.RoverPartModelEl);
    if (!model) return std::nullopt;
    std::optional<Box> b;
    for (auto* o : model->Root()->GetComponentsInChildren<Zelv::Construction::ModelOutline>(true))
        for (auto p : o->Points)
            b = b ? Box{std::min(b->x0, p.x), std::min(b->y0, p.y), std::max(b->x1, p.x), std::max(b->y1, p.y)} : Box{p.x, p.y, p.x, p.y};
    return b;
}

// The cells an outline covers, centred on the part (an outline passing whole cells by 0.25 or less
// counts as that many cells, as the grid counts them).
float Cells(float outline) { return std::ceil(outline - 0.25f); }

// Parts that carry no load and may race smaller than their cells.
const std::set<std::string> kThin = {"part_terra_exhaust",       "part_acid_exhaust_twin",  "part_sand_nitro",
                                     "part_terra_turbo",         "part_sand_auto_turbo",    "part_sand_broom",
                                     "part_speedpack_turbine",   "part_terra_propeller",    "part_cave_propeller_twin",
                                     "part_terra_gyroscope",     "part_acid_gravity",       "part_cave_muscle_arm",
                                     "part_cave_chain_saw"};

class PartScale : public race_test::RaceWorldSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(race_test::ResetRaceWorld());
        Zelv::RegisterConstructionComponents();  // the garage outlines
    }
};

TEST_F(PartScale, EveryPartRacesAtItsGarageSizeAndNoneLarger) {
    int loadBearing = 0, thin = 0;
    for (const auto& [id, item] : Zelv::Data::RoverPartsManager::Instance().AllRoverParts()) {
        SCOPED_TRACE(id);
        const engine::Template* physics = engine::Templates::Load(item->RoverPartPhysicsEl);
        ASSERT_NE(physics, nullptr);
        const auto outline = OutlineBounds(*item);
        ASSERT_TRUE(outline);
        engine::GameObject* go = engine::Instantiate(physics, engine::Vector3{0, 0, 0}, engine::Quaternion::Identity());
        const auto race = RaceBounds(go);
        ASSERT_TRUE(race);
        // Within the cells the garage gives it.
        const float w = Cells(outline->W()) / 2 + 1e-3f, h = Cells(outline->H()) / 2 + 1e-3f;
        EXPECT_GE(race->x0, -w);
        EXPECT_LE(race->x1, w);
        EXPECT_GE(race->y0, -h);
        EXPECT_LE(race->y1, h);
        if (kThin.count(id)) {
            ++thin;
        } else {
            ++loadBearing;
            EXPECT_NEAR(race->W() / outline->W(), 1.f, 0.25f);
            EXPECT_NEAR(race->H() / outline->H(), 1.f, 0.25f);
        }
        engine::Destroy(go);
    }
    EXPECT_EQ(thin, int(kThin.size()));  // every thin part is in the catalogue
    EXPECT_GT(loadBearing, 0);
}

// The default garage with a crate under the right frame, beside the right wheel.
Construction StarterWithCrateUnderTheFrame() {
    Construction c = race_test::Starter();
    c.Add("pp_terra_crate", "pp_terra_crate_0", 0.5f, -1);
    c.Link("part_terra_frame_wood_1", "pp_terra_crate_0", 0.5f, -0.5f);
    c.Link("part_terra_wheel_basic_1", "pp_terra_crate_0", 1, -1);
    return c;
}

TEST_F(PartScale, TheBuiltRoverStandsOnItsGridCellsTouchingWhereItJoins) {
    const Construction c = StarterWithCrateUnderTheFrame();
    const engine::Vector3 at{3, 2, 0};
    RoverBuilder* builder = BuildRoverAt(c.records, at);
    engine::Physics2D::SyncTransforms();
    auto& parts = Zelv::Data::RoverPartsManager::Instance();
    std::vector<std::pair<const race_test::Record*, Box>> built;
    for (const auto& r : c.records) {
        SCOPED_TRACE(r.ElementName);
        RoverPhysicsElement* e = nullptr;
        for (auto* p : builder->GetPhysicsElements())
            if (p->Name() == r.ElementName) e = p;
        ASSERT_NE(e, nullptr);
        const engine::Vector3 p = e->GetTransform()->Position();
        EXPECT_NEAR(p.x, at.x + r.Position.x, 1e-4);
        EXPECT_NEAR(p.y, at.y + r.Position.y, 1e-4);
        const auto race = RaceBounds(e->GetGameObject());
        const auto outline = OutlineBounds(*parts.GetPartByID(r.ElementID));
        ASSERT_TRUE(race && outline);
        const float w = Cells(outline->W()) / 2 + 1e-3f, h = Cells(outline->H()) / 2 + 1e-3f;
        EXPECT_GE(race->x0, p.x - w);
        EXPECT_LE(race->x1, p.x + w);
        EXPECT_GE(race->y0, p.y - h);
        EXPECT_LE(race->y1, p.y + h);
        built.push_back({&r, *race});
    }
    // Neighbours on the grid touch in the race: no seam wider than a package's, whose body sits 0.1
    // inside its cell.
    int joins = 0;
    for (const auto& [a, ba] : built)
        for (const auto& name : a->_nearElementsNames)
            for (const auto& [b, bb] : built)
                if (b->ElementName == name) {
                    const float dx = std::max(ba.x0, bb.x0) - std::min(ba.x1, bb.x1);
                    const float dy = std::max(ba.y0, bb.y0) - std::min(ba.y1, bb.y1);
                    EXPECT_LE(std::max(dx, dy), 0.15f) << a->ElementName << " - " << name;
                    ++joins;
                }
    EXPECT_EQ(joins, 2 * 9);
}

TEST_F(PartScale, ACrateUnderTheFrameBetweenTheWheelsLeavesTheRoverDriving) {
    race_test::AddFlatGrass();
    RoverBuilder* builder = BuildRoverAt(StarterWithCrateUnderTheFrame().records, {0, 0.02f, 0});
    RoverBlackBox* hub = builder->Hub();
    ASSERT_NE(hub, nullptr);
    ASSERT_EQ(hub->GetRoverPhysicsModel().size(), 7u);  // the crate is joined to the rover
    auto run = [](double seconds) {
        for (int i = 0; i < int(seconds / 0.02 + 0.5); ++i) engine::Loop::Frame(0.02);
    };
    run(1);  // settles
    const float x0 = hub->CockpitPosition.Value().x, e0 = hub->RealEnergy.Value();
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    RaceStandIns().pedals.gas = true;
    run(5);
    const float driven = hub->CockpitPosition.Value().x - x0;
    EXPECT_GT(driven, 20.f);  // the starter alone covers about 45 m
    EXPECT_GT(hub->RealSpeedGlobal.Value(), 15.f);
    EXPECT_LT(hub->RealEnergy.Value(), e0);
    EXPECT_TRUE(RaceStandIns().states.fails.empty());
    std::printf("[ scenario ] crate under the frame: 5 s of gas, %.2f m, %.1f km/h\n", driven, hub->RealSpeedGlobal.Value());
}

}  // namespace
