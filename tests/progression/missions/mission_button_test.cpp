// The route-style mission button: locked, done and current looks, the current one's pulse, and
// its clicks passed on only while it is the current mission's.
#include "tests/progression/missions/MissionsFixture.h"

#include "engine/kernel/Transform.h"
#include "engine/ui/Selectable.h"
#include "progression/missions/MissionsWindow.h"

namespace missions_test {

using Zelv::UI::MissionButtonUI;

// Builds one button by hand with its parts as child objects, and records the id of each mission
// that the button passes on in clicks.
class RouteButton : public MissionsTest {
protected:
    MissionButtonUI* button = nullptr;
    std::vector<std::string> clicks;
    void SetUp() override {
        MissionsTest::SetUp();
        auto* o = engine::GameObject::Create("Route", canvas);
        o->AddComponent<eui::RectTransform>();
        // The object stays inactive until its references and sprites are assigned, so the
        // component first goes active fully wired.
        o->SetActive(false);
        button = o->AddComponent<MissionButtonUI>();
        auto child = [&](const char* name) {
            auto* c = engine::GameObject::Create(name, o);
            c->AddComponent<eui::RectTransform>();
            return c;
        };
        auto* b = child("Button");
        b->AddComponent<eui::Image>();
        button->_uiButtonGoToMission = b->AddComponent<eui::Button>();
        button->_uiTextMissionNum = child("Number")->AddComponent<eui::Text>();
        button->_uiImageBackgroundIsDefault = child("Default")->AddComponent<eui::Image>();
        button->_uiImageBackgroundIsCurrent = child("Current")->AddComponent<eui::Image>();
        button->_uiContainerMissionLock = child("Lock");
        button->_uiContainerRouteToNextMission = child("Route");
        button->_uiContainerMissionDone = child("Done");
        button->_uiContainerMissionCircle = child("Circle")->GetComponent<eui::RectTransform>();
        button->_spriteMissionDefault = "Planets/tab";
        button->_spriteMissionDone = "Planets/check";
        o->SetActive(true);
        // A click passed on without a mission would be recorded as an empty id, which still shows
        // up in the comparison of clicks.
        button->OnMissionClick.Add([this](const Zelv::Data::MissionPtr& m) { clicks.push_back(m ? m->ID() : ""); });
    }
    static Zelv::Data::MissionPtr Mission(const char* id) { return Zelv::Data::GameMissionsManager::Instance().GetGameItemByID(id); }
    // Reads the object's own active flag, whatever its parents' state.
    bool Shown(const engine::Component* c) const { return c->GetGameObject()->ActiveSelf(); }
    float CircleScale() const { return button->_uiContainerMissionCircle->GetTransform()->LocalScale().x; }
};

// One button is initialised three times in a row, so each look must also undo what the look before
// it had switched on.
TEST_F(RouteButton, LockedDoneAndCurrentLooks) {
    Stars({{"l1_m1", 3}, {"l1_m2", 1}});
    // Completion is a flag of its own on the progress entry, set here by hand. The entry has to
    // exist already, which is why Stars runs first. l1_m2 has a star but no flag and so counts as
    // current, while l1_m3 has no entry at all and is locked.
    Progress().CompanyMissions.MutableValue().Find("l1_m1")->get()->IsCompleted = true;
    struct Case {
        const char* mission;
        int index;
        bool last;
        bool locked, done, current;
    };
    for (const Case& c : {Case{"l1_m3", 2, false, true, false, false}, Case{"l1_m1", 0, false, false, true, false},
                          Case{"l1_m2", 1, true, false, false, true}}) {
        SCOPED_TRACE(c.mission);
        button->Initialize(c.index, Mission(c.mission), c.last);
        // The index counts from zero and the label from one: index 2 reads "3", also on the locked
        // button, whose number is hidden.
        EXPECT_EQ(button->_uiTextMissionNum->text, std::to_string(c.index + 1));
        EXPECT_EQ(button->_uiContainerMissionLock->ActiveSelf(), c.locked);
        EXPECT_EQ(Shown(button->_uiTextMissionNum.Get()), !c.locked);
        EXPECT_EQ(button->_uiContainerMissionDone->ActiveSelf(), c.done);
        EXPECT_EQ(Shown(button->_uiImageBackgroundIsCurrent.Get()), c.current);
        // The link to the next mission is missing only on the last button of the route.
        EXPECT_EQ(button->_uiContainerRouteToNextMission->ActiveSelf(), !c.last);
        EXPECT_EQ(button->IsCompleted, c.done);
        if (c.done) {
            EXPECT_EQ(button->_uiImageBackgroundIsDefault->sprite, "Planets/check");
        }
        // Clicked in all three looks; the list checked after the loop tells which of them got
        // through.
        button->_uiButtonGoToMission->onClick.Invoke();
    }
    // Only the current one's click went on.
    EXPECT_EQ(clicks, (std::vector<std::string>{"l1_m2"}));
}

// Covers one full swing of the pulse, a restart in mid-swing and the stop on hiding.
TEST_F(RouteButton, TheCurrentCirclePulsesUntilTheButtonGoesAway) {
    Stars({{"l1_m2", 0}});
    button->Initialize(1, Mission("l1_m2"), false);
    // 21 frames at 1/60 s make 0.35 s, the moment the circle is at its largest; the next 21 bring
    // it back to 1.
    Frames(21);  // 0.35 s out, and as long back
    EXPECT_NEAR(CircleScale(), 1.075f, 0.005f);
    Frames(21);
    EXPECT_NEAR(CircleScale(), 1.f, 0.005f);
    // Initialize again starts from scale 1; hiding the button stops the pulse where it is.
    Seconds(0.2);
    button->Initialize(1, Mission("l1_m2"), false);
    // Checked before any frame runs, so the reset to 1 has to come from Initialize itself and not
    // from the tween's first step.
    EXPECT_FLOAT_EQ(CircleScale(), 1.f);
    Seconds(0.2);
    button->GetGameObject()->SetActive(false);
    // Read after hiding, about 14 frames into the new pulse. Were the tween still alive, the 20
    // frames that follow would move the scale away from this value.
    const float held = CircleScale();
    Seconds(0.3);
    EXPECT_FLOAT_EQ(CircleScale(), held);
}

}  // namespace missions_test
