// The command life: completion handlers, queue order, parallel groups, termination.
#include "core/toolkit/Command.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace CoreToolkit::Command;

namespace {

// A command that completes when told to (or at once, when `immediate`), recording its steps.
class Step : public BaseCommand {
public:
    Step(std::string name, std::vector<std::string>& log, bool immediate = true)
        : _name(std::move(name)), _log(log), _immediate(immediate) {}
    void Finish() { NotifyComplete(); }
    int executions = 0;

protected:
    void ExecInternal() override {
        ++executions;
        _log.push_back("exec " + _name);
        if (_immediate) NotifyComplete();
    }

private:
    std::string _name;
    std::vector<std::string>& _log;
    bool _immediate;
};

std::shared_ptr<Step> MakeStep(const std::string& name, std::vector<std::string>& log, bool immediate = true) {
    return std::make_shared<Step>(name, log, immediate);
}

}  // namespace

TEST(CommandFramework, EmptyQueueCompletesInsideExecuteOnce) {
    auto queue = std::make_shared<QueueCommand>();
    int calls = 0;
    queue->AddCompleteHandler([&](ICommand& c) {
        ++calls;
        EXPECT_EQ(&c, queue.get());
    });
    queue->Execute();
    EXPECT_TRUE(queue->Complete());
    EXPECT_EQ(calls, 1);
    // Executing a completed queue with nothing added does nothing and calls no handler.
    queue->Execute();
    EXPECT_EQ(calls, 1);
}

TEST(CommandFramework, QueueOfOneStepCommandsRunsHandlersInOrderInsideExecute) {
    std::vector<std::string> log;
    auto queue = std::make_shared<QueueCommand>();
    auto a = MakeStep("a", log);
    auto b = MakeStep("b", log);
    // Added by the creator before queueing: runs before the queue starts the next child.
    a->AddCompleteHandler([&](ICommand&) { log.push_back("own a"); });
    queue->Add(a);
    queue->Add(b);
    queue->AddCommandCompleteHandler([&](QueueCommand& q, ICommand& child) {
        EXPECT_EQ(&q, queue.get());
        log.push_back(std::string("child ") + (&child == a.get() ? "a" : "b"));
    });
    queue->AddCompleteHandler([&](ICommand&) { log.push_back("queue done"); });
    queue->Execute();
    const std::vector<std::string> expected = {"exec a", "own a", "child a", "exec b", "child b", "queue done"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(queue->Complete());
    EXPECT_EQ(queue->CommandCompleteEvent.Count(), 0u) << "a completed group drops its per-child handlers";
}

TEST(CommandFramework, QueueInsideQueueKeepsEachQueuesHandlerOrder) {
    std::vector<std::string> log;
    auto outer = std::make_shared<QueueCommand>();
    auto inner = std::make_shared<QueueCommand>();
    auto waiting = MakeStep("wait", log, false);
    inner->Add(MakeStep("i1", log));
    inner->Add(waiting);
    inner->AddCommandCompleteHandler([&](QueueCommand&, ICommand&) { log.push_back("inner child"); });
    inner->AddCompleteHandler([&](ICommand&) { log.push_back("inner own"); });
    outer->Add(MakeStep("o1", log));
    outer->Add(inner);
    outer->Add(MakeStep("o3", log));
    outer->AddCommandCompleteHandler([&](QueueCommand&, ICommand& c) {
        log.push_back(&c == inner.get() ? "outer child inner" : "outer child");
    });
    outer->AddCompleteHandler([&](ICommand&) { log.push_back("outer done"); });

    outer->Execute();
    EXPECT_FALSE(outer->Complete());
    EXPECT_FALSE(inner->Complete());
    const std::vector<std::string> before = {"exec o1", "outer child", "exec i1", "inner child", "exec wait"};
    EXPECT_EQ(log, before);

    // The waiting step completes later, from outside: everything after it runs in that call.
    waiting->Finish();
    const std::vector<std::string> after = {"exec o1",   "outer child", "exec i1",           "inner child", "exec wait",
                                            "inner child", "inner own", "outer child inner", "exec o3",     "outer child",
                                            "outer done"};
    EXPECT_EQ(log, after);
    EXPECT_TRUE(outer->Complete());
}

TEST(CommandFramework, HandlersThatChangeTheQueueWhileItRunsAreHonoured) {
    std::vector<std::string> log;
    // A per-child handler that adds a step to the running queue: the new step runs last, within
    // the same Execute call.
    {
        auto queue = std::make_shared<QueueCommand>();
        queue->Add(MakeStep("a", log));
        queue->Add(MakeStep("b", log));
        bool added = false;
        queue->AddCommandCompleteHandler([&](QueueCommand& q, ICommand&) {
            if (!added) {
                added = true;
                q.Add(MakeStep("late", log));
            }
        });
        int own = 0;
        queue->AddCompleteHandler([&](ICommand&) { ++own; });
        queue->Execute();
        EXPECT_EQ(log, (std::vector<std::string>{"exec a", "exec b", "exec late"}));
        EXPECT_EQ(own, 1);
    }
    // A child's own handler that terminates the queue while the child is completing: the rest
    // is terminated unexecuted and the queue ends silently.
    {
        log.clear();
        auto queue = std::make_shared<QueueCommand>();
        auto first = MakeStep("first", log, false);
        auto rest = MakeStep("rest", log);
        first->AddCompleteHandler([&](ICommand&) { queue->TerminateCommand(); });
        queue->Add(first);
        queue->Add(rest);
        int own = 0;
        queue->AddCompleteHandler([&](ICommand&) { ++own; });
        queue->Execute();
        first->Finish();
        EXPECT_EQ(log, (std::vector<std::string>{"exec first"}));
        EXPECT_TRUE(rest->Terminate());
        EXPECT_EQ(own, 0);
        EXPECT_TRUE(queue->Complete());
    }
    // A completion handler that executes its own command again: each completion runs the
    // handler again (there is no guard), so it stops itself after the second round.
    {
        auto step = MakeStep("again", log);
        int rounds = 0;
        step->AddCompleteHandler([&](ICommand& c) {
            if (++rounds < 2) c.Execute();
        });
        step->Execute();
        EXPECT_EQ(rounds, 2);
        EXPECT_EQ(step->executions, 2);
    }
}

TEST(CommandFramework, NoGuardAgainstDoubleExecuteOrDoubleCompletion) {
    std::vector<std::string> log;
    auto step = MakeStep("s", log);
    int calls = 0;
    step->AddCompleteHandler([&](ICommand&) { ++calls; });
    step->Execute();
    step->Execute();
    EXPECT_EQ(step->executions, 2);
    EXPECT_EQ(calls, 2) << "the base keeps its handlers, so each completion calls them again";
}

TEST(CommandFramework, AddClearsCompleteAndAnExecutedAgainQueueRunsTheNewChild) {
    std::vector<std::string> log;
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(MakeStep("a", log));
    queue->Execute();
    ASSERT_TRUE(queue->Complete());
    queue->Add(MakeStep("b", log));
    EXPECT_FALSE(queue->Complete());
    queue->Execute();
    EXPECT_TRUE(queue->Complete());
    EXPECT_EQ(log, (std::vector<std::string>{"exec a", "exec b"}));
}

TEST(CommandFramework, TerminatedQueueLetsTheRunningChildFinishThenTerminatesTheRest) {
    std::vector<std::string> log;
    auto queue = std::make_shared<QueueCommand>();
    auto running = MakeStep("running", log, false);
    auto never = MakeStep("never", log);
    queue->Add(running);
    queue->Add(never);
    int perChild = 0, own = 0;
    queue->AddCommandCompleteHandler([&](QueueCommand&, ICommand&) { ++perChild; });
    queue->AddCompleteHandler([&](ICommand&) { ++own; });
    queue->Execute();
    queue->TerminateCommand();
    EXPECT_TRUE(queue->Terminate());
    running->Finish();
    EXPECT_EQ(perChild, 1) << "the running child's per-child handlers still run";
    EXPECT_EQ(never->executions, 0);
    EXPECT_TRUE(never->Terminate());
    EXPECT_EQ(own, 0) << "the terminated queue completes silently";
    EXPECT_TRUE(queue->Complete());
}

TEST(CommandFramework, ParallelGroupStartsEveryChildAndCompletesOnceAfterTheLast) {
    std::vector<std::string> log;
    // Both children complete during the start loop.
    {
        auto group = std::make_shared<ParallelCommand>();
        group->Add(MakeStep("a", log));
        group->Add(MakeStep("b", log));
        int own = 0, perChild = 0;
        group->CommandCompleteEvent.Add([&](ParallelCommand&, ICommand&) { ++perChild; });
        group->AddCompleteHandler([&](ICommand&) {
            ++own;
            EXPECT_EQ(log.size(), 2u) << "completes after the second has started";
        });
        group->Execute();
        EXPECT_EQ(log, (std::vector<std::string>{"exec a", "exec b"}));
        EXPECT_EQ(perChild, 2);
        EXPECT_EQ(own, 1);
    }
    // Children completing later, in any order: the group ends with the last one.
    {
        log.clear();
        auto group = std::make_shared<ParallelCommand>();
        auto x = MakeStep("x", log, false);
        auto y = MakeStep("y", log, false);
        group->Add(x);
        group->Add(y);
        int own = 0;
        group->AddCompleteHandler([&](ICommand&) { ++own; });
        group->Execute();
        y->Finish();
        EXPECT_EQ(own, 0);
        EXPECT_EQ(group->PoolCount(), 1u);
        x->Finish();
        EXPECT_EQ(own, 1);
        // A child that reports its end twice does not complete the group again.
        x->Finish();
        EXPECT_EQ(own, 1);
    }
}

TEST(CommandFramework, EmptyParallelGroupCompletesAtOnce) {
    auto group = std::make_shared<ParallelCommand>();
    int own = 0;
    group->AddCompleteHandler([&](ICommand&) { ++own; });
    group->Execute();
    EXPECT_EQ(own, 1);
}

TEST(CommandFramework, TerminatedParallelGroupCompletesSilentlyWithItsLastChild) {
    std::vector<std::string> log;
    auto group = std::make_shared<ParallelCommand>();
    auto a = MakeStep("a", log, false);
    group->Add(a);
    int own = 0;
    group->AddCompleteHandler([&](ICommand&) { ++own; });
    group->Execute();
    group->TerminateCommand();
    a->Finish();
    EXPECT_TRUE(group->Complete());
    EXPECT_EQ(own, 0);
}

TEST(CommandFramework, FlowSurvivesItsCreatorDroppingIt) {
    // The creator keeps nothing after Execute; the waiting child (held here only to finish it)
    // keeps the queue alive through the queue's handler.
    std::vector<std::string> log;
    std::weak_ptr<QueueCommand> watch;
    std::shared_ptr<Step> waiting = MakeStep("w", log, false);
    bool done = false;
    {
        auto queue = std::make_shared<QueueCommand>();
        watch = queue;
        queue->Add(waiting);
        queue->Add(MakeStep("after", log));
        queue->AddCompleteHandler([&](ICommand&) { done = true; });
        queue->Execute();
    }
    EXPECT_FALSE(watch.expired());
    waiting->Finish();
    EXPECT_TRUE(done);
    EXPECT_EQ(log, (std::vector<std::string>{"exec w", "exec after"}));
    waiting.reset();
    EXPECT_TRUE(watch.expired()) << "nothing is left holding the finished flow";
}

namespace {

// A step that waits the way real ones do: it keeps itself alive in `wait` (a routine, a callback)
// until it is finished through that same hold.
class HeldStep : public BaseCommand {
public:
    explicit HeldStep(std::shared_ptr<BaseCommand>& wait) : _wait(wait) {}
    static void Finish(std::shared_ptr<BaseCommand>& wait) {
        auto step = std::static_pointer_cast<HeldStep>(std::exchange(wait, nullptr));
        step->NotifyComplete();
    }

protected:
    void ExecInternal() override { _wait = KeepAlive(); }

private:
    std::shared_ptr<BaseCommand>& _wait;
};

}  // namespace

// Quitting while a flow waits drops the wait; nothing else holds the flow, so every command of it
// (queues inside queues, a parallel group) is released with it. A wait that ends runs the flow on.
TEST(CommandFramework, AFlowLivesExactlyAsLongAsWhatItWaitsFor) {
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "the wait ends" : "the wait is dropped");
        std::shared_ptr<BaseCommand> waitA, waitB;
        std::vector<std::weak_ptr<ICommand>> all;
        bool done = false;
        {
            auto outer = std::make_shared<QueueCommand>();
            auto inner = std::make_shared<QueueCommand>();
            auto group = std::make_shared<ParallelCommand>();
            auto a = std::make_shared<HeldStep>(waitA);
            auto b = std::make_shared<HeldStep>(waitB);
            group->Add(a);
            group->Add(b);
            inner->Add(group);
            outer->Add(inner);
            outer->AddCompleteHandler([&](ICommand&) { done = true; });
            all = {outer, inner, group, a, b};
            outer->Execute();
        }
        ASSERT_TRUE(waitA && waitB);
        if (finish) {
            HeldStep::Finish(waitA);
            EXPECT_FALSE(done);
            HeldStep::Finish(waitB);
            EXPECT_TRUE(done);
        } else {
            waitA.reset();
            waitB.reset();
            EXPECT_FALSE(done);
        }
        for (size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(all[i].expired()) << "command " << i << " is still held";
    }
}
