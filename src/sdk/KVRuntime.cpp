/*
 * Collects clearing callbacks in one locked process-wide list and runs them newest first at each
 * engine reset; the list is kept afterwards, so the same callbacks run again at the next one.
 */
#include "sdk/KVRuntime.h"

#include <mutex>
#include <vector>

#include "platform/core/Engine.h"
#include "sdk/KVLog.h"
#include "sdk/KVTools.h"

namespace KVSDK {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::function<void()>> clears;
    bool hooked = false;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void KVRuntime::onReset(std::function<void()> clear) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.hooked) {
        r.hooked = true;
        plat::Engine::addResetHook([] { KVRuntime::resetStatics(); });
    }
    r.clears.push_back(std::move(clear));
}

void KVRuntime::resetStatics() {
    std::vector<std::function<void()>> clears;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        // Copied so that the callbacks run without the lock: one that calls onReset would
        // otherwise block on this non-recursive mutex.
        clears = r.clears;
    }
    // Later statics lean on earlier ones: clear them first.
    for (auto it = clears.rbegin(); it != clears.rend(); ++it)
        (*it)();
    KVLog::setDebug(false);
    KVTools::deviceTextsSource = nullptr;
}

} // namespace KVSDK
