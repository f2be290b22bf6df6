// UI events: types, the context handed to listeners, and keyed listener lists.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace plat::ui {

class Node;
class Root;

enum class EventType : int {
    Click,
    TouchBegin,
    TouchMove,
    TouchEnd,
    RollOver,
    RollOut,
    Changed,
    ClickItem,
    PlayEnd,
    Count
};

struct EventContext {
    EventType type = EventType::Click;
    Node* sender = nullptr;    // the node whose listener is running
    Node* initiator = nullptr; // where the event started (the hit node, the changed node)
    int touchId = -1;
    Vec2 position; // global position in screen pixels, y down
    std::any data; // ClickItem: the row (NodePtr)

    void stopPropagation() { stopped_ = true; }
    bool isPropagationStopped() const { return stopped_; }
    // Enrols the sender for this touch: its moves and its end come to it wherever they happen.
    void captureTouch();

    // Set by the dispatcher.
    Root* root_ = nullptr;
    bool stopped_ = false;
};

using EventCallback = std::function<void(EventContext&)>;

// Listeners run in add order. A keyed add is a no-op while the key is present.
class EventListener {
  public:
    void add(EventCallback fn);
    void add(const std::string& key, EventCallback fn);
    void add(const void* key, EventCallback fn);
    void set(EventCallback fn);
    bool has(const std::string& key) const;
    bool has(const void* key) const { return has(keyOf(key)); }
    void remove(const std::string& key);
    void remove(const void* key) { remove(keyOf(key)); }
    void clear();
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    // Calls every listener (a copy of the list, so listeners may change it).
    void call(EventContext& ctx);

  private:
    struct Entry {
        std::string key; // empty: anonymous
        EventCallback fn;
    };
    static std::string keyOf(const void* key);
    std::vector<Entry> entries_;
};

} // namespace plat::ui
