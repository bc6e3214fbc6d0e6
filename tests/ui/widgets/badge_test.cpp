// Badges filled from notifiers, and the game-wide notification registry.
#include "WidgetFixture.h"

namespace widgettest {
namespace {

struct FixedNotifier : Zelv::INotifier {
    bool isNew = false, isFree = false;
    int count = 0;
    bool HasNew() const override { return isNew; }
    bool HasFree() const override { return isFree; }
    int32_t TargetsCount() const override { return count; }
};

class BadgeTest : public WidgetTest {
protected:
    // The flag and the circle are siblings, each with its text as a child, so switching one off
    // also hides its text and leaves the other alone.
    NotificationMark* Mark(bool exact) {
        auto* o = Node(canvas, "Badge");
        auto* m = o->AddComponent<NotificationMark>();
        auto* flag = Node(o, "Flag");
        m->_flag = flag->AddComponent<eui::Image>();
        m->_flagText = Label(flag, "FlagText");
        auto* circle = Node(o, "Circle");
        m->_circle = circle->AddComponent<eui::Image>();
        m->_circleCounter = Label(circle, "Counter");
        m->_showExactAmount = exact;
        return m;
    }
};

// The order of precedence: new wins over free, either of them shows the flag and keeps the circle
// hidden, and the circle appears only without a flag and with a count above zero.
TEST_F(BadgeTest, RefreshTable) {
    struct Case {
        bool isNew, isFree;
        int count;
        bool exact;
        bool flag;
        std::string flagText, flagSprite;
        bool circle;
        std::string counter;
    };
    // The counter's text is written even while the circle is hidden: the first row has a flag and
    // a count of 2, so the circle is off but its text is "2". Without the exact amount a count of
    // 3 reads "!".
    const Case cases[] = {
        {true, true, 2, true, true, "NEW!", "Badges/flag_red", false, "2"},
        {false, true, 0, true, true, "FREE!", "Badges/flag_green", false, "0"},
        {false, false, 3, false, false, "", "", true, "!"},
        {false, false, 3, true, false, "", "", true, "3"},
        {false, false, 0, true, false, "", "", false, "0"},
    };
    for (const Case& c : cases) {
        NotificationMark* m = Mark(c.exact);
        FixedNotifier n;
        n.isNew = c.isNew, n.isFree = c.isFree, n.count = c.count;
        m->Refresh(n);
        EXPECT_EQ(m->_flag.Get()->GetGameObject()->ActiveSelf(), c.flag);
        EXPECT_EQ(m->_circle.Get()->GetGameObject()->ActiveSelf(), c.circle);
        EXPECT_EQ(m->_circleCounter.Get()->text, c.counter);
        // Rows without a flag say nothing about its text or sprite, so neither is compared.
        if (c.flag) {
            EXPECT_EQ(m->_flagText.Get()->text, c.flagText);
            EXPECT_EQ(m->_flag.Get()->sprite, c.flagSprite);
        }
    }
}

TEST_F(BadgeTest, ExplicitLooks) {
    NotificationMark* m = Mark(true);
    // Asked for directly, a circle with 0 is shown as a bare dot without its number, whereas
    // Refresh with a count of 0 hides the circle.
    m->CircleState(0);
    EXPECT_FALSE(m->_flag.Get()->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(m->_circle.Get()->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(m->_circleCounter.Get()->GetGameObject()->ActiveSelf());
    // The same badge goes on to the next look, so the counter that 0 switched off has to come back
    // on.
    m->CircleState(4);
    EXPECT_TRUE(m->_circleCounter.Get()->GetGameObject()->ActiveSelf());
    EXPECT_EQ(m->_circleCounter.Get()->text, "4");
    // The two looks exclude each other: raising the flag takes the circle away.
    m->FlagState(Zelv::Presets::InGameText::ON);
    EXPECT_TRUE(m->_flag.Get()->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(m->_circle.Get()->GetGameObject()->ActiveSelf());
    m->Hide();
    EXPECT_FALSE(m->_flag.Get()->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(m->_circle.Get()->GetGameObject()->ActiveSelf());
}

// A flag text with a localisation of its own is given the word's key: it shows the word at once
// and again whenever the language changes.
TEST_F(BadgeTest, FlagStateGivesTheFlagTextsLocalisationItsKey) {
    NotificationMark* m = Mark(true);
    auto* localisation = m->_flagText.Get()->GetGameObject()->AddComponent<UITextLocalization>();
    // The localisation is tied to the flag's text before FlagState runs, so that handing over the
    // key is enough to change the text.
    localisation->_text = m->_flagText;
    m->FlagState(Zelv::Presets::InGameText::ON);
    EXPECT_EQ(localisation->TextEnum(), Zelv::Presets::InGameText::ON);
    // Compared with the lookup itself, not a fixed word, so the test holds for whichever texts are
    // loaded.
    EXPECT_EQ(m->_flagText.Get()->text, Zelv::Presets::TextPresets::GetLocalization(Zelv::Presets::InGameText::ON));
}

TEST_F(BadgeTest, RegistryRaisesEveryChange) {
    std::vector<std::pair<ModifyType, bool>> seen;  // event, registered at that moment
    // The handler asks the registry during the event, which proves that the registry is changed
    // first and the event raised after: an Add already finds the name, a Remove no longer does.
    GameNotification::Subscribe([&](const NotificationChanged& c) {
        seen.push_back({c.Type, GameNotification::HasNotification(c.Name)});
    });
    // Events are not filtered for real changes. Finishing a notification that was never registered
    // still raises Remove, and registering the same name twice raises Add twice.
    GameNotification::MarkNotificationDone(NotificationName::ShopNew);
    GameNotification::RegisterNotification(NotificationName::ShopNew, false);
    GameNotification::RegisterNotification(NotificationName::ShopNew, false);
    GameNotification::MarkNotificationDone(NotificationName::ShopNew);
    const std::vector<std::pair<ModifyType, bool>> expected{
        {ModifyType::Remove, false}, {ModifyType::Add, true}, {ModifyType::Add, true}, {ModifyType::Remove, false}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace widgettest
