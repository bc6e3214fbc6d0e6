// The tutorial's steps over the shipped interface: which requests start a step, what the shadow
// lets through, how each step ends and what the profile keeps, the first race and the wheel-upgrade
// chain to its end, a step given up by a pause or by its objects going away.
#include "tests/progression/tutorial/TutorialTestFixture.h"

namespace tutorial_test {

// Each row sets up the profile, the debug switch, a running step and a window, makes one request,
// and compares the active step with the one expected. Rows share one interface, so the end of the
// loop undoes whatever the row left behind.
TEST_F(TutorialTest, TheGateStartsOnlyTheSixStepsAndOnlyWhenNothingElseHoldsTheScreen) {
    struct Case {
        const char* what;
        TutorialStep step;
        std::vector<TutorialStep> recorded;
        // windowOpen opens the part window before the request, and ignoreWindowCheck is passed on
        // as the second argument of Step. busy starts the wheel upgrade first, so that the row's
        // own request meets a running step.
        bool windowOpen, ignoreWindowCheck, skip, busy;
        bool starts;
    } cases[] = {
        {"the first race", S::StartRace, {}, false, false, false, false, true},
        {"the wheel upgrade's start", S::WheelBasicUpgradeStart, {}, false, false, false, false, true},
        {"a step this game never runs", S::SetupWheel, {}, false, false, false, false, false},
        {"the boost button's step", S::BoostButton, {}, false, false, false, false, false},
        {"the debug switch", S::StartRace, {}, false, false, true, false, false},
        {"an open window", S::WheelBasicUpgradeStart, {}, true, false, false, false, false},
        {"an open window, checked by nobody", S::WheelBasicUpgradeStart, {}, true, true, false, false, true},
        {"another step running", S::StartRace, {}, false, false, false, true, false},
        {"a first race done once", S::StartRace, {S::StartRace}, false, false, false, false, false},
        {"the arc begun, not finished", S::WheelBasicUpgradeStart, {S::WheelBasicUpgradeStart, S::WheelBasicUpgradePartTap}, false, false, false, false, true},
        {"the arc finished", S::WheelBasicUpgradeStart,
         {S::WheelBasicUpgradeStart, S::WheelBasicUpgradePartTap, S::WheelBasicUpgradeButtonPartTap}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Record only adds to the saved steps, so without this a row would inherit the steps of
        // the rows before it.
        Zelv::Data::UserProgress::Instance()->TutorialSteps.SetValue({});
        Record(c.recorded);
        TutorialManager::SkipTutorialsFromDebug = c.skip;
        if (c.busy) tutorial->Step(S::WheelBasicUpgradeStart, true);
        // None, except in the busy row, where it is WheelBasicUpgradeStart. A refused request must
        // leave this step as it was, not merely fail to start its own.
        const TutorialStep before = tutorial->CurrentActiveStep();
        // the interface's window manager answers the flow's counts
        if (c.windowOpen) OpenPartWindow();
        tutorial->Step(c.step, c.ignoreWindowCheck);
        const TutorialStep expected = c.starts ? c.step : before;
        EXPECT_EQ(tutorial->CurrentActiveStep(), expected);
        // In the busy row the request is refused, yet the shadow stays up for the step already
        // running.
        EXPECT_EQ(tutorial->ShadowShown(), c.starts || c.busy);
        // There is a context only while a step is active, so rows that started nothing skip the
        // reset.
        if (auto* ctx = tutorial->ActiveContext()) tutorial->ResetActiveState(ctx);
        TutorialManager::SkipTutorialsFromDebug = false;
        partWindow->Close();
        Frames(2);
    }
}

// Steps 26 to 30 of the wheel upgrade form one arc, and asking about one of them gives the answer
// for the whole arc. With 26 and 27 recorded, even 26 answers false; StartRace belongs to no such
// chain and is complete by its own record.
TEST_F(TutorialTest, ArcsAnswerForEveryStepTheyHoldAndAStepOutsideAnswersForItself) {
    Record({S::WheelBasicUpgradeStart, S::WheelBasicUpgradePartTap, S::StartRace});
    EXPECT_FALSE(tutorial->IsArcComplete(S::WheelBasicUpgradeStart));
    EXPECT_FALSE(tutorial->IsArcComplete(S::WheelBasicUpgradeButtonPartTap));
    EXPECT_TRUE(tutorial->IsArcComplete(S::StartRace));
    EXPECT_FALSE(tutorial->IsArcComplete(S::WheelBasicUpgradeCloseWindow));
    // Adds step 28 to those recorded above. That completes the arc although 29 and 30 are not
    // recorded.
    Record({S::WheelBasicUpgradeButtonPartTap});
    EXPECT_TRUE(tutorial->IsArcComplete(S::WheelBasicUpgradeStart));
    ASSERT_EQ(tutorial->ArcList().size(), 7u);
    TutorialManager::CellBounds bounds;
    EXPECT_FALSE(tutorial->IsNeedCellCheck(bounds)) << "no grid step runs in this game";
    EXPECT_TRUE(bounds.empty);
}

TEST_F(TutorialTest, TheFirstRaceLiftsThePedalsOverAShadowWithoutBackgroundAndEndsOnTheFirstPress) {
    tutorial->Step(S::StartRace, false);
    Frames(2);
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::StartRace);
    EXPECT_TRUE(tutorial->ShadowShown());
    EXPECT_FALSE(tutorial->_backgroundImage->ActiveSelf());
    EXPECT_TRUE(tutorial->_startRacePreviewObject->ActiveInHierarchy());
    EXPECT_EQ(tutorial->_startRaceRightDescriptionText->text,
              Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::TUTORIAL_START_RACE_R_DESCR));
    for (auto* p : pedals) {
        // Lift only looks up the element the tutorial has put on the pedal; it adds none.
        auto* lift = Lift(p->GetGameObject());
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(lift->LiftCanvas()->sortingOrder, TutorialManager::LIFTED_SORTING_ORDER);
        EXPECT_TRUE(lift->LiftCanvas()->overrideSorting);
        EXPECT_NE(p->GetGameObject()->GetComponent<eui::GraphicRaycaster>(), nullptr);
    }
    // taps on the shadow do nothing, and what lies under it gets none of them
    Frames(60);
    // The tap aims at a button that would count it, so a zero shows that the shadow swallowed it.
    Tap(Center(coveredButton->GetGameObject()));
    EXPECT_EQ(coveredClicks, 0);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::StartRace);

    // One pedal of the three is enough to end the step, and the loop below checks that all three
    // lose their lift.
    pedals[1]->Press();
    Frames(2);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
    EXPECT_TRUE(Recorded(S::StartRace));
    EXPECT_FALSE(tutorial->ShadowShown());
    EXPECT_FALSE(tutorial->_startRacePreviewObject->ActiveSelf());
    for (auto* p : pedals) {
        EXPECT_EQ(Lift(p->GetGameObject()), nullptr);
        // The fixture gives the pedals no canvas, so one found here could only be left over from
        // the lift.
        EXPECT_EQ(p->GetGameObject()->GetComponent<eui::Canvas>(), nullptr) << "the lift is undone";
    }
    tutorial->Step(S::StartRace, false);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None) << "later races show nothing";
}

TEST_F(TutorialTest, TheFirstRaceAlsoEndsOnTheKeyboardsFirstPedal) {
    tutorial->Step(S::StartRace, false);
    Frames(2);
    // Fires the race's input event with no pedal touched. The second call comes before a frame has
    // run, so the step must already have stopped counting it; the saved list shows StartRace once,
    // not twice.
    raceInput.Invoke();
    raceInput.Invoke();  // held: the input model reports every frame
    Frames(2);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
    const auto saved = Saved();
    EXPECT_EQ(std::count(saved.begin(), saved.end(), int32_t(S::StartRace)), 1);
}

// Steps 26 to 30 are requested only once, at the start: after that each step has to begin by
// itself when the one before it ends. The checks follow the order of play, so a failure early on
// makes the later ones meaningless, hence ASSERT at each change of step.
TEST_F(TutorialTest, TheWheelUpgradeRunsFromThePartsButtonToThePlacedCopy) {
    tutorial->Step(S::WheelBasicUpgradeStart, false);
    Frames(2);
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeStart);
    EXPECT_EQ(garageCalls.back(), "tip " + Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::BUBBLE_CAN_UPGRADE));
    Tap(Center(coveredButton->GetGameObject()));
    EXPECT_EQ(coveredClicks, 0) << "the shadow covers the rest of the garage";
    Tap(Center(partsButton->GetGameObject()));
    EXPECT_EQ(partsClicks, 1) << "the lifted button takes the tap";

    // 27: the wheel's card, scrolled to and held still, with its bubble beside it
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradePartTap);
    // The first entry is compared with itself, so this pins the rest: after the tip come exactly
    // the scroll and the switching off, in that order and with nothing between.
    EXPECT_EQ(garageCalls, (std::vector<std::string>{garageCalls[0], "scroll", "scroll off"}));
    Seconds(0.5);
    auto* bubble = tutorial->_wheelBasicUpgradePartTapPreviewObject.Get();
    ASSERT_TRUE(bubble->ActiveInHierarchy());
    const auto cardBox = card->GetComponent<eui::RectTransform>()->WorldBounds();
    // The bubble's x is 10 units beyond the card's right edge, measured from the card's real
    // bounds, with 1.5 to spare.
    EXPECT_NEAR(bubble->GetComponent<eui::RectTransform>()->Position().x, cardBox.xMax() + 10, 1.5f) << "right of the card";
    card->GetComponent<FakeCard>()->OnPointerDownEVT.Invoke();
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradePartTap) << "a press alone does not end it";
    // the tap's release asks for the part window, which shows at the end of the frame
    manager->OpenWindow(Zelv::Flow::UiWindows::PartProgression);
    // The window was requested straight from the manager, not through OpenPartWindow, which would
    // also run a frame. Step 28 must therefore begin on this release, before the window is
    // showing.
    card->GetComponent<FakeCard>()->OnPointerUpEVT.Invoke();

    // 28: the upgrade button, over the open part window
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeButtonPartTap);
    // Step 27 switched the scrolling off, and leaving it has to switch it on again.
    EXPECT_EQ(garageCalls.back(), "scroll on");
    Seconds(0.5);
    const auto buttonBox = upgradeButton->GetComponent<eui::RectTransform>()->WorldBounds();
    const auto bubbleAt = tutorial->_wheelBasicUpgradePartButtonTapPreviewObject->GetComponent<eui::RectTransform>()->Position();
    // The fixture sets the button's pivot in its lower right corner, so a bubble placed by the
    // button's position would be half a button's width off.
    EXPECT_NEAR(bubbleAt.x, buttonBox.Center().x, 1.5f) << "over the middle of the button, whatever its pivot";
    // Two button heights above the centre: for a button 80 high, 160.
    EXPECT_NEAR(bubbleAt.y, buttonBox.Center().y + 2 * buttonBox.height, 1.5f);
    Tap(Center(upgradeButton->GetGameObject()));
    EXPECT_EQ(upgradeClicks, 1);

    // 29: no shadow; the doubling window celebrates the extra copy
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeCloseWindow);
    EXPECT_FALSE(tutorial->ShadowShown());
    // Opening and closing this window is what tells step 29 that there is a copy to place; the
    // test after this one leaves it out and gets no step 30.
    manager->OpenWindow(Zelv::Flow::UiWindows::PartDoubling);
    Frames(2);
    doublingWindow->Close();
    Frames(2);
    EXPECT_TRUE(Recorded(S::WheelBasicUpgradeCloseWindow));
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None) << "the part window still covers the garage";

    // 30 once the part window has closed: the hand drags the wheel to its cell
    partWindow->Close();
    // Nothing requests step 30 here: closing the part window is enough to bring it up.
    Frames(2);
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeMoveToConstructor);
    EXPECT_TRUE(tutorial->ShadowShown());
    EXPECT_TRUE(tutorial->_pointerController->IsShowing());
    // Here a press ends the step, unlike step 27, which waits for the release.
    card->GetComponent<FakeCard>()->OnPointerDownEVT.Invoke();
    Frames(2);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
    EXPECT_FALSE(tutorial->_pointerController->IsShowing());
    // Compares the whole list, so a step missing, saved twice or saved out of order fails.
    EXPECT_EQ(Saved(), (std::vector<int32_t>{26, 27, 28, 29, 30}));
    tutorial->Step(S::WheelBasicUpgradeStart, false);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None) << "the chain never runs again";
}

TEST_F(TutorialTest, AnUpgradeWithoutAnExtraCopyEndsTheChainWhenThePartWindowCloses) {
    // Stands in for the first two steps, so that the chain can be entered at 28.
    Record({S::WheelBasicUpgradeStart, S::WheelBasicUpgradePartTap});
    OpenPartWindow();
    // The part window is already open, so the request has to pass true; with the window check on
    // it would be refused.
    tutorial->Step(S::WheelBasicUpgradeButtonPartTap, true);
    Frames(2);
    Tap(Center(upgradeButton->GetGameObject()));
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeCloseWindow);
    Frames(30);
    // Passing true lifts only the window check; a running step still refuses the request.
    tutorial->Step(S::StartRace, true);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeCloseWindow) << "one step at a time";
    partWindow->Close();
    Frames(2);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None) << "no copy to place, no hand";
    EXPECT_TRUE(Recorded(S::WheelBasicUpgradeCloseWindow));
    // Step 29 counts as done, while 30 was neither shown nor recorded.
    EXPECT_FALSE(Recorded(S::WheelBasicUpgradeMoveToConstructor));
    tutorial->Step(S::StartRace, false);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::StartRace) << "the next step is free to run";
}

// Both ways of dismissing the step are tried twice, once right after it starts and once after the
// delay. The first try must be dropped, not kept for later, so the step is checked again once the
// delay has passed.
TEST_F(TutorialTest, TheLastStepTakesTheShadowAndTheBackKeyOnlyAfterHalfASecond) {
    struct Case {
        const char* what;
        bool back;  // else a tap on the shadow
    } cases[] = {{"a tap on the shadow", false}, {"the back key", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends with the step recorded; left in place, the first case's record would
        // satisfy the second's check.
        Zelv::Data::UserProgress::Instance()->TutorialSteps.SetValue({});
        tutorial->Step(S::WheelBasicUpgradeMoveToConstructor, false);
        Frames(2);
        ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeMoveToConstructor);
        // The shadow is up from the start, but for now it only blocks.
        EXPECT_FALSE(tutorial->ShadowTakesTaps());
        if (c.back) PressBack(); else Tap(Center(coveredButton->GetGameObject()));
        EXPECT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeMoveToConstructor) << "too early";
        Seconds(0.6);
        EXPECT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeMoveToConstructor);
        EXPECT_TRUE(tutorial->ShadowShown());
        EXPECT_TRUE(tutorial->ShadowTakesTaps());
        if (!c.back) {
            // the hand drags the wheel from its card to its cell, back and again
            Seconds(2.5);
            auto* hand = tutorial->_pointerController.Get();
            EXPECT_TRUE(hand->IsShowing());
            // The wait above is chosen so that the hand is on the card again at this moment. A
            // change to the hand's timing needs a new wait here, even if the movement itself is
            // right.
            EXPECT_NEAR(hand->PointerPosition().x, Center(card).x, 1);
            EXPECT_NEAR(hand->PointerPosition().y, Center(card).y, 1);
        }
        // The covered button serves only as a spot on the shadow: the tap must end the step
        // without also clicking what lies beneath.
        if (c.back) PressBack(); else Tap(Center(coveredButton->GetGameObject()));
        EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
        EXPECT_TRUE(Recorded(S::WheelBasicUpgradeMoveToConstructor));
        EXPECT_EQ(coveredClicks, 0);
    }
}

TEST_F(TutorialTest, GoingToTheBackgroundOrAWindowOverTheShadowGivesTheStepUpWithoutRecordingIt) {
    struct Case {
        const char* what;
        bool window;  // else the application goes to the background
    } cases[] = {{"the background", false}, {"a window (the results of a race lost at once)", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tutorial->Step(S::StartRace, false);
        Frames(2);
        ASSERT_EQ(tutorial->CurrentActiveStep(), S::StartRace);
        if (c.window) {
            OpenPartWindow();
        } else {
            engine::Loop::SendApplicationPause(true);
            // Resumed with no frame in between, so even the shortest trip to the background must
            // give the step up, and coming back must not revive it.
            engine::Loop::SendApplicationPause(false);
        }
        Frames(2);
        EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
        EXPECT_FALSE(tutorial->ShadowShown());
        // Without a record the gate stays open, which is why the request further down can start
        // the same step.
        EXPECT_FALSE(Recorded(S::StartRace));
        for (auto* p : pedals) EXPECT_EQ(Lift(p->GetGameObject()), nullptr);
        partWindow->Close();
        Frames(2);
        tutorial->Step(S::StartRace, false);
        EXPECT_EQ(tutorial->CurrentActiveStep(), S::StartRace) << "it runs again at the next request";
        // Ends the second run without recording it, so the next case can start the same step
        // again.
        tutorial->ResetActiveState(tutorial->ActiveContext());
        Frames(2);
    }
}

TEST_F(TutorialTest, AStepWhoseLiftedObjectsAreGoneIsGivenUpRatherThanLeavingTheShadowUp) {
    // the upgrade button's window never opens: nothing above the shadow could end the step
    Record({S::WheelBasicUpgradeStart, S::WheelBasicUpgradePartTap});
    // The upgrade button sits inside the inactive part window, so it can be lifted but not tapped.
    // Passing true keeps the window check out of the way.
    tutorial->Step(S::WheelBasicUpgradeButtonPartTap, true);
    Frames(2);
    ASSERT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeButtonPartTap);
    // The step does start, as the assert shows, and is given up only after a short while.
    Seconds(0.6);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
    EXPECT_FALSE(tutorial->ShadowShown());
    EXPECT_FALSE(Recorded(S::WheelBasicUpgradeButtonPartTap));
    // unhooked, the part window's own "Upgrade" button is lifted; without a part window the step does not start
    Zelv::Tutorial::TutorialHosts::partUpgradeButton = nullptr;
    OpenPartWindow();
    tutorial->Step(S::WheelBasicUpgradeButtonPartTap, true);
    Frames(2);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::WheelBasicUpgradeButtonPartTap);
    EXPECT_NE(Lift(upgradeButton->GetGameObject()), nullptr);
    tutorial->ResetActiveState(tutorial->ActiveContext());
    partWindow->Close();
    // With the hook already cleared, this removes the other way to find a button. The request is
    // then refused at once, so no frames are needed before the check.
    manager->_partUpgradeWindow = {};
    Frames(2);
    tutorial->Step(S::WheelBasicUpgradeButtonPartTap, true);
    EXPECT_EQ(tutorial->CurrentActiveStep(), S::None);
    EXPECT_FALSE(tutorial->ShadowShown());
}

}  // namespace tutorial_test
