// The planet carousel: the ring of layers, the scroll maths with its limit, snapping to a planet,
// button moves, and the look of a layer in each of its states.
#include "tests/progression/missions/MissionsFixture.h"

#include "engine/kernel/Transform.h"
#include "engine/render/RenderSystem.h"
#include "progression/missions/MissionsWindow.h"
#include "progression/missions/PlanetCarousel.h"

namespace missions_test {

namespace P = Zelv::PlanetParallax;
using LayerState = P::VerticalParallaxLayer::LayerState;

// Runs the controller on the five shipped planets, with layer i standing for planet l(i+1). Scroll
// starts are counted and the planet of each scroll end is noted, so tests can check both the
// resting position and the events.
class Carousel : public MissionsTest {
protected:
    P::VerticalParallaxController* controller = nullptr;
    std::vector<std::string> ends;
    int starts = 0;

    void SetUp() override {
        MissionsTest::SetUp();
        engine::render::RegisterRenderComponents();
        P::RegisterCarouselComponents();
        controller = engine::GameObject::Create("Carousel")->AddComponent<P::VerticalParallaxController>();
        // Pairs each prefab field with its biome name and fills it through the member pointer:
        // "terra" becomes Layer_terra.prefab. The prefabs must be set before Init builds the
        // layers from them.
        for (auto [field, biome] : {std::pair{&P::VerticalParallaxController::_terraPrefab, "terra"},
                                    {&P::VerticalParallaxController::_sandPrefab, "sand"},
                                    {&P::VerticalParallaxController::_icePrefab, "ice"},
                                    {&P::VerticalParallaxController::_cavePrefab, "cave"},
                                    {&P::VerticalParallaxController::_acidPrefab, "acid"},
                                    {&P::VerticalParallaxController::_devPrefab, "dev"}})
            controller->*field = engine::TemplateRef(std::string("Assets/Planets/Layer_") + biome + ".prefab");
        controller->OnScrollStart.Add([this] { ++starts; });
        controller->OnScrollEnd.Add([this](const Zelv::Data::LocationPtr& l) { ends.push_back(l ? l->ID() : ""); });
        controller->Init(Zelv::UI::MissionsWindow::ListedLocations());
        // The helpers below and the ring checks count on exactly five layers.
        ASSERT_EQ(controller->Layers().size(), 5u);
    }
    P::VerticalParallaxLayer* Layer(int i) const { return controller->Layers()[size_t(i)].Get(); }
    static float Scale(const P::VerticalParallaxLayer* l) { return l->GetTransform()->LocalScale().x; }
    static float Y(const P::VerticalParallaxLayer* l) { return l->GetTransform()->LocalPosition().y; }
    // Turns a layer pointer back into its place in the ring, or -1 if it is not one of the five.
    int Index(const P::VerticalParallaxLayer* l) const {
        for (int i = 0; i < 5; ++i)
            if (Layer(i) == l) return i;
        return -1;
    }
    // Indices come out in rising order, not in the order in which the layers are stacked on
    // screen.
    std::vector<int> Active() const {
        std::vector<int> out;
        for (int i = 0; i < 5; ++i)
            if (Layer(i)->GetGameObject()->ActiveSelf()) out.push_back(i);
        return out;
    }
};

// Checks the ring links, the layers left active and their resting looks, then starts once more on
// another planet.
TEST_F(Carousel, InitBuildsARingAroundTheCurrentPlanetAndLocksScrolling) {
    for (int i = 0; i < 5; ++i) {
        // The ring wraps at both ends: after layer 4 comes (4 + 1) % 5 = 0, and before layer 0
        // comes (0 + 4) % 5 = 4.
        EXPECT_EQ(Layer(i)->Next(), Layer((i + 1) % 5)) << i;
        EXPECT_EQ(Layer(i)->Prev(), Layer((i + 4) % 5)) << i;
        EXPECT_EQ(Layer(i)->GameLocDataItem()->ID(), "l" + std::to_string(i + 1));
    }
    // Init leaves scrolling locked, so tests that drag or use the buttons have to open it first.
    EXPECT_TRUE(controller->IsScrollLocked());
    EXPECT_EQ(controller->CurrentLayer(), Layer(0));
    EXPECT_EQ(Active(), (std::vector<int>{0, 1, 3}));  // current, next, and the one two back
    EXPECT_FLOAT_EQ(Scale(Layer(0)), 1);
    EXPECT_FLOAT_EQ(Scale(Layer(1)), 0.2f);
    EXPECT_FLOAT_EQ(Y(Layer(1)), 3);
    // The layer two back, (0 + 3) % 5 = 3, is active but scaled to nothing, so it is not seen
    // until a scroll brings it in.
    EXPECT_FLOAT_EQ(Scale(Layer(3)), 0);
    // The current mission's planet is the current layer.
    Progress().UnlockMissions({"l3_m1"});
    // The active mission is set before the second Init, which reads it to choose the starting
    // planet.
    Progress().ActiveCompanyMissionID.SetValue("l3_m1");
    controller->Init(Zelv::UI::MissionsWindow::ListedLocations());
    EXPECT_EQ(Index(controller->CurrentLayer()), 2);
    // Planets lie 500 units apart, so the third one, index 2, rests at 1000.
    EXPECT_FLOAT_EQ(controller->ScrollPosition(), 1000);
}

// Follows one scroll position through a chain of steps, past both ends of the range.
TEST_F(Carousel, ScrollStepsFollowTheLimitAndMoveTheFloor) {
    struct Limit {
        float at, value;
    };
    // The factor is 1 from 0 to 2500, five planets of 500, and falls evenly to 0 over the 200
    // units beyond either end: at -100 half of the margin is used up, which gives 0.5.
    for (const Limit& l : {Limit{-200, 0}, Limit{-100, 0.5f}, Limit{0, 1}, Limit{1200, 1}, Limit{2500, 1}, Limit{2700, 0}})
        EXPECT_NEAR(controller->ScrollLimit(l.at), l.value, 1e-4) << l.at;
    // The floor is the position divided by 500 and rounded down, the coefficient is the rest as a
    // share of 500, and the current layer is the floor wrapped to five. Position -100 gives floor
    // -1, coefficient 400 / 500 = 0.8 and layer 4.
    struct Step {
        float delta;
        bool ignoreLimit;
        float position;
        int floor, current;
        float coef;
    };
    // Each step from where the last one left; a negative delta scrolls on.
    const Step steps[] = {
        {-250, true, 250, 0, 0, 0.5f},    {-500, true, 750, 1, 1, 0.5f}, {-1000, true, 1750, 3, 3, 0.5f},
        {1750, true, 0, 0, 0, 0},          {100, true, -100, -1, 4, 0.8f}, {100, false, -150, -1, 4, 0.7f},
        {-5000, true, 2700, 5, 0, 0.4f},
    };
    for (const Step& s : steps) {
        // The delta is subtracted, scaled by the limit unless that is ignored: from -100 a delta
        // of 100 counts half and ends at -150. Ignoring the limit does not lift the bounds, so
        // -5000 stops at 2700, which is floor 5, layer 0 again.
        controller->Scroll(s.delta, s.ignoreLimit);
        SCOPED_TRACE(s.position);
        EXPECT_NEAR(controller->ScrollPosition(), s.position, 1e-3);
        EXPECT_EQ(controller->Floor(), s.floor);
        EXPECT_EQ(Index(controller->CurrentLayer()), s.current);
        EXPECT_NEAR(controller->CurrentCoef(), s.coef, 1e-4);
        EXPECT_EQ(Active().size(), 3u);
    }
}

// The result is 0 for the planet at the floor and 1 for the next. In the full zone a scroll has to
// be nearly there to change planet: going on it needs more than about 0.85, going back it must
// drop below about 0.15, and anything between returns to where it came from.
TEST_F(Carousel, SnapTargetsAroundTheThresholds) {
    struct Case {
        float coef, direction;
        bool inFullZone;
        int target;
    };
    for (const Case& c : {Case{0.84f, 1, true, 0}, Case{0.86f, 1, true, 1}, Case{0.16f, -1, true, 1}, Case{0.14f, -1, true, 0},
                          Case{0.5f, 0, true, 0}, Case{0.6f, 1, false, 1}, Case{0.4f, -1, false, 0}})
        EXPECT_EQ(P::VerticalParallaxController::SnapTarget(c.coef, c.direction, c.inFullZone), c.target)
            << c.coef << " " << c.direction << " " << c.inFullZone;
}

TEST_F(Carousel, ReleasedDragsSnapToAPlanet) {
    // Init has locked scrolling, and the drags below are meant to take effect.
    controller->UnlockScroll();
    engine::ui::PointerEventData e;
    struct Case {
        float drag;  // up positive
        float endDelta;
        int floor;
        const char* location;
    };
    // A short pull down goes on, a pull back up returns, a long pull goes on whichever way it ends.
    for (const Case& c : {Case{-100, -5, 1, "l2"}, Case{200, 5, 0, "l1"}, Case{-450, 3, 1, "l2"}}) {
        controller->OnBeginDrag(e);
        e.delta = {0, c.drag};
        controller->OnDrag(e);
        // The delta at release differs from the drag's own; in the last case it points the other
        // way and the long pull still wins.
        e.delta = {0, c.endDelta};
        controller->OnEndDrag(e);
        Seconds(1);
        EXPECT_EQ(controller->Floor(), c.floor) << c.drag;
        EXPECT_NEAR(controller->CurrentCoef(), 0, 0.01) << c.drag;
        // Guards the call to back(), which is undefined on an empty vector.
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back(), c.location);
    }
    // One start for each drag; the snap that follows the release does not count as another.
    EXPECT_EQ(starts, 3);
}

TEST_F(Carousel, ButtonMovesGoOnAndNeverLeaveScrollingLocked) {
    controller->UnlockScroll();
    // The sign matches Scroll: a negative direction goes on to the next planet, a positive one
    // goes back.
    controller->MoveLayersByButton(-1);  // on to the next planet
    EXPECT_TRUE(controller->IsScrollLocked());
    Seconds(1);
    EXPECT_EQ(controller->Floor(), 1);
    EXPECT_FALSE(controller->IsScrollLocked());
    EXPECT_EQ(ends, (std::vector<std::string>{"l2"}));
    // A move asked for while the planets snap is dropped, and scrolling opens when they stop.
    engine::ui::PointerEventData e;
    controller->OnBeginDrag(e);
    e.delta = {0, -150};
    controller->OnDrag(e);
    controller->OnEndDrag(e);
    // Five frames, about 0.08 s, leave the snap from l2 to l3 still under way when the button is
    // pressed.
    Frames(5);
    controller->MoveLayersByButton(-1);
    Seconds(1);
    // Floor 2 is the drag's own target. Had the button press been kept as well, the carousel would
    // have ended on floor 3, which it reaches only with the next press.
    EXPECT_EQ(controller->Floor(), 2);
    EXPECT_FALSE(controller->IsScrollLocked());
    controller->MoveLayersByButton(-1);
    Seconds(1);
    EXPECT_EQ(controller->Floor(), 3);
    // A move past the first planet is held back by the limit and snaps home; scrolling opens too.
    controller->Init(Zelv::UI::MissionsWindow::ListedLocations());
    // Init locks scrolling again; after this call and a second of frames it is open, which the
    // move below needs.
    controller->UpdateCurrentLayer(false);
    Seconds(1);
    EXPECT_FALSE(controller->IsScrollLocked());
    controller->MoveLayersByButton(1);
    // Two seconds cover both the push beyond the first planet and the way back home.
    Seconds(2);
    EXPECT_EQ(controller->Floor(), 0);
    // One unit of tolerance is small against the 500 between two planets.
    EXPECT_NEAR(controller->ScrollPosition(), 0, 1);
    EXPECT_FALSE(controller->IsScrollLocked());
}

// Sets the states directly on one layer, without the controller, and reads back size, height,
// colour blend, atmosphere and sorting layer.
TEST_F(Carousel, LayerStatesAtTheirStartMiddleAndEnd) {
    auto* layer = Layer(2);
    auto* planet = layer->_renderersList[1].Get();
    auto* atmosphere = layer->_foregroundAtmosphereRenderers[0].Get();
    struct Case {
        LayerState state;
        float coef, scale, y, blend, alpha;
        const char* sorting;
    };
    // Coming to the front, scale goes from 0.2 to 1 and height from 3 to 0 evenly, so halfway
    // gives 0.6 and 1.5. The blend falls with the cube of what is left, 0.5 * 0.5 * 0.5 = 0.125,
    // while the atmosphere fades evenly. The coefficient 2 for the background state must still
    // give its resting look, scale 0.2 at height 3.
    for (const Case& c : {Case{LayerState::ForegroundFromBackground, 0, 0.2f, 3, 1, 1, "MenuPlanetForeground"},
                          Case{LayerState::ForegroundFromBackground, 0.5f, 0.6f, 1.5f, 0.125f, 0.5f, "MenuPlanetForeground"},
                          Case{LayerState::ForegroundFromBackground, 1, 1, 0, 0, 0, "MenuPlanetForeground"},
                          Case{LayerState::HideFromForeground, 0.5f, 1.35f, -4, 0, 0, "MenuPlanetHide"},
                          Case{LayerState::BackgroundFromForeground, 2, 0.2f, 3, 1, 1, "MenuPlanetBackground"},
                          Case{LayerState::HideFromBackground, 0.5f, 0.1f, 1.5f, 1, 0.5f, "MenuPlanetBackgroundToHide"}}) {
        layer->SetState(c.state, c.coef);
        // Packs state and coefficient into one number for the failure message: state 1 at 0.5
        // prints 10.5.
        SCOPED_TRACE(int(c.state) * 10 + c.coef);
        EXPECT_NEAR(Scale(layer), c.scale, 1e-4);
        EXPECT_NEAR(Y(layer), c.y, 1e-4);
        EXPECT_NEAR(planet->DrawMaterial().GetFloat(P::VerticalParallaxLayer::BlendColorProperty), c.blend, 1e-4);
        // This colour is stored in steps of 1/255, so half cannot be hit exactly and the tolerance
        // is wider than for the other values.
        EXPECT_NEAR(atmosphere->color.a / 255.f, c.alpha, 0.01);
        EXPECT_EQ(planet->sortingLayer, c.sorting);
    }
}

}  // namespace missions_test
