/*
 * Connects listeners to a process-wide bus through per-event slot lists. A listener builds one
 * state per event its handler names; registering stores the listener in a slot of each event's
 * list and writes the slot number back into the state. Notice runs the event's global commands,
 * then walks the slots, and each listener passes the message on only if its state is enabled and
 * its handler is set. Unregistering empties the slots and pools their numbers for reuse, so the
 * positions of other listeners never shift.
 */
#include "core/toolkit/EventCenter.h"

#include <atomic>
#include <mutex>

namespace Brantle::Event {

namespace {
std::atomic<std::uint32_t> g_idValue{0};
std::atomic<EventCenter*> g_instance{nullptr};
std::mutex g_lock;
}  // namespace

// ---- EventListener ----

std::uint32_t EventListener::CreateNewId() { return g_idValue.fetch_add(1); }

// States start enabled, so an owner that wants silence until it opens must disable them itself. A
// null handler yields no states. Duplicates are detected before registration, so a throwing
// constructor leaves nothing in the bus.
EventListener::EventListener(IHandleEvent* handle, bool register_) : _listenerId(CreateNewId()), _handler(handle) {
    if (handle) {
        for (EventID id : handle->EventList()) {
            if (FindState(id))
                throw DuplicateEventError("EventListener: duplicate event " + engine::EnumToString(id));
            _states.push_back(std::make_unique<DispatchState>(id));
        }
    }
    if (register_) Register();
}

EventListener::~EventListener() { Dispose(); }

// The pointers refer to states this listener owns; the bus writes slots through them, and they are
// valid only while the listener lives.
std::vector<DispatchState*> EventListener::DispatchStateList() {
    std::vector<DispatchState*> list;
    list.reserve(_states.size());
    for (auto& s : _states) list.push_back(s.get());
    return list;
}

DispatchState* EventListener::FindState(EventID eventId) {
    for (auto& s : _states)
        if (s->EventId == eventId) return s.get();
    return nullptr;
}

const DispatchState* EventListener::State(EventID eventId) const {
    for (auto& s : _states)
        if (s->EventId == eventId) return s.get();
    return nullptr;
}

void EventListener::Register() {
    // The flag follows the bus's answer, so a refused registration leaves it false and can be
    // tried again.
    if (!_isRegister && EventCenter::Instance().RegisterListener(this)) _isRegister = true;
}

void EventListener::UnRegister() {
    if (_isRegister && EventCenter::Instance().UnRegisterListener(this)) _isRegister = false;
}

void EventListener::EnableEventHandle(EventID eventId) {
    if (auto* s = FindState(eventId)) s->Enable();
}

void EventListener::DisableEventHandle(EventID eventId) {
    if (auto* s = FindState(eventId)) s->Disable();
}

void EventListener::EnableAll() {
    for (auto& s : _states) s->Enable();
}

void EventListener::DisableAll() {
    for (auto& s : _states) s->Disable();
}

void EventListener::Dispose() {
    UnRegister();
    _handler = nullptr;
}

void EventListener::Dispatch(EventID eventId, const std::any& data) {
    const DispatchState* s = FindState(eventId);
    if (!s || !s->IsEnable || !_handler) return;
    _handler->HandleEvent(eventId, data);
}

// ---- EventCenter ----

std::map<EventID, std::vector<std::unique_ptr<ICommand>>>& EventCenter::GlobalCommand() {
    // A static table outside the bus object lets commands be bound while Instance() is still
    // creating the bus.
    static std::map<EventID, std::vector<std::unique_ptr<ICommand>>> table;
    return table;
}

EventCenter::EventCenter() = default;

EventCenter& EventCenter::Instance() {
    EventCenter* bus = g_instance.load(std::memory_order_acquire);
    if (bus) return *bus;
    std::lock_guard lock(g_lock);
    // Second check under the lock: another thread may have created the bus between the first load
    // and here. Relaxed order is enough because the mutex already orders the two threads.
    bus = g_instance.load(std::memory_order_relaxed);
    if (!bus) {
        bus = new EventCenter();  // lives for the whole run
        // Binding must not call Instance(), which would lock g_lock again. The bus is published
        // only afterwards, so a thread that sees the pointer also sees the bound commands.
        EventBinder::BindGlobalCommand();
        g_instance.store(bus, std::memory_order_release);
    }
    return *bus;
}

void EventCenter::ResetForTests() {
    // Must come before the lock, since Instance() may take the same mutex.
    EventCenter& bus = Instance();
    std::lock_guard lock(g_lock);
    bus._listeners.clear();
    bus._indexPool.clear();
    bus._eventDispatches.clear();
    // Cleared before rebinding because BindGlobalCommand skips an event that already has an entry.
    GlobalCommand().clear();
    EventBinder::BindGlobalCommand();
}

bool EventCenter::RegisterListener(IEventListener* listener) {
    if (!listener || _listeners.count(listener->ListenerId())) return false;
    _listeners.emplace(listener->ListenerId(), listener);
    for (DispatchState* state : listener->DispatchStateList()) {
        auto& list = _eventDispatches[state->EventId];
        auto& free = _indexPool[state->EventId];
        int slot;
        if (free.empty()) {
            list.push_back(listener);
            slot = static_cast<int>(list.size()) - 1;
        } else {
            // Freed slots are reused last in, first out: with listeners in slots 0, 1 and 2,
            // freeing 0 and then 2 makes the next registration take 2 and the one after it 0.
            slot = free.back();
            free.pop_back();
            list[static_cast<size_t>(slot)] = listener;
        }
        state->BindSuccess(slot);
    }
    return true;
}

bool EventCenter::UnRegisterListener(IEventListener* listener) {
    if (!listener) return false;
    auto it = _listeners.find(listener->ListenerId());
    if (it == _listeners.end()) return false;
    _listeners.erase(it);
    for (DispatchState* state : listener->DispatchStateList()) {
        auto list = _eventDispatches.find(state->EventId);
        if (list == _eventDispatches.end()) continue;
        const int slot = state->OccupyIndex;
        if (slot < 0 || static_cast<size_t>(slot) >= list->second.size()) continue;
        // A state keeps its old slot number after unregistering or a bus reset, so the slot is
        // emptied only if it still holds this very listener.
        if (list->second[static_cast<size_t>(slot)] != listener) continue;
        // Nulled instead of erased: erasing would shift later listeners away from their recorded
        // slots and make a running Notice skip one.
        list->second[static_cast<size_t>(slot)] = nullptr;
        _indexPool[state->EventId].push_back(slot);
    }
    return true;
}

void EventCenter::Notice(EventID eventId, const std::any& data) {
    auto& globals = GlobalCommand();
    if (auto g = globals.find(eventId); g != globals.end()) {
        for (size_t i = 0; i < g->second.size(); ++i)
            if (g->second[i]) g->second[i]->Execute(data);
    }
    // Looked up after the global commands have run, so a listener registered by one of them still
    // gets this message. Map iterators survive insertions, so handlers may register for other
    // events during the walk.
    if (auto d = _eventDispatches.find(eventId); d != _eventDispatches.end()) {
        // The list is indexed afresh at each step: handlers may register and unregister.
        for (size_t i = 0; i < d->second.size(); ++i) {
            IEventDispatch* target = d->second[i];
            if (target) target->Dispatch(eventId, data);
        }
    }
}

// ---- EventBinder ----

void EventBinder::BindGlobalCommand() { EventCenter::BindGlobalCommand<SimpleCommand>(EventID::SimpleCmd); }

}  // namespace Brantle::Event
