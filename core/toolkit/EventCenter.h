#pragma once
// The event bus: a small synchronous publish-and-subscribe bus. Code that knows nothing of the
// open windows announces outcomes (a payment completed, the star pass activated, ...) with
// EventCenter::Instance().Notice(id, payload); windows hold an EventListener that is registered
// for their whole life and switched on only while they are open.
//
// On a message the global commands of the event run first, then the listeners in the order of
// their slots in the event's dispatch list. A listener that registers while slots are free
// takes the most recently freed one. Both walks re-read the list at each step, so a listener
// added into a higher slot during a dispatch is reached in the same pass, one added into a
// lower (reused) slot is not, and one removed before its slot is reached receives nothing.
//
// Payloads are passed untouched as std::any; a receiver reads the record it expects for its
// event (std::any_cast<const PayCompleteMessage>(&data)). Errors raised by a handler pass out
// of Notice to the sender; the remaining receivers of that message do not receive it.
//
// Main thread only, except the creation of the bus, which is locked.
#include "engine/base/EnumNames.h"

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Brantle::Event {

#define BRANTLE_EVENT_ID(X)        \
    X(Test, 0)                     \
    X(SimpleCmd, 1)                \
    X(OnPayComplete, 2)            \
    X(Repair, 3)                   \
    X(ShowAgendaGiftDetail, 4)     \
    X(ClaimAgendaReward, 5)        \
    X(ActiveStarPassSuccess, 6)    \
    X(ExchangedSuccess, 7)         \
    X(BuySportPackSuccess, 8)
ROVER_NAMED_ENUM(EventID, int, BRANTLE_EVENT_ID)

// A global command of an event: runs first on every message of that event.
// (Distinct from the command framework's ICommand.)
class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(const std::any& data) = 0;
};

// The do-nothing global command bound to SimpleCmd.
class SimpleCommand final : public ICommand {
public:
    void Execute(const std::any&) override {}
};

// The object that receives the messages of a listener.
class IHandleEvent {
public:
    virtual ~IHandleEvent() = default;
    // The events the object wants, in order.
    virtual std::vector<EventID> EventList() = 0;
    virtual void HandleEvent(EventID eventId, const std::any& data) = 0;
};

class IEventDispatch {
public:
    virtual ~IEventDispatch() = default;
    virtual void Dispatch(EventID eventId, const std::any& data) = 0;
};

// One event of a listener: its slot in that event's dispatch list and whether it is switched on.
class DispatchState {
public:
    explicit DispatchState(EventID eventId) : EventId(eventId) {}
    void Enable() { IsEnable = true; }
    void Disable() { IsEnable = false; }
    void BindSuccess(int index) { OccupyIndex = index; }

    EventID EventId;
    int OccupyIndex = -1;  // -1 until registered
    bool IsEnable = true;
};

class IEventListener : public IEventDispatch {
public:
    virtual std::uint32_t ListenerId() const = 0;
    virtual bool IsRegister() const = 0;
    virtual void SetIsRegister(bool value) = 0;
    // The states in the order of the handler's event list (the bus writes their slots).
    virtual std::vector<DispatchState*> DispatchStateList() = 0;
    virtual void EnableEventHandle(EventID eventId) = 0;
    virtual void DisableEventHandle(EventID eventId) = 0;
    virtual void EnableAll() = 0;
    virtual void DisableAll() = 0;
    virtual void Dispose() = 0;
};

// Raised when a handler's event list names the same event twice.
class DuplicateEventError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A handler's registration with the bus. It is neither copied nor moved (the bus keeps its
// address); destroying it disposes it, so a destroyed owner never stays in a dispatch list.
class EventListener final : public IEventListener {
public:
    // Makes one enabled state per event of handle->EventList() and registers when `register_`.
    // Throws DuplicateEventError when the list names an event twice.
    EventListener(IHandleEvent* handle, bool register_);
    ~EventListener() override;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    std::uint32_t ListenerId() const override { return _listenerId; }
    bool IsRegister() const override { return _isRegister; }
    void SetIsRegister(bool value) override { _isRegister = value; }
    std::vector<DispatchState*> DispatchStateList() override;

    // Registers with the bus unless registered; registering twice leaves one registration.
    void Register();
    void UnRegister();

    // Switch one event (when the listener has it) or all of them; the registration and the
    // slots stay as they are.
    void EnableEventHandle(EventID eventId) override;
    void DisableEventHandle(EventID eventId) override;
    void EnableAll() override;
    void DisableAll() override;
    // Unregisters, then drops the handler.
    void Dispose() override;
    // Passes the message to the handler when the listener has an enabled state for the event
    // and still has a handler.
    void Dispatch(EventID eventId, const std::any& data) override;

    IHandleEvent* Handler() const { return _handler; }
    // The state of one event, or nullptr.
    const DispatchState* State(EventID eventId) const;

    // Takes the next listener id from the class-wide counter (the first listener gets 0).
    static std::uint32_t CreateNewId();

private:
    DispatchState* FindState(EventID eventId);

    std::uint32_t _listenerId;
    bool _isRegister = false;
    IHandleEvent* _handler;
    std::vector<std::unique_ptr<DispatchState>> _states;
};

class EventCenter final {
public:
    using DispatchList = std::vector<IEventDispatch*>;  // a slot holds a listener or nullptr

    // The bus, created on first use (lock-guarded). Creating it binds the game's global commands.
    static EventCenter& Instance();

    void Init() {}
    // Empty: called right after Instance() by start-up so that the bus exists from then on.
    void Build() {}

    // Sends a message; runs synchronously to its end before returning. A message with no
    // global command and no listener is dropped silently.
    void Notice(EventID eventId, const std::any& data = {});

    // Called by the listener itself; each returns whether it changed anything.
    bool RegisterListener(IEventListener* listener);
    bool UnRegisterListener(IEventListener* listener);

    // Binds a new T as the global command of an event; the first binding of an event wins.
    template <typename T>
    static void BindGlobalCommand(EventID eventId) {
        auto& table = GlobalCommand();
        if (table.count(eventId)) return;
        std::vector<std::unique_ptr<ICommand>> list;
        list.push_back(std::make_unique<T>());
        table.emplace(eventId, std::move(list));
    }

    // Inspection (the developer tools show these tables).
    const std::map<std::uint32_t, IEventListener*>& Listeners() const { return _listeners; }
    const std::map<EventID, DispatchList>& EventDispatches() const { return _eventDispatches; }
    static std::map<EventID, std::vector<std::unique_ptr<ICommand>>>& GlobalCommand();

    // Tests: forgets every registration and rebinds the global commands, as if the bus had just
    // been created. Listeners still alive keep their own flags; dispose them first.
    static void ResetForTests();

private:
    EventCenter();

    std::map<std::uint32_t, IEventListener*> _listeners;
    std::map<EventID, std::vector<int>> _indexPool;  // free slots per event; back() is the most recent
    std::map<EventID, DispatchList> _eventDispatches;
};

// Binds the game's global commands (SimpleCommand to SimpleCmd).
class EventBinder {
public:
    static void BindGlobalCommand();
};

}  // namespace Brantle::Event
