/*
 * Keeps listeners in an ordered list and runs them with a shared context. Anonymous entries have
 * an empty key and may repeat, while a key that is present is not added again. Pointer keys are
 * turned into text and then take the string path.
 */
#include "platform/ui/Event.h"

#include <cstdio>

#include "platform/ui/Root.h"

namespace plat::ui {

void EventContext::captureTouch() {
    if (root_ && sender && touchId >= 0) root_->captureTouch(sender, touchId);
}

std::string EventListener::keyOf(const void* key) {
    char buf[32];
    // The leading control byte keeps a pointer key from equalling a name that spells the same
    // address.
    std::snprintf(buf, sizeof buf, "\x01%p", key);
    return buf;
}

void EventListener::add(EventCallback fn) {
    entries_.push_back({{}, std::move(fn)});
}

void EventListener::add(const std::string& key, EventCallback fn) {
    if (!key.empty() && has(key)) return;
    entries_.push_back({key, std::move(fn)});
}

void EventListener::add(const void* key, EventCallback fn) {
    add(keyOf(key), std::move(fn));
}

void EventListener::set(EventCallback fn) {
    entries_.clear();
    if (fn) entries_.push_back({{}, std::move(fn)});
}

bool EventListener::has(const std::string& key) const {
    for (auto& e : entries_)
        if (e.key == key) return true;
    return false;
}

void EventListener::remove(const std::string& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key) {
            entries_.erase(it);
            return;
        }
}

void EventListener::clear() {
    entries_.clear();
}

// Stopping propagation does not cut this list short; the flag is for the node that dispatches.
void EventListener::call(EventContext& ctx) {
    if (entries_.empty()) return;
    auto copy = entries_;
    for (auto& e : copy)
        if (e.fn) e.fn(ctx);
}

} // namespace plat::ui
