// The race HUD and its views: speedometer, pedals, distance pointers, repair button, proposals,
// part health, countdown and the explosion flash.
#include "RaceScreensFixture.h"

#include "engine/physics/Collider2D.h"
#include "race/track/TrackObjects.h"
#include "rover/race/NitroParts.h"
#include "rover/race/RoverPhysicsElement.h"

namespace screentest {
namespace {

using Sample = RaceScreen::WheelSample;

// WheelSpeedOf drops the wheels that are not intact or not turning forwards, then takes the middle
// speed of the rest, so one wheel spinning freely can't set the reading. The samples are given as
// intact, rpm and radius.
TEST(RaceHudRules, WheelSpeedIsTheMiddleOfTheForwardTurningIntactWheels) {
    // The rim of such a wheel covers 2 * pi, about 6.283 units, in a minute, so the expected
    // speeds are per minute too.
    const float k = 2 * 3.14159265f;  // rpm 1 on radius 1
    struct Case {
        const char* what;
        std::vector<Sample> wheels;
        float speed;
    };
    // Traced: rpm 3, 1 and 2 sort to 1, 2, 3 and the middle gives 2k, about 12.57. Of 1 and 4 the
    // upper one counts, 4k. With -5 and 0 no wheel is left, which gives 0 just as an empty list
    // does. In the last case the broken wheel's 9 is ignored and rpm 1 on radius 0.5 gives 0.5k.
    const Case cases[] = {
        {"none", {}, 0},
        {"odd count: the middle one", {{true, 3, 1}, {true, 1, 1}, {true, 2, 1}}, 2 * k},
        {"two: the faster", {{true, 1, 1}, {true, 4, 1}}, 4 * k},
        {"rolling backwards shows 0", {{true, -5, 1}, {true, 0, 1}}, 0},
        {"broken or cut-off wheels do not count", {{false, 9, 1}, {true, 1, 0.5f}}, 0.5f * k},
    };
    for (const auto& c : cases) EXPECT_NEAR(RaceScreen::WheelSpeedOf(c.wheels), c.speed, 1e-3) << c.what;
}

TEST(RaceHudRules, TheNeedleTurnsAtMostFiveDegreesACall) {
    auto* o = engine::GameObject::Create("Speedometer");
    auto* sp = o->AddComponent<SpeedometerUI>();
    int calls = 0;
    while (sp->_lastSpeedArrowDegree != 59 && calls < 100) sp->SetSpeed(0), ++calls;
    // At 5 degrees a call, 12 calls mean the needle began more than 55 and at most 60 degrees
    // away. The loop waits for exactly 59, so the last step must be cut short to land there. The
    // limit of 100 calls ends the loop if the needle never arrives.
    EXPECT_EQ(calls, 12);
    calls = 0;
    while (sp->_lastSpeedArrowDegree > -241 && calls < 100) sp->SetSpeed(-4000), ++calls;  // the magnitude counts
    // From 59 to -241 is 300 degrees, or 60 steps of 5, however large the speed asked for.
    EXPECT_EQ(calls, 60);
    // A plain TEST has no fixture to clean up after it, so the test resets the loop itself and its
    // objects don't reach the next one.
    engine::Loop::Reset();
}

TEST(RaceHudRules, PointersAimAtTheNearestActiveObjectAheadLessTheFirstPlatformsHalfTrigger) {
    std::vector<engine::Ref<engine::GameObject>> list;
    // The positions are out of order and one is doubled, so a search that stopped at the first
    // object ahead would fail: from 5 it would find the one at 12.
    for (float x : {5.f, 12.f, 8.f, 8.f, 3.f}) {
        auto* o = engine::GameObject::Create("Obstacle");
        o->GetTransform()->SetPosition({x, 0, 0});
        list.emplace_back(o);
    }
    list[2]->SetActive(false);
    // Only objects strictly beyond the given x count: the one at 5 is not ahead of 5. Of the rest,
    // 12 is farther and 3 is behind.
    EXPECT_EQ(RaceScreen::GetNearestObject(list, 5), list[3].Get()) << "the hidden one at 8 is skipped";
    EXPECT_EQ(RaceScreen::GetNearestObject(list, 0), list[4].Get());
    EXPECT_EQ(RaceScreen::GetNearestObject(list, 12), nullptr) << "nothing beyond the last";
    list[2]->SetActive(true);
    EXPECT_EQ(RaceScreen::GetNearestObject(list, 5), list[2].Get()) << "on a tie the earlier";

    // The first platform made sets the offset for all; a wider one later leaves it.
    Zelv::Track::CheckpointObst::TriggerOffset = {0, 0};
    // The offset is half the trigger's width. The first platform turns the zero offset into 4 / 2
    // = 2; the second would give 10 / 2 = 5 but finds it already set.
    for (float width : {4.f, 10.f}) {
        auto* o = engine::GameObject::Create("Checkpoint");
        auto* trigger = o->AddComponent<engine::BoxCollider2D>();
        trigger->SetSize({width, 0.5f});
        trigger->SetTrigger(true);
        // Added last, because no frame runs before the check below: the component takes the offset
        // as it is added, and the trigger must have its size by then.
        o->AddComponent<Zelv::Track::CheckpointObst>();
    }
    EXPECT_EQ(Zelv::Track::CheckpointObst::TriggerOffset, engine::Vector2(2, 0));
    // The offset is static and belongs to no object, so it is cleared by hand to keep it out of
    // later tests.
    Zelv::Track::CheckpointObst::TriggerOffset = {0, 0};
    engine::Loop::Reset();
}

// A pedal stays pressed as long as at least one pointer holds it, and the pointers of one pedal
// don't touch the other. Here the gas has pointers 1 and 0 and the boost has pointer 2.
TEST_F(RaceScreensTest, PedalsFollowEveryPointerOnTheirOwn) {
    SimpleRover();
    auto* touch = hud.touch;
    hud.screen->GetGameObject()->SetActive(true);
    touch->UiButtonBoost->GetGameObject()->SetActive(true);
    auto* gas = touch->UiButtonThrottle->GetGameObject();
    auto* boost = touch->UiButtonBoost->GetGameObject();
    int ups = 0;
    touch->UiButtonThrottle->OnUpDelegate.Add([&](engine::ui::PointerEventData&) { ++ups; });
    Down(1, gas);
    Down(2, boost);  // a second finger at the same time
    EXPECT_TRUE(touch->GasPressed());
    EXPECT_TRUE(touch->BoostPressed());
    Down(0, gas);  // and the mouse on the same pedal
    Up(1, gas);
    EXPECT_TRUE(touch->GasPressed()) << "still held by the mouse";
    Up(0, gas);
    EXPECT_FALSE(touch->GasPressed());
    EXPECT_TRUE(touch->BoostPressed());
    // Each pointer lifted from the gas raises its own up event, even the first, which left the
    // pedal pressed.
    EXPECT_EQ(ups, 2);
    // the input model reads the pedals
    EXPECT_TRUE(Zelv::Physics::InputController::ReadButtons().boost);
    // hiding a held pedal releases it at scale 1, without an up event
    Down(3, gas);
    // A few frames let the press animate, so that the return to scale 1 has something to undo.
    Frames(3);
    hud.screen->GetGameObject()->SetActive(false);
    EXPECT_FALSE(touch->GasPressed());
    EXPECT_EQ(touch->UiButtonThrottle->_targetGraphic->GetGameObject()->GetTransform()->LocalScale().y, 1.f);
    EXPECT_EQ(ups, 2);
}

TEST_F(RaceScreensTest, APointerShowsOnlyForANearTargetOffScreen) {
    auto* hub = SimpleRover();
    // With the cockpit at 0, each case's x is directly its distance from the rover.
    hub->CockpitPosition.SetValue({0, 0, 0});
    auto* pointer = hud.screen->_checkpointDistancePointer.Get();
    struct Case {
        const char* what;
        float x;
        bool nearStart;
        bool shows;
    };
    // The limit passed in is 31 and still counts, while 31.5 is past it. A target at 8 is within
    // the limit but already in view. One at -15 is behind the rover and gets a pointer only when
    // showNearStart is set.
    const Case cases[] = {
        {"at the rover", 0, false, false},
        {"behind", -15, false, false},
        {"31 m ahead, off screen", 31, false, true},
        {"31.5 m ahead", 31.5f, false, false},
        {"ahead but on screen", 8, false, false},
        {"behind, near the start", -15, true, true},
    };
    for (const auto& c : cases) {
        // Both fields are set again for each case, so no row depends on the one before.
        pointer->showNearStart = c.nearStart;
        pointer->startRoverOffset = 0;
        EXPECT_EQ(pointer->NeedVisiblePointer({c.x, 0}, 31), c.shows) << c.what;
    }
}

TEST_F(RaceScreensTest, APointerFadesOutWhenItsTargetComesIntoView) {
    SimpleRover();
    auto* pointer = hud.screen->_refuelDistancePointer.Get();
    hud.screen->GetGameObject()->SetActive(true);
    pointer->SetTarget({25, 0});
    pointer->EnablePointer();
    // Thirty frames are half a second, enough for the pointer to appear and write its distance.
    Frames(30);
    ASSERT_TRUE(pointer->IsShown());
    EXPECT_EQ(pointer->_uiTextDistance->text, "25 米");
    // The target at 25 is now 5 from the middle of the view.
    cameraX = 20;  // the target is on screen now
    Frames(1);
    // IsShown turns false at once, while the object stays active until the fade ends; the check
    // after 0.35 s covers that second step.
    EXPECT_FALSE(pointer->IsShown());
    EXPECT_TRUE(pointer->IsFading());
    Seconds(0.35);
    EXPECT_FALSE(pointer->_uiCanvasRefuelPointer->GetGameObject()->ActiveSelf());
}

TEST_F(RaceScreensTest, RepairButtonIsForSlowRunningRoversAndRepairMode) {
    auto* hub = SimpleRover(12);
    ASSERT_EQ(hub->RepairPoints.Value(), 12);
    EnterRaceScene();
    SetState(GS::RUN_GAME);
    ASSERT_EQ(State(), GS::GAME_RUNING);
    auto* button = hud.screen->_repairKitButton.Get();
    EXPECT_TRUE(hud.screen->_repairKitContainer->ActiveSelf());
    struct Case {
        GS state;
        float speed;
        int points;
        bool interactable;
    };
    // In the running race the button needs points left and a speed whose size is below 10, in
    // either direction: 9.9 and -9.9 pass, 10 does not. While repairing neither matters, so the
    // player can always leave. That row has to stay last, because the loop enters REPAIRING and
    // never goes back.
    const Case cases[] = {
        {GS::GAME_RUNING, 9.9f, 12, true},  {GS::GAME_RUNING, -9.9f, 12, true}, {GS::GAME_RUNING, 10, 12, false},
        {GS::GAME_RUNING, 0, 0, false},     {GS::REPAIRING, 50, 0, true},
    };
    for (const auto& c : cases) {
        if (c.state == GS::REPAIRING) SetState(GS::REPAIRING);
        hub->RealSpeedGlobal.SetValue(c.speed);
        hub->RepairPoints.SetValue(c.points);
        // Update is called directly, with no frame in between, so the HUD reads exactly the values
        // just set.
        hud.screen->Update();
        EXPECT_EQ(button->interactable, c.interactable) << int(c.state) << " " << c.speed << " " << c.points;
    }
    // the spent kit keeps the container and shows 0
    Seconds(1);
    EXPECT_TRUE(hud.screen->_repairKitContainer->ActiveSelf());
    // The last case left 0 points; the second before this lets the text catch up.
    EXPECT_EQ(hud.screen->_repairKitPower.front()->text, "0");
}

TEST_F(RaceScreensTest, RepairWithoutPointsOnlyLogs) {
    SimpleRover();
    EnterRaceScene();
    SetState(GS::RUN_GAME);
    EXPECT_FALSE(hud.screen->_repairKitContainer->ActiveSelf());
    // The container is hidden, so no tap could reach the button. Invoking the click directly shows
    // that the handler checks for a kit itself: it logs and leaves the state alone.
    hud.screen->_repairKitButton->onClick.Invoke();
    EXPECT_EQ(State(), GS::GAME_RUNING);
    EXPECT_TRUE(log.ContainsSubstring("RaceScreen._uiButtonRepair: RoverBlackBox hasn't repair kit part"));
    hud.screen->_uiButtonNitro->onClick.Invoke();
    EXPECT_TRUE(log.ContainsSubstring("RaceScreen._uiButtonNitro: RoverBlackBox hasn't nitro part"));
}

TEST_F(RaceScreensTest, TheNitroButtonFiresOnceShowsTheTimeLeftAndHides) {
    using Zelv::Data::RoverPartCategories;
    using Zelv::Data::RoverPartProperties;
    auto* cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
    auto* part = MakePart("Nitro", "part_nitro", RoverPartCategories::Frame, 10);
    SetValue("part_nitro", RoverPartProperties::Power, 10);
    // The object is off while the nitro component gets its references and its direction source, so
    // the component wakes only when everything it needs is in place.
    part->GetGameObject()->SetActive(false);
    auto* nitro = part->GetGameObject()->AddComponent<Zelv::Physics::RoverPartNitroSpecialPhysics>();
    nitro->_rpe = part;
    nitro->_rigidBody = part->_partRigidbody2D;
    // A fixed direction in place of a random one makes each run of the test the same.
    nitro->randomInsideUnitCircle = [] { return engine::Vector2{0, 1}; };
    part->GetGameObject()->SetActive(true);
    Join(cockpit, part);
    auto* hub = BuildHub(cockpit, {cockpit, part});
    ASSERT_FALSE(hub->AvailablesNitro().empty());
    EnterRaceScene();
    auto* button = hud.screen->_uiButtonNitro.Get();
    EXPECT_TRUE(button->GetGameObject()->ActiveSelf()) << "shown while waiting for the run";
    SetState(GS::RUN_GAME);
    Frames(2);
    button->onClick.Invoke();
    button->onClick.Invoke();  // once until the HUD opens again
    EXPECT_TRUE(button->_otherGraphic->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(button->_mainGraphic->GetGameObject()->ActiveSelf());
    Seconds(5);
    // Power 10 gives a burn of 10 s: after 5 s half the image is filled, and after 10.5 s the
    // button is gone.
    EXPECT_NEAR(hud.screen->_uiButtonNitroFilledImage->fillAmount, 0.5f, 0.05f);
    Seconds(5.5);
    EXPECT_FALSE(button->GetGameObject()->ActiveSelf()) << "hidden when the shot is over";
}

TEST_F(RaceScreensTest, TheFuelProposalWinsOverTheRestartProposal) {
    auto* hub = SimpleRover();
    EnterRaceScene();
    SetState(GS::RUN_GAME);
    auto* restart = hud.screen->_uiViewRestartProposal.Get();
    auto* fuel = hud.screen->_uiViewfuelEmptyProposal.Get();
    // The rover's events are raised by hand, so the order of stuck and out of fuel is exact: stuck
    // first, then fuel, then stuck again.
    hub->OnRoverStuck.Invoke(true);
    EXPECT_TRUE(restart->IsActive());
    hub->OnFuelEmpty.Invoke(true);
    EXPECT_FALSE(restart->IsActive());
    EXPECT_TRUE(fuel->IsActive());
    hub->OnRoverStuck.Invoke(true);
    EXPECT_FALSE(restart->IsActive()) << "stuck while out of energy shows nothing more";
    // the buttons: fuel empty goes on to the fuel-empty flow; stuck gives up
    std::vector<std::pair<GS, RaceEndReason>> seen;
    GameModeManager::Instance()->OnGameStateChangeAction.Add([&](GS s, const Zelv::GameModes::ContextPtr& c) {
        auto* f = dynamic_cast<const Zelv::GameModes::FailStateContext*>(c.get());
        // Finish marks a state change that carries no failure context, so the PilotGaveUp expected
        // at the end can only come from a real one.
        seen.push_back({s, f ? f->Reason : RaceEndReason::Finish});
    });
    fuel->Press();
    EXPECT_EQ(State(), GS::FUEL_EMPTY);
    EXPECT_EQ(restart->_isFuelEmpty, false);
    GameModeManager::Instance()->SetGameState(GS::IN_GAME_SCENE);
    Seconds(0.5);
    // False selects the stuck form of the proposal, whose press gives up instead of going on to
    // the fuel-empty flow.
    restart->SetProposalState(false);
    restart->Press();
    ASSERT_FALSE(seen.empty());
    // Only the last change is compared, since the list also holds those of the fuel-empty flow and
    // the return to the scene.
    EXPECT_EQ(seen.back(), std::make_pair(GS::FAIL, RaceEndReason::PilotGaveUp));
}

TEST_F(RaceScreensTest, PartHealthCountsDownWithAPulse) {
    std::vector<Zelv::Physics::RoverPhysicsElement*> parts;
    SimpleRover(0, &parts);
    auto* part = parts.front();
    auto* o = engine::GameObject::Create("Health", canvas);
    o->AddComponent<engine::ui::RectTransform>();
    auto* view = o->AddComponent<RPEHealthUI>();
    auto* t = engine::GameObject::Create("Text", o);
    t->AddComponent<engine::ui::RectTransform>();
    view->_healthText = t->AddComponent<engine::ui::Text>();
    view->_maxValueAsText = true;
    view->SetRoverPhysicsElement(part);
    EXPECT_EQ(view->_healthText->text, "满") << "full health shows the maximum text";
    part->BringDamageToPart(3);
    // The part starts at 50, so 3 damage leaves 47.
    ASSERT_EQ(part->Health().Value(), 47);
    // three pulses up to 1.5 and back while the number counts down over 0.6 s, also while paused
    Zelv::GameManager::SetTimeScale(0);
    float biggest = 0;
    // Forty frames are about 0.67 s, just past the 0.6 s of the count. The largest scale is
    // gathered frame by frame because the text is back at 1 by the end, and a frame may miss the
    // exact peak, hence the tolerance.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        biggest = std::max(biggest, t->GetTransform()->LocalScale().x);
    }
    EXPECT_NEAR(biggest, 1.5f, 0.05f);
    EXPECT_EQ(view->_healthText->text, "47");
    EXPECT_FALSE(view->Counting());
    EXPECT_FLOAT_EQ(t->GetTransform()->LocalScale().x, 1.f);
    // The time scale is shared by the whole program, so it is put back for the tests that follow.
    Zelv::GameManager::SetTimeScale(1);
}

TEST_F(RaceScreensTest, CountdownShowsWholeSecondsTurnsRedAndFiresOnce) {
    auto* timer = BuildCheckpointProposalWindow(canvas)->_countdownTimer.Get();
    // No opening animation runs here, so the window and the timer's parent are switched on by
    // hand; a timer under an inactive parent would not be updated.
    timer->GetGameObject()->GetComponentInParent<CheckpointProposalWindow>(true)->GetGameObject()->SetActive(true);
    timer->GetGameObject()->Parent()->SetActive(true);
    int fired = 0;
    timer->OnTimerDown.Add([&] { ++fired; });
    Zelv::GameManager::SetTimeScale(0);  // it runs on unscaled time
    timer->Play(5);
    std::vector<std::string> shown;
    // Six seconds of frames for a countdown of five: the extra second would catch a second firing.
    for (int i = 0; i < 6 * 60; ++i) {
        Frames(1);
        // A text is noted only when it changes, so 360 frames shrink to the sequence shown, and a
        // number that came back would appear as an extra entry.
        if (shown.empty() || shown.back() != timer->_uiTextTime->text) shown.push_back(timer->_uiTextTime->text);
        // After 3 s, 2 s are left. The turn to red began at 3 s left and takes 0.75 s, so it is
        // complete here.
        if (i == 3 * 60) {
            EXPECT_NEAR(timer->_uiImageTimer->color.r, timer->_timerRedZoneColor.r, 0.02) << "red from 3 s left over 0.75 s";
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_EQ(fired, 1);
    Zelv::GameManager::SetTimeScale(1);
}

TEST_F(RaceScreensTest, ASecondExplosionDuringTheFlashDoesNotRestartIt) {
    SimpleRover();
    hud.screen->GetGameObject()->SetActive(true);
    auto* overlay = hud.screen->_explosionFlashOverlay.Get();
    hud.screen->FlashExplosion();
    Frames(6);  // 0.1 s
    // The flash is already fading at this point. A restart would lift the alpha again, so a lower
    // value one frame after the second call shows that the first flash simply went on.
    const float alpha = overlay->color.a;
    hud.screen->FlashExplosion();
    Frames(1);
    EXPECT_LT(overlay->color.a, alpha);
    Frames(6);
    // Thirteen frames, about 0.22 s, have passed since the first call and the flash is over. One
    // restarted by the second call would be only seven frames old.
    EXPECT_FALSE(overlay->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(hud.screen->Flashing());
}

}  // namespace
}  // namespace screentest
