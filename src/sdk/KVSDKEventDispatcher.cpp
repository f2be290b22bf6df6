/*
 * Delivers named events to listeners held in one priority-ordered list per name. Registration
 * inserts into that list, while delivery walks a copy of it. Both hold the same records through
 * shared pointers, so a removal or a once-call made in the middle of a delivery is seen by the
 * walk. The table has no lock of its own, so calls must stay on one thread.
 */
#include "sdk/KVSDKEventDispatcher.h"

#include <exception>

#include "platform/sys/Log.h"
#include "sdk/KVLog.h"

namespace KVSDK {

void KVEvent::setReturnValue(plat::Json value, bool bDonotStop) {
    if (value.is_null()) return;
    // With bDonotStop a later listener can still replace this value, so the last non-null one
    // wins.
    returnValue = std::move(value);
    if (!bDonotStop) isStopDispacth = true;
}

bool KVSDKEventDispatcher::addListener(const std::string& eventName, int priority,
                                       const KVEventCallBack& listener, bool dispatchOnce) {
    if (priority <= 0) {
        KVLog::logWarning(TAG, "事件优先级必须为大于0的整数," + eventName + "优先级" +
                                   std::to_string(priority) + "不符合规范,事件将无法注册。");
        return false;
    }
    List& list = eventTable[eventName];
    std::size_t at = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The whole list is scanned even after the position is known, because the same wrapper may
        // sit further down.
        if (list[i]->callBack == listener) {
            KVLog::logWarning(TAG, "相同事件" + eventName + "，不重复注册");
            return false;
        }
        // Takes the first entry with a lower priority, so equals keep their registration order:
        // adding 3 to 5, 3, 1 gives index 2, behind the existing 3.
        if (at == list.size() && list[i]->priority < priority) at = i;
    }
    auto record =
        std::make_shared<KVEventListener>(KVEventListener{eventName, priority, listener, dispatchOnce});
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    return true;
}

bool KVSDKEventDispatcher::dispatchEvent(const std::string& eventName, const plat::Json& param) {
    KVEvent event(eventName, param);
    return dispatchEvent(event);
}

bool KVSDKEventDispatcher::dispatchEvent(KVEvent& event) {
    auto found = eventTable.find(event.eventName);
    if (found == eventTable.end() || found->second.empty()) return false;
    // The list as it stands now: listeners added meanwhile wait for the next delivery.
    const List walk = found->second;
    bool called = false;
    for (const auto& entry : walk) {
        if (entry->isCall || entry->removed) continue;
        // Marked before the call, so a listener that dispatches the same event again is not run a
        // second time.
        if (entry->bOnce) entry->isCall = true;
        if (entry->callBack) {
            called = true;
            try {
                entry->callBack->onCall(event);
            } catch (...) {
                // An exception ends this delivery for the remaining listeners, but the clean-up
                // below still runs.
                plat::logException("SDK event \"" + event.eventName + "\"", std::current_exception());
                break;
            }
        }
        if (event.isStopDispacth) break;
    }
    // Once-listeners that ran leave; the name goes when nothing is left.
    auto now = eventTable.find(event.eventName);
    // Looked up afresh because a listener may have erased the name during the walk, which would
    // leave the first iterator dangling.
    if (now != eventTable.end()) {
        List kept;
        for (auto& entry : now->second)
            if (!entry->isCall) kept.push_back(entry);
        if (kept.empty())
            eventTable.erase(now);
        else
            now->second = std::move(kept);
    }
    return called;
}

plat::Json KVSDKEventDispatcher::dispatchWithReturn(const std::string& eventName, const plat::Json& data) {
    KVEvent event(eventName, data);
    if (hasEvent(eventName)) dispatchEvent(event);
    return event.returnValue;
}

bool KVSDKEventDispatcher::removeEventListener(const std::string& eventName,
                                               const KVEventCallBack& listener) {
    auto found = eventTable.find(eventName);
    if (found == eventTable.end() || found->second.empty()) return false;
    List& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->callBack == listener) {
            (*it)->removed = true;
            // A delivery under way still holds the record through its copy and skips it by the
            // removed flag.
            list.erase(it);
            break;
        }
    }
    if (list.empty()) eventTable.erase(found);
    return true;
}

bool KVSDKEventDispatcher::removeEvent(const std::string& eventName) {
    auto found = eventTable.find(eventName);
    if (found == eventTable.end() || found->second.empty()) return false;
    for (auto& entry : found->second)
        entry->removed = true;
    eventTable.erase(found);
    return true;
}

bool KVSDKEventDispatcher::hasEvent(const std::string& eventName) const {
    auto found = eventTable.find(eventName);
    return found != eventTable.end() && !found->second.empty();
}

} // namespace KVSDK
