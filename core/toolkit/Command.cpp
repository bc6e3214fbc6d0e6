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
    if (Complete()) return;
    if (Terminate()) {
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
    _running = child;
    // The child's handler keeps the queue alive while the child runs.
    auto self = std::static_pointer_cast<QueueCommand>(keep);
    QueueCommand* raw = this;
    child->AddCompleteHandler([self, raw](ICommand& done) { raw->OnCommandComplete(done); });
    child->Execute();
}

void QueueCommand::OnCommandComplete(ICommand& command) {
    auto keep = KeepAlive();
    CommandCompleteEvent.Invoke(*this, command);
    Run();
}

void QueueCommand::NotifyComplete() {
    auto keep = KeepAlive();
    SetComplete(true);
    _running.reset();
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
    if (pool.empty()) {
        NotifyComplete();
        return;
    }
    auto self = std::static_pointer_cast<ParallelCommand>(keep);
    ParallelCommand* raw = this;
    const auto copy = pool;
    for (const auto& child : copy) {
        child->AddCompleteHandler([self, raw](ICommand& done) { raw->OnCommandComplete(done); });
        child->Execute();
    }
}

void ParallelCommand::OnCommandComplete(ICommand& command) {
    auto keep = KeepAlive();
    CommandCompleteEvent.Invoke(*this, command);
    auto it = std::find_if(pool.begin(), pool.end(), [&](const CommandPtr& c) { return c.get() == &command; });
    if (it == pool.end()) return;
    pool.erase(it);
    if (pool.empty()) NotifyComplete();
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
