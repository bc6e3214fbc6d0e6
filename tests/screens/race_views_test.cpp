// The HUD's agenda list and checkpoint banner, and the race-end headline.
#include "RaceScreensFixture.h"

#include "core/toolkit/TextFormatter.h"
#include "engine/base/Log.h"
#include "engine/render/Material.h"

namespace screentest {
namespace {

// An agenda tracker driven by hand: Timer() and Failed() hand out references to the public fields,
// so a SetValue on a field reaches whatever the agenda view has subscribed to.
struct Tracker final : IRaceAgendaTracker {
    engine::rx::ReactiveProperty<double> timer{0};
    engine::rx::ReactiveProperty<bool> failed{false};
    TaskTypes type = TaskTypes::EnterGame;
    engine::rx::ReactiveProperty<double>& Timer() override { return timer; }
    engine::rx::ReactiveProperty<bool>& Failed() override { return failed; }
    TaskTypes TaskType() const override { return type; }
};

class RaceViews : public RaceScreensTest {
protected:
    // The agenda source is static and outlives the test, while the lambda one test puts there
    // captures its locals by reference. Left in place, it would be called with dead references by
    // the next test that enters a race.
    void TearDown() override {
        RaceAgendas::currentMissionAgendas = {};
        RaceScreensTest::TearDown();
    }
    // Rows are expected in the order of the trackers, so View(0) is the first tracker of the list.
    // at() throws on a missing row instead of reading past the end.
    RaceAgendaView* View(int i) const { return hud.agendas->_container->GetComponentsInChildren<RaceAgendaView>(false).at(size_t(i)); }
};

TEST_F(RaceViews, NoAgendaForTheMissionShowsNeitherTitleNorList) {
    SimpleRover();
    EnterRaceScene();
    EXPECT_FALSE(hud.agendas->_title->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(hud.agendas->_container->ActiveSelf());
}

TEST_F(RaceViews, AgendaTasksShowTheirTimeAndFailureAndTheTitleLeavesAfterTheStart) {
    auto timed = std::make_shared<Tracker>();
    timed->type = TaskTypes::TimeMission;
    timed->timer.SetValue(65);
    auto health = std::make_shared<Tracker>();
    health->type = TaskTypes::FullHealth;
    // Set before the scene is entered, because the row count is checked straight after entry.
    RaceAgendas::currentMissionAgendas = [&] { return std::vector<std::shared_ptr<IRaceAgendaTracker>>{timed, health}; };
    SimpleRover();
    EnterRaceScene();
    ASSERT_EQ(hud.agendas->ViewCount(), 2);
    EXPECT_TRUE(hud.agendas->_title->GetGameObject()->ActiveSelf());
    auto* t = View(0);
    EXPECT_TRUE(t->_timer->GetGameObject()->ActiveSelf());
    // The tracker holds 65 s and the row shows 64 s, hence 64000 ms.
    EXPECT_EQ(t->_timer->text, Zelv::Utils::TextFormatter::FormatDateMillis(64000)) << "one second below the tracker";
    EXPECT_FALSE(View(1)->_timer->GetGameObject()->ActiveSelf());
    using Zelv::Presets::TextPresets;
    EXPECT_EQ(View(1)->_shortDescription->text, TextPresets::GetLocalization("agenda_details_fullhealth_in_game"));
    // No frame runs between this and the checks below, so the row has to change within the
    // SetValue call itself.
    health->failed.SetValue(true);
    EXPECT_TRUE(View(1)->_failedMark->ActiveSelf());
    EXPECT_EQ(View(1)->_shortDescription->text, TextPresets::GetLocalization("agenda_details_fullhealth_in_game_fail"));
    // the title stays while waiting, and leaves 5 s after the run starts
    Seconds(3);
    EXPECT_TRUE(hud.agendas->_title->GetGameObject()->ActiveSelf());
    SetState(GS::RUN_GAME);
    // 4.8 s and then 0.4 s bracket the 5 s limit. With the 3 s of waiting the title has been up
    // for 7.8 s at the next check, which proves that the clock starts with the run and not with
    // the scene.
    Seconds(4.8);
    EXPECT_TRUE(hud.agendas->_title->GetGameObject()->ActiveSelf());
    Seconds(0.4);
    EXPECT_FALSE(hud.agendas->_title->GetGameObject()->ActiveSelf());
}

TEST_F(RaceViews, ASecondCheckpointCutsTheBannerShort) {
    SimpleRover();
    // The race scene is not entered here; the HUD is switched on directly so that the banner under
    // it can run.
    hud.screen->GetGameObject()->SetActive(true);
    auto* banner = hud.screen->_uiTooltipCheckpoint.Get();
    banner->Show(true);
    Seconds(1.5);
    auto* bg = banner->_uiImageBackground->GetGameObject()->GetTransform();
    EXPECT_FLOAT_EQ(bg->LocalScale().x, 1.f);
    banner->Show(true);  // within the 2.8 s of the first
    // Checked without a frame in between: Show itself resets the scale, rather than the next step
    // of the animation.
    EXPECT_FLOAT_EQ(bg->LocalScale().x, 0.f) << "back to its start";
    // This is 4.2 s after the first Show. A close left over from that one would have come at 2.8 s
    // and hidden the banner by now; the second Show's own close comes within the next 0.5 s, at
    // 3.2 s after it.
    Seconds(2.7);
    EXPECT_TRUE(banner->GetGameObject()->ActiveSelf());
    Seconds(0.5);
    EXPECT_FALSE(banner->GetGameObject()->ActiveSelf()) << "closed by itself";
}

TEST_F(RaceViews, TheHeadlineNamesTheOutcomeAndCompletesWhilePaused) {
    auto* headline = static_cast<PreFinishWindow*>(manager->GetWindowByType(Zelv::Flow::UiWindows::PreFinishWindow));
    using Kind = HeaderWithLinesAnimationUI::HeaderType;
    struct Case {
        RaceEndReason reason;
        Kind kind;
        std::string header, tap;
    };
    const Case cases[] = {
        {RaceEndReason::Finish, Kind::Success, "到达终点", "tap_to_get"},
        {RaceEndReason::FuelEmpty, Kind::Fail, "电量耗尽", "tap_to_continue"},
        {RaceEndReason::PilotGaveUp, Kind::Restart, "放弃任务", "tap_to_continue"},
    };
    // All cases go through the same window instance, so a colour or text left over from the
    // previous outcome would show up in the next one.
    for (const auto& c : cases) {
        auto record = std::make_shared<RaceStatsWindowConfig>();
        record->EndReason = c.reason;
        manager->OpenWindow(Zelv::Flow::UiWindows::PreFinishWindow, record);
        Frames(1);
        ASSERT_EQ(manager->CurrentWindow(), headline);
        EXPECT_EQ(headline->Kind(), c.kind);
        auto* header = headline->_headerAnimator.Get();
        EXPECT_EQ(header->_uiTextHeader->text, c.header);
        // The kind's glow colour is on the text's font material, and the text glows in it.
        ASSERT_TRUE(header->_textMeshHeaderMaterial);
        EXPECT_EQ(header->_uiTextHeader->fontMaterial, header->_textMeshHeaderMaterial);
        EXPECT_EQ(header->_uiTextHeader->GlowColor(), header->ColoursOf(c.kind).glow) << int(c.reason);
        // The tap field is only a marker that picks the preset: "tap_to_get" selects TAP_TO_GET
        // and any other value selects TAP_TO_CONTINUE.
        EXPECT_EQ(headline->_uiTextTapToContinue->text,
                  Zelv::Presets::TextPresets::GetLocalization(c.tap == "tap_to_get" ? Zelv::Presets::InGameText::TAP_TO_GET
                                                                                  : Zelv::Presets::InGameText::TAP_TO_CONTINUE));
        EXPECT_FALSE(headline->IsOpenAnimationCompleted());
        Zelv::GameManager::SetTimeScale(0);  // a paused or slowed game does not hold it up
        Seconds(3);
        EXPECT_TRUE(headline->IsOpenAnimationCompleted()) << int(c.reason);
        // Put back before closing, so that the close and the next case run at normal speed. Only
        // EXPECT checks stand between the two calls, so a failed one cannot leave the time scale
        // at 0.
        Zelv::GameManager::SetTimeScale(1);
        headline->Close();
        Frames(30);
        // Put away, the header glows in the finish colour again.
        ASSERT_FALSE(header->GetGameObject()->ActiveInHierarchy());
        EXPECT_EQ(header->_textMeshHeaderMaterial->GetColor(engine::ui::Text::GLOW_COLOR), header->_headerGlowColorOnComplete) << int(c.reason);
    }
}

TEST_F(RaceViews, TheHeadlineRefusesARecordOfAnotherTypeWithAnError) {
    auto* headline = static_cast<PreFinishWindow*>(manager->GetWindowByType(Zelv::Flow::UiWindows::PreFinishWindow));
    auto record = std::make_shared<RaceStatsWindowConfig>();
    record->EndReason = RaceEndReason::Finish;
    record->IsLastMissionOnPlanet = true;
    headline->SetWindowConfig(record);
    // Makes sure the flag was really taken from the first record; otherwise the last check would
    // pass without anything having been cleared.
    ASSERT_TRUE(headline->ShowPlanetCompleteFx());
    // Created just before the bad call, so that the error it logs is caught.
    engine::LogCapture log;
    headline->SetWindowConfig(std::make_shared<Zelv::UI::BaseWindowConfig>());
    EXPECT_TRUE(log.Contains("PreFinishWindow: the record is not a race result record"));
    EXPECT_FALSE(headline->ShowPlanetCompleteFx()) << "the earlier record is not kept either";
}

// The end of a planet: bars close in, the band opens behind the header, idle particles from 0.2 s
// and the finish burst once the header is in; an ordinary finish shows none of it.
TEST_F(RaceViews, ThePlanetsLastMissionGetsBarsBandAndParticles) {
    auto* headline = static_cast<PreFinishWindow*>(manager->GetWindowByType(Zelv::Flow::UiWindows::PreFinishWindow));
    // The planet's end goes first, so the ordinary finish reuses a window that has just shown the
    // bars, band and particles and must start without them.
    for (bool last : {true, false}) {
        auto record = std::make_shared<RaceStatsWindowConfig>();
        record->EndReason = RaceEndReason::Finish;
        record->IsLastMissionOnPlanet = last;
        manager->OpenWindow(Zelv::Flow::UiWindows::PreFinishWindow, record);
        Frames(1);
        auto* idle = headline->_uiParticleOnFinishIdle.Get();
        auto* burst = headline->_uiParticleOnFinish.Get();
        auto* bar = headline->_letterboxingAnimator->_uiImageUp->GetRectTransform();
        auto* band = headline->_headerMaskAnimation->_uiContainerMain.Get();
        EXPECT_FALSE(idle->GetGameObject()->ActiveSelf()) << last;
        EXPECT_EQ(bar->sizeDelta.y, 0.f);
        EXPECT_EQ(band->GetTransform()->LocalScale().x, 0.f);
        Seconds(0.3);
        EXPECT_EQ(idle->GetGameObject()->ActiveSelf(), last);
        EXPECT_EQ(idle->ParticleCount() > 0, last);
        // 0.9 s after opening, the bars and the band have reached full size but the burst has not
        // begun. The 2 s after that bring it to 2.9 s, when the header is in and the burst is out.
        Seconds(0.6);
        EXPECT_EQ(bar->sizeDelta.y, last ? headline->_letterboxingAnimator->_height : 0.f);
        EXPECT_NEAR(band->GetTransform()->LocalScale().x, last ? 1.f : 0.f, 1e-3);
        EXPECT_EQ(burst->ParticleCount(), 0) << "the header is still coming in";
        Seconds(2.0);
        EXPECT_EQ(burst->ParticleCount() > 0, last);
        EXPECT_EQ(headline->_headerAnimator->_uiTextHeader->text,
                  last ? Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::PLANET_COMPLETE) : "到达终点");
        Seconds(2);
        EXPECT_TRUE(headline->IsOpenAnimationCompleted());
        headline->Close();
        Frames(30);
    }
}

TEST_F(RaceViews, TheMissionLabelCarriesThePlaceInTheLocationWhenThereIsOne) {
    SimpleRover();
    const auto label = Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::MISSION_LABEL);
    struct Case {
        std::function<int()> position;
        std::string text;
    };
    const Case cases[] = {
        {[] { return 3; }, label + " 3"},
        {[] { return 0; }, label},  // not a campaign mission
        {nullptr, label},           // no player progress to read the current mission from
    };
    EnterRaceScene();
    // Switching the object off and on below only takes effect if its parents are active too.
    ASSERT_TRUE(hud.progress->GetGameObject()->ActiveInHierarchy());
    auto* o = hud.progress->GetGameObject();
    for (const auto& c : cases) {
        // The third case assigns an empty function. Calling one throws std::bad_function_call, so
        // the view has to test it first and fall back to the bare label.
        ProgressViewUI::positionInLocation = c.position;
        // Off and on again after the source has changed, so that the label is built anew from this
        // case's position.
        o->SetActive(false);
        o->SetActive(true);
        Frames(1);
        EXPECT_EQ(hud.progress->_missionName->text, c.text);
    }
    // The source is static and TearDown does not clear it, so it is emptied here to keep the last
    // case out of later tests.
    ProgressViewUI::positionInLocation = {};
}

}  // namespace
}  // namespace screentest
