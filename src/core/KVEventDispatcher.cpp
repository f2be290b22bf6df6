/*
 * Delivers events to handlers kept in one list per event id, either inside the sending call or
 * from a queue that Update empties. Both paths end in HandleEvent, which checks that a handler's
 * owner is still alive and valid, runs the handler and logs whatever escapes it. Removal only
 * marks a node as stopped; the node leaves its list after a later delivery of that id. The bus
 * sits in one slot, is built on first use and dropped on engine reset, so a reference to it must
 * not be kept across a reset.
 */
#include "core/KVEventDispatcher.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>

#include "platform/core/Engine.h"
#include "platform/sys/Log.h"

namespace {

std::unique_ptr<KVEventDispatcher::Dispatcher>& slot() {
    static std::unique_ptr<KVEventDispatcher::Dispatcher> d;
    return d;
}

std::string demangle(const char* name) {
    int status = 0;
    // The text comes from malloc, so it is copied and then freed; on failure the raw name is used.
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string s = status == 0 && out ? out : name;
    std::free(out);
    return s;
}

void logHandlerError(std::string_view eventId, std::string_view text) {
    plat::Log::error("KVEventDispatcher.HandleEvent [" + std::string(eventId) + "] " + std::string(text));
}

// Logs what escaped a handler; must be called from inside a catch block.
void logCurrentException(std::string_view eventId) {
    // Rethrowing the current exception lets the typed catch below sort it; with none in flight,
    // throw would end the program.
    try {
        throw;
    } catch (const std::exception& e) {
        logHandlerError(eventId, demangle(typeid(e).name()) + ": " + e.what());
    } catch (...) {
        const std::type_info* t = abi::__cxa_current_exception_type();
        logHandlerError(eventId, t ? demangle(t->name()) : std::string("unknown exception"));
    }
}

} // namespace

KVEventDispatcher::Dispatcher& KVEventDispatcher::dispatcher() {
    auto& d = slot();
    if (!d) {
        // Each engine starts with a fresh bus (tests make many engines in one process).
        static const bool hooked = [] {
            // Added once per process, not once per bus: the hook resets whichever bus the slot
            // holds.
            plat::Engine::addResetHook([] { KVEventDispatcher::reset(); });
            return true;
        }();
        (void)hooked;
        d = std::make_unique<Dispatcher>(true);
    }
    return *d;
}

void KVEventDispatcher::reset() {
    slot().reset();
}

KVEventDispatcher::Dispatcher::Dispatcher(bool sync) : isSync(sync) {}

std::unique_lock<std::recursive_mutex> KVEventDispatcher::Dispatcher::lockListeners() {
    // An empty lock owns no mutex, so callers hold the result the same way in both modes.
    return isSync ? std::unique_lock<std::recursive_mutex>()
                  : std::unique_lock<std::recursive_mutex>(m_ListenerLock);
}

void KVEventDispatcher::Dispatcher::RegisterEvent(std::string_view eventId, IEventListener* listener,
                                                  EventHandler handler) {
    if (!listener || !handler) {
        plat::Log::warn("KVEventDispatcher.RegisterEvent without owner or handler: " + std::string(eventId));
        return;
    }
    auto lock = lockListeners();
    auto it = m_EventListeners.find(eventId);
    if (it == m_EventListeners.end()) it = m_EventListeners.emplace(std::string(eventId), EventList{}).first;
    auto node = std::make_unique<EventNode>();
    node->listener = listener;
    node->token = listener->listenerToken();
    node->handler = std::move(handler);
    it->second.nodes.push_back(std::move(node));
}

void KVEventDispatcher::Dispatcher::RegisterCommonEvent(std::string_view eventId, EventHandler handler) {
    RegisterEvent(eventId, &Instance, std::move(handler));
}

void KVEventDispatcher::Dispatcher::RemoveEvent(const IEventListener* listener) {
    if (!listener) return;
    auto lock = lockListeners();
    for (auto& [id, list] : m_EventListeners) {
        for (auto& node : list.nodes) {
            if (node->listener == listener) {
                // Only a mark, as a walk may be standing on this node; its own handler may even be
                // the caller.
                node->stoped = true;
                break;
            }
        }
    }
}

void KVEventDispatcher::Dispatcher::RemoveCommonEvent() {
    RemoveEvent(&Instance);
}

void KVEventDispatcher::Dispatcher::DispatchEventImm(std::string_view eventId, const std::any& data) {
    auto lock = lockListeners();
    HandleEvent(eventId, data);
}

void KVEventDispatcher::Dispatcher::DispatchEvent(std::string_view eventId, std::any data) {
    std::unique_lock<std::mutex> lock;
    if (!isSync) lock = std::unique_lock<std::mutex>(m_LockObject);
    // The id is copied since the caller's text may be gone by the time Update runs.
    m_Events.enqueue({std::string(eventId), std::move(data)});
}

void KVEventDispatcher::Dispatcher::Update() {
    // A handler that pumps the bus again gets nothing: the outer pump owns this frame's events.
    if (m_updating) return;
    struct Pumping {
        bool& flag;
        ~Pumping() { flag = false; }
    } pumping{m_updating};
    m_updating = true;
    {
        std::unique_lock<std::mutex> lock;
        if (!isSync) lock = std::unique_lock<std::mutex>(m_LockObject);
        // Handlers run after this lock is released, so they can call DispatchEvent, which takes
        // the same non-recursive mutex. Both buffers keep their grown size for later frames.
        std::swap(m_Events, m_EventsMid);
    }
    while (m_EventsMid.size() > 0) {
        Queued e = m_EventsMid.dequeue();
        auto lock = lockListeners();
        HandleEvent(e.first, e.second);
    }
}

int KVEventDispatcher::Dispatcher::handlerCount(std::string_view eventId) const {
    auto it = m_EventListeners.find(eventId);
    if (it == m_EventListeners.end()) return 0;
    int n = 0;
    for (const auto& node : it->second.nodes)
        if (!node->stoped) ++n;
    return n;
}

KVEventDispatcher::Dispatcher::EventList* KVEventDispatcher::Dispatcher::findList(std::string_view eventId) {
    // The same event is often sent many times in a row: compare with the last one before hashing.
    // Lists are never erased and keep their address, so the remembered one stays valid.
    if (m_lastList && eventId == m_lastId) return m_lastList;
    auto it = m_EventListeners.find(eventId);
    if (it == m_EventListeners.end()) return nullptr;
    // Views the map's key, not the argument: the string Update passes in dies after its delivery.
    m_lastId = it->first;
    m_lastList = &it->second;
    return m_lastList;
}

void KVEventDispatcher::Dispatcher::HandleEvent(std::string_view eventId, const std::any& data) {
    EventList* found = findList(eventId);
    if (!found) return;
    EventList& list = *found;
    // Nodes are unlinked only when no walk of this list is running, so indices stay valid for
    // nested deliveries; nodes appended meanwhile are reached in the same walk.
    ++list.walking;
    for (size_t i = 0; i < list.nodes.size(); ++i) {
        // Refers to the node, not the vector slot, since a handler that registers for this id can
        // make the vector reallocate.
        EventNode& node = *list.nodes[i];
        if (!node.stoped) {
            bool valid = false;
            try {
                // The token comes first: a destroyed owner must not be called.
                valid = !node.token.expired() && node.listener->isListenerValid();
            } catch (...) {
                logCurrentException(eventId);
                // Later handlers miss this event, but the node stays registered for the next one.
                break;
            }
            if (valid) {
                try {
                    node.handler(data);
                } catch (...) {
                    logCurrentException(eventId);
                    break;
                }
                continue;
            }
        }
        node.stoped = true;
        // Cleared so that RemoveEvent does not take a new owner at the same address for the old
        // one.
        node.listener = nullptr;
        list.dirty = true;
    }
    // When a handler sends its own event again, walking goes 1, 2, 1, 0; only the outermost walk,
    // at 0, unlinks.
    if (--list.walking == 0 && list.dirty) {
        list.dirty = false;
        std::erase_if(list.nodes, [](const std::unique_ptr<EventNode>& n) { return n->stoped; });
    }
}
