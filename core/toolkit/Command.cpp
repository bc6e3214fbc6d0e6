/*
 * Runs commands singly, in sequence or in parallel, with completion handlers as the only link
 * between them. A group adds its own handler to a child and then executes it; the child's
 * NotifyComplete leads to the group's OnCommandComplete, which starts the next child or completes
 * the group. Because handlers may release the last outside reference, the methods that call them
 * first take a strong reference to their own command.
 */
#include "core/toolkit/Command.h"

#include <algorithm>

namespace CoreToolkit::Command {

// ---- BaseCommand ----

void BaseCommand::AddCompleteHandler(CompleteHandler handler) { completeEvent.Add(std::move(handler)); }

void BaseCommand::Execute() {
    auto keep = KeepAlive();
    ExecInternal();
}

void BaseCommand::TerminateCommand() {
    auto keep = KeepAlive();
    TerminateInternal();
}

void BaseCommand::NotifyComplete() {
    auto keep = KeepAlive();
    // The flag is set first, so handlers already see Complete() as true.
    _complete = true;
    completeEvent.Invoke(*this);
}

void BaseCommand::TerminateInternal() {
    _terminate = true;
    completeEvent.Clear();
}

// ---- QueueCommand ----

void QueueCommand::Add(CommandPtr command) {
    if (!command) return;
    queue.push_back(std::move(command));
    SetComplete(false);
}

void QueueCommand::AddCommandCompleteHandler(ChildHandler handler) { CommandCompleteEvent.Add(std::move(handler)); }

void QueueCommand::ExecInternal() { Run(); }

void QueueCommand::Run() {
    auto keep = KeepAlive();
    // A finished queue ignores another Execute until Add clears Complete.
    if (Complete()) return;
    if (Terminate()) {
        // Terminating a queue leaves its running child alone; when that child ends, Run arrives
        // here and terminates those not yet started.
        auto remaining = std::move(queue);
        queue.clear();
        for (auto& child : remaining) child->TerminateCommand();
        NotifyComplete();
        return;
    }
    if (queue.empty()) {
        NotifyComplete();
        return;
    }
    CommandPtr child = std::move(queue.front());
    queue.pop_front();
    // The child's handler keeps the queue alive while the child runs; the queue does not hold the
    // child, which would make a cycle that outlives a wait dropped at quitting.
    auto self = std::static_pointer_cast<QueueCommand>(keep);
    QueueCommand* raw = this;
    // The handler must be in place before Execute, since a child may complete inside it; Run is
    // then entered again from within this call.
    child->AddCompleteHandler([self, raw](ICommand& done) { raw->OnCommandComplete(done); });
    child->Execute();
}

void QueueCommand::OnCommandComplete(ICommand& command) {
    auto keep = KeepAlive();
    // These handlers run before Run looks at the queue, so a child added here still gets its turn,
    // even after the last one.
    CommandCompleteEvent.Invoke(*this, command);
    Run();
}

void QueueCommand::NotifyComplete() {
    auto keep = KeepAlive();
    SetComplete(true);
    completeEvent.Invoke(*this);
    CommandCompleteEvent.Clear();
}

// ---- ParallelCommand ----

void ParallelCommand::Add(CommandPtr command) {
    if (!command) return;
    pool.push_back(std::move(command));
    SetComplete(false);
}

void ParallelCommand::ExecInternal() {
    auto keep = KeepAlive();
    if (pool.empty() && _running.empty()) {
        NotifyComplete();
        return;
    }
    auto self = std::static_pointer_cast<ParallelCommand>(keep);
    ParallelCommand* raw = this;
    // Started children are held only while they start: from then on they keep themselves (and,
    // through their handlers, this group) alive.
    const auto copy = std::move(pool);
    pool.clear();
    // All children are listed before the first starts; otherwise one that completes at once would
    // empty the list and end the group early.
    for (const auto& child : copy) _running.push_back(child.get());
    for (const auto& child : copy) {
        child->AddCompleteHandler([self, raw](ICommand& done) { raw->OnCommandComplete(done); });
        child->Execute();
    }
}

void ParallelCommand::OnCommandComplete(ICommand& command) {
    auto keep = KeepAlive();
    CommandCompleteEvent.Invoke(*this, command);
    auto it = std::find(_running.begin(), _running.end(), &command);
    // A repeated report from a child no longer listed cannot complete the group again.
    if (it == _running.end()) return;
    _running.erase(it);
    if (_running.empty() && pool.empty()) NotifyComplete();
}

void ParallelCommand::NotifyComplete() {
    auto keep = KeepAlive();
    SetComplete(true);
    completeEvent.Invoke(*this);
    CommandCompleteEvent.Clear();
}

// ---- ActionCommand ----

void ActionCommand::ExecInternal() {
    if (_action) _action();
    NotifyComplete();
}

}  // namespace CoreToolkit::Command
