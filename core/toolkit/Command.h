#pragma once
// Command framework: every multi-step flow of the game is built from small commands that are
// started once with Execute() and report their end once through their completion handlers.
// Commands have no failure result: a step that cannot succeed retries by itself or never ends.
//
// Ownership: commands live in std::shared_ptr. A group holds a child until it has started it; a
// started child holds its group (through the completion handler the group gave it), never the
// other way round. A running command that waits for something (a routine, a callback) keeps
// itself alive until it completes, so whoever created a flow may drop it after Execute(), and a
// flow lives exactly as long as what it waits for: when that wait is dropped (quitting), every
// command of the flow is released.
//
// Typical use:
//   auto queue = std::make_shared<QueueCommand>();
//   queue->Add(std::make_shared<StepA>());
//   queue->Add(std::make_shared<DelayCommand>(0.5f));
//   queue->AddCompleteHandler([](ICommand&) { ... });
//   queue->Execute();
#include "core/toolkit/HandlerList.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace CoreToolkit::Command {

class ICommand;
using CommandPtr = std::shared_ptr<ICommand>;
// A completion handler receives the command that finished.
using CompleteHandler = std::function<void(ICommand&)>;

class ICommand {
public:
    virtual ~ICommand() = default;
    // True once the command has reported its end.
    virtual bool Complete() const = 0;
    // True once the command has been terminated.
    virtual bool Terminate() const = 0;
    virtual void AddCompleteHandler(CompleteHandler handler) = 0;
    virtual void Execute() = 0;
    virtual void TerminateCommand() = 0;
};

// The root of every command. Concrete commands do their work in ExecInternal() and call
// NotifyComplete() exactly once per execution (at once, or later for waiting ones).
class BaseCommand : public ICommand, public std::enable_shared_from_this<BaseCommand> {
public:
    BaseCommand() = default;
    BaseCommand(const BaseCommand&) = delete;
    BaseCommand& operator=(const BaseCommand&) = delete;
    ~BaseCommand() override = default;

    bool Complete() const override { return _complete; }
    bool Terminate() const override { return _terminate; }
    // Handlers run in the order in which they were added.
    void AddCompleteHandler(CompleteHandler handler) override;
    // Runs ExecInternal(). There is no guard: executing again runs ExecInternal again.
    void Execute() override;
    // Runs TerminateInternal(): the command is marked terminated and none of its completion
    // handlers runs afterwards.
    void TerminateCommand() override;

    std::size_t CompleteHandlerCount() const { return completeEvent.Count(); }

protected:
    virtual void ExecInternal() {}
    // Marks the command complete, then calls every completion handler in order with the
    // command itself. The handlers are kept: a second call calls them again.
    virtual void NotifyComplete();
    // Sets Terminate and drops every completion handler.
    virtual void TerminateInternal();

    void SetComplete(bool value) { _complete = value; }
    void SetTerminate(bool value) { _terminate = value; }
    // A strong reference to this command when it is owned by a shared_ptr (else empty);
    // held across calls that may drop the last outside reference.
    std::shared_ptr<BaseCommand> KeepAlive() { return weak_from_this().lock(); }

    HandlerList<ICommand&> completeEvent;

private:
    bool _complete = false;
    bool _terminate = false;
};

// Runs its children one after another. A child that completes inside its own Execute makes the
// queue start the next child at once, within the same call.
class QueueCommand : public BaseCommand {
public:
    using ChildHandler = std::function<void(QueueCommand&, ICommand&)>;

    // Appends the command as the last child and clears Complete.
    void Add(CommandPtr command);
    // Per-child handler: runs with (this queue, the child) after the child's own completion
    // handlers and before the next child starts.
    void AddCommandCompleteHandler(ChildHandler handler);

    // Children not yet started.
    std::size_t PendingCount() const { return queue.size(); }

    HandlerList<QueueCommand&, ICommand&> CommandCompleteEvent;

protected:
    void ExecInternal() override;
    virtual void Run();
    virtual void OnCommandComplete(ICommand& command);
    // Completes the queue, then drops the per-child handlers.
    void NotifyComplete() override;

    std::deque<CommandPtr> queue;
};

// Runs all its children at once and completes when the last of them has completed.
class ParallelCommand : public BaseCommand {
public:
    using ChildHandler = std::function<void(ParallelCommand&, ICommand&)>;

    // Appends the command to the pool and clears Complete.
    void Add(CommandPtr command);
    // Children that have not completed yet.
    std::size_t PoolCount() const { return pool.size() + _running.size(); }

    // Per-child handlers, added and removed directly; each runs with (this group, the child).
    HandlerList<ParallelCommand&, ICommand&> CommandCompleteEvent;

protected:
    // Starts every child of a copy of the pool taken before the first one starts. A group
    // started with no children completes at once.
    void ExecInternal() override;
    virtual void OnCommandComplete(ICommand& command);
    void NotifyComplete() override;

    std::vector<CommandPtr> pool;  // added, not started yet

private:
    std::vector<const ICommand*> _running;  // started, not completed (each keeps itself alive)
};

// A command that runs a callback and completes at once; handy for one-off steps and tests.
class ActionCommand : public BaseCommand {
public:
    explicit ActionCommand(std::function<void()> action) : _action(std::move(action)) {}

protected:
    void ExecInternal() override;

private:
    std::function<void()> _action;
};

}  // namespace CoreToolkit::Command
