// The event bus: delivery order, slot reuse, dispatch during dispatch, registration rules.
#include "core/toolkit/EventCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Brantle::Event;

namespace {

// A handler that writes every delivery into a log shared by all recorders of a test, so one
// comparison checks both who was called and in which order. Entries read name:event, followed by
// =value when the message carries an int. The log is held by reference and has to outlive the
// recorder.
class Recorder : public IHandleEvent {
public:
    Recorder(std::string name, std::vector<EventID> events, std::vector<std::string>& log)
        : name(std::move(name)), _events(std::move(events)), _log(log) {}
    std::vector<EventID> EventList() override { return _events; }
    // The entry is written before the hook runs. A nested message sent from the hook therefore
    // appears after its cause, and a hook that throws still leaves its entry behind.
    void HandleEvent(EventID id, const std::any& data) override {
        std::string entry = name + ":" + engine::EnumToString(id);
        // The pointer form of any_cast yields null for an empty or differently typed payload, so
        // such messages are logged without a value instead of throwing.
        if (const int* v = std::any_cast<int>(&data)) entry += "=" + std::to_string(*v);
        _log.push_back(entry);
        if (onHandle) onHandle(id, data);
    }
    std::string name;
    // Optional hook through which a test sends, registers, removes or throws in the middle of a
    // delivery.
    std::function<void(EventID, const std::any&)> onHandle;

private:
    std::vector<EventID> _events;
    std::vector<std::string>& _log;
};

// Commands are bound by type, so a test has no instance to ask; the count is static for that
// reason and has to be zeroed by the test that reads it.
struct CountingCommand : ICommand {
    static inline int executed = 0;
    void Execute(const std::any&) override { ++executed; }
};

class EventCenterTest : public ::testing::Test {
protected:
    // The centre is a singleton, so registrations and bindings are reset on both sides of a test.
    // Listeners that are locals of the test body are already destroyed when TearDown runs.
    void SetUp() override { EventCenter::ResetForTests(); }
    void TearDown() override { EventCenter::ResetForTests(); }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(EventCenterTest, FreedSlotIsReusedAndServedBeforeHigherSlots) {
    Recorder first("first", {EventID::OnPayComplete}, log);
    Recorder second("second", {EventID::OnPayComplete}, log);
    Recorder third("third", {EventID::OnPayComplete}, log);
    // Passing true registers the listener during construction; with false the caller has to call
    // Register.
    auto l1 = std::make_unique<EventListener>(&first, true);
    EventListener l2(&second, true);
    EXPECT_EQ(l1->State(EventID::OnPayComplete)->OccupyIndex, 0);
    EXPECT_EQ(l2.State(EventID::OnPayComplete)->OccupyIndex, 1);
    l1->Dispose();
    EventListener l3(&third, true);
    EXPECT_EQ(l3.State(EventID::OnPayComplete)->OccupyIndex, 0) << "takes the freed slot";
    EventCenter::Instance().Notice(EventID::OnPayComplete, 7);
    // Delivery follows slot numbers, not the order of registration: third came last but sits in
    // slot 0, ahead of second in slot 1.
    EXPECT_EQ(log, (std::vector<std::string>{"third:OnPayComplete=7", "second:OnPayComplete=7"}));
    EXPECT_EQ(EventCenter::Instance().EventDispatches().at(EventID::OnPayComplete).size(), 2u) << "the list never shrinks";
}

TEST_F(EventCenterTest, MostRecentlyFreedSlotIsTakenFirst) {
    // Recorders are held by pointer so that a growing vector doesn't move one whose address a
    // listener already holds.
    std::vector<std::unique_ptr<Recorder>> handlers;
    std::vector<std::unique_ptr<EventListener>> listeners;
    for (int i = 0; i < 3; ++i) {
        handlers.push_back(std::make_unique<Recorder>("h" + std::to_string(i), std::vector<EventID>{EventID::Repair}, log));
        listeners.push_back(std::make_unique<EventListener>(handlers.back().get(), true));
    }
    listeners[0]->Dispose();
    // Slot 0 was freed first and slot 2 last. Taking 2 next shows last-in, first-out reuse; a
    // search for the lowest free slot would give 0.
    listeners[2]->Dispose();
    Recorder late("late", {EventID::Repair}, log);
    EventListener lateListener(&late, true);
    EXPECT_EQ(lateListener.State(EventID::Repair)->OccupyIndex, 2);
}

TEST_F(EventCenterTest, DispatchDuringDispatchFollowsTheLiveSlotWalk) {
    // Slots: 0 = a, 1 = freed, 2 = c. a's handler sends a nested message; while c handles the
    // nested message two newcomers register: one into the freed slot 1 (below c: not reached by
    // the nested pass) and one appended as slot 3 (above c: reached by the nested pass). The outer
    // pass, still at slot 0, then reaches both.
    Recorder a("a", {EventID::Repair}, log), b("b", {EventID::Repair}, log), c("c", {EventID::Repair}, log);
    Recorder lowNew("lowNew", {EventID::Repair}, log), highNew("highNew", {EventID::Repair}, log);
    EventListener la(&a, true);
    auto lb = std::make_unique<EventListener>(&b, true);
    EventListener lc(&c, true);
    // Declared outside the handler so that the newcomers outlive the call that creates them.
    std::unique_ptr<EventListener> lLow, lHigh;
    lb->Dispose();
    c.onHandle = [&](EventID, const std::any&) {
        // c is called twice, first with 2 and then with 1. Without this guard the second call
        // would create another pair and replace the first.
        if (lLow) return;
        // The order matters: lowNew takes the only free slot, 1, which leaves highNew to be
        // appended as slot 3.
        lLow = std::make_unique<EventListener>(&lowNew, true);
        lHigh = std::make_unique<EventListener>(&highNew, true);
    };
    a.onHandle = [&](EventID, const std::any& data) {
        // Only the outer message, with value 1, sends another. Without the test, a would answer
        // its own nested message again and again without end.
        if (std::any_cast<int>(data) == 1) EventCenter::Instance().Notice(EventID::Repair, 2);
    };
    EventCenter::Instance().Notice(EventID::Repair, 1);
    const std::vector<std::string> expected = {
        "a:Repair=1",
        // the nested message runs to its end inside a's handler
        "a:Repair=2", "c:Repair=2", "highNew:Repair=2",
        // back in the outer pass, from slot 1 on
        "lowNew:Repair=1", "c:Repair=1", "highNew:Repair=1"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(lLow->State(EventID::Repair)->OccupyIndex, 1);
    EXPECT_EQ(lHigh->State(EventID::Repair)->OccupyIndex, 3);
}

TEST_F(EventCenterTest, ListenerRemovedBeforeItsSlotIsReachedReceivesNothing) {
    Recorder a("a", {EventID::ExchangedSuccess}, log), b("b", {EventID::ExchangedSuccess}, log);
    EventListener la(&a, true);
    auto lb = std::make_unique<EventListener>(&b, true);
    // b sits in slot 1 and is gone before the walk leaves slot 0, so the walk must look at the
    // slot when it gets there and not work from a copy taken at the start.
    a.onHandle = [&](EventID, const std::any&) { lb.reset(); };  // destroying a listener unregisters it
    EventCenter::Instance().Notice(EventID::ExchangedSuccess);
    EXPECT_EQ(log, (std::vector<std::string>{"a:ExchangedSuccess"}));
}

TEST_F(EventCenterTest, DisabledListenerStaysRegisteredAndReceivesNothingUntilEnabled) {
    // The window pattern: registered at creation and switched off, on while open.
    Recorder window("window", {EventID::ActiveStarPassSuccess, EventID::BuySportPackSuccess}, log);
    EventListener listener(&window, true);
    listener.DisableAll();
    EventCenter::Instance().Notice(EventID::ActiveStarPassSuccess);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(listener.IsRegister());
    listener.EnableAll();
    EventCenter::Instance().Notice(EventID::ActiveStarPassSuccess);
    EventCenter::Instance().Notice(EventID::BuySportPackSuccess);
    // The message sent while the listener was off is lost, not kept for later: only the two sent
    // after EnableAll appear.
    EXPECT_EQ(log, (std::vector<std::string>{"window:ActiveStarPassSuccess", "window:BuySportPackSuccess"}));
    // One slot in each event's list.
    EXPECT_EQ(EventCenter::Instance().EventDispatches().at(EventID::ActiveStarPassSuccess).size(), 1u);
    EXPECT_EQ(EventCenter::Instance().EventDispatches().at(EventID::BuySportPackSuccess).size(), 1u);
    listener.DisableEventHandle(EventID::BuySportPackSuccess);
    EventCenter::Instance().Notice(EventID::BuySportPackSuccess);
    // The count is still 2, so switching off a single event is enough to stop its delivery.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(EventCenterTest, RegistrationRules) {
    Recorder h("h", {EventID::Repair}, log);
    EventListener listener(&h, false);
    EXPECT_FALSE(listener.IsRegister());
    // -1 marks an event state that holds no slot yet.
    EXPECT_EQ(listener.State(EventID::Repair)->OccupyIndex, -1);
    listener.Register();
    listener.Register();
    EXPECT_EQ(EventCenter::Instance().Listeners().size(), 1u);
    EXPECT_EQ(EventCenter::Instance().EventDispatches().at(EventID::Repair).size(), 1u) << "registering twice leaves one registration";
    // The listener's own Register may be repeated without effect, while the centre reports a
    // repeated registration by returning false.
    EXPECT_FALSE(EventCenter::Instance().RegisterListener(&listener));
    listener.UnRegister();
    EXPECT_FALSE(EventCenter::Instance().UnRegisterListener(&listener));
    // Dispose on an unregistered listener only drops its handler.
    listener.Dispose();
    EXPECT_EQ(listener.Handler(), nullptr);
    EXPECT_FALSE(listener.IsRegister());

    Recorder dup("dup", {EventID::Repair, EventID::Repair}, log);
    // The constructor itself throws when an event is listed twice. The earlier listener is already
    // unregistered, so the empty list below shows that the failed registration left nothing
    // behind.
    EXPECT_THROW(EventListener bad(&dup, true), DuplicateEventError);
    EXPECT_TRUE(EventCenter::Instance().Listeners().empty());
}

TEST_F(EventCenterTest, ListenerIdsAreTakenInOrder) {
    Recorder h("h", {EventID::Repair}, log);
    // Neither listener is registered, so ids are given out at construction. Only the difference is
    // compared, which keeps the test independent of how many listeners existed before.
    EventListener a(&h, false), b(&h, false);
    EXPECT_EQ(b.ListenerId(), a.ListenerId() + 1);
}

TEST_F(EventCenterTest, GlobalCommandsRunFirstAndTheFirstBindingWins) {
    CountingCommand::executed = 0;
    Recorder h("h", {EventID::SimpleCmd}, log);
    EventListener listener(&h, true);
    // The binding is ignored without an error: the event keeps its one command, and
    // CountingCommand doesn't run.
    EventCenter::BindGlobalCommand<CountingCommand>(EventID::SimpleCmd);  // SimpleCommand is already bound
    EventCenter::Instance().Notice(EventID::SimpleCmd, std::string("anything"));
    EXPECT_EQ(CountingCommand::executed, 0);
    EXPECT_EQ(EventCenter::GlobalCommand().at(EventID::SimpleCmd).size(), 1u);

    EventCenter::BindGlobalCommand<CountingCommand>(EventID::Test);
    Recorder t("t", {EventID::Test}, log);
    EventListener lt(&t, true);
    // The check sits inside the handler because only there can the order be seen; after Notice
    // returns, both have run.
    t.onHandle = [&](EventID, const std::any&) { EXPECT_EQ(CountingCommand::executed, 1) << "global command first"; };
    EventCenter::Instance().Notice(EventID::Test);
    EXPECT_EQ(CountingCommand::executed, 1);
    // A message nobody wants is dropped silently.
    EventCenter::Instance().Notice(EventID::ClaimAgendaReward);
}

TEST_F(EventCenterTest, HandlerErrorPassesToTheSenderAndStopsTheRest) {
    Recorder a("a", {EventID::Repair}, log), b("b", {EventID::Repair}, log);
    EventListener la(&a, true), lb(&b, true);
    a.onHandle = [](EventID, const std::any&) { throw std::runtime_error("boom"); };
    // Notice doesn't catch the exception. It leaves the slot walk at a in slot 0, so b in slot 1
    // is never called.
    EXPECT_THROW(EventCenter::Instance().Notice(EventID::Repair), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a:Repair"}));
}
