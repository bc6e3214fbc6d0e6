// Toggle groups: one toggle on at a time, the last one kept on unless switching off is allowed,
// and what the group holds when toggles come, go and start in a state content set.
#include "UiFixture.h"

#include "engine/ui/Selectable.h"

#include <string>

namespace uitest {
namespace {

class ToggleGroupTest : public UiTest {
protected:
    // A group of three toggles, on as `initial` says ("010": the second).
    void Make(bool allowSwitchOff, const std::string& initial) {
        auto* canvas = Canvas();
        group = Node(canvas, "Group")->AddComponent<ToggleGroup>();
        group->allowSwitchOff = allowSwitchOff;
        for (int i = 0; i < 3; ++i) {
            auto* t = Node(group->GetGameObject(), "Toggle")->AddComponent<Toggle>();
            t->isOn = initial[size_t(i)] == '1';
            t->SetGroup(group);
            t->onValueChanged.Add([this, i](bool on) { events += std::to_string(i) + (on ? "+" : "-"); });
            toggles.push_back(t);
        }
        events.clear();
    }
    std::string State() const {
        std::string s;
        for (auto* t : toggles) s += t->isOn ? '1' : '0';
        return s;
    }
    void Click(int i) {
        PointerEventData e;
        toggles[size_t(i)]->OnPointerClick(e);
    }
    ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    std::string events;
};

TEST_F(ToggleGroupTest, ClicksKeepOneOnAndOnlyAllowedGroupsGoAllOff) {
    struct Case {
        bool allowSwitchOff;
        const char* initial;
        std::vector<int> clicks;
        const char* state;
        const char* events;
    };
    const Case cases[] = {
        {false, "100", {1}, "010", "0-1+"},
        {false, "100", {1, 2}, "001", "0-1+1-2+"},
        {false, "100", {0}, "100", ""},  // the last one on stays on
        {true, "100", {0}, "000", "0-"},
        {true, "000", {2, 2, 1}, "010", "2+2-1+"},
        {false, "010", {1, 1}, "010", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + (c.allowSwitchOff ? " may switch off" : ""));
        Loop::Reset();
        toggles.clear();
        Make(c.allowSwitchOff, c.initial);
        for (int i : c.clicks) Click(i);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(group->AnyTogglesOn(), std::string(c.state) != "000");
    }
}

TEST_F(ToggleGroupTest, StartingLeavingAndClearingKeepTheGroupValid) {
    Make(false, "011");
    EXPECT_EQ(State(), "001") << "joining on turned the others off";
    group->SetAllTogglesOff(false);
    EXPECT_EQ(State(), "000") << "clearing works even where switching off is not allowed";
    group->EnsureValidState();
    EXPECT_EQ(State(), "100") << "none on: the first is turned on";
    toggles[1]->isOn = toggles[2]->isOn = true;  // as content may leave them
    group->EnsureValidState();
    EXPECT_EQ(State(), "100") << "several on: the first stays";

    // A toggle that leaves (disabled, or moved out) is no longer part of the group.
    toggles[0]->SetEnabled(false);
    EXPECT_EQ(group->Toggles().size(), 2u);
    toggles[1]->SetIsOn(true);
    EXPECT_EQ(State(), "110") << "the disabled one is left alone";
    toggles[2]->SetGroup(nullptr);
    toggles[2]->SetIsOn(true);
    EXPECT_EQ(State(), "111") << "out of the group, it is on its own";
    toggles[0]->SetEnabled(true);
    EXPECT_EQ(group->Toggles().size(), 2u) << "back in when enabled again";
    toggles[0]->SetIsOn(true);
    EXPECT_EQ(State(), "101");
    EXPECT_EQ(group->FirstActiveToggle(), toggles[0]);
}

}  // namespace
}  // namespace uitest
