/*
 * Keeps idle entities in one stack per pool id and key, and counts how many are out. get() finds
 * the configuration, picks the stack through stackFor(), reuses or makes an object and calls
 * retain(); put() runs the object's unuse(), stores or discards it and calls release(). The peak
 * of that count feeds back into how many idle objects put() may keep. Ids should be registered
 * before their first get(), since that call otherwise fixes default settings for them.
 */
#include "core/PoolManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Engine.h"

namespace {
PoolManager*& instSlot() {
    static PoolManager* inst = nullptr;
    return inst;
}
float engineTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().time() : 0.0f;
}
} // namespace

PoolManager& PoolManager::Inst() {
    // Never destroyed: idle entities may reference engine objects that are gone at exit.
    PoolManager*& p = instSlot();
    if (!p) {
        // Idle objects go with the engine; their views went with its world, so no dispose().
        static const bool hooked = [] {
            // Runs once per process, so a manager made again after a reset does not add a second
            // hook.
            plat::Engine::addResetHook([] {
                delete instSlot();
                instSlot() = nullptr;
            });
            return true;
        }();
        (void)hooked;
        p = new PoolManager();
    }
    return *p;
}

// clean() goes first because the destructor deletes idle objects without calling dispose(). If no
// manager exists, none is created.
void PoolManager::resetInst() {
    PoolManager*& p = instSlot();
    if (!p) return;
    p->clean();
    delete p;
    p = nullptr;
}

PoolManager::~PoolManager() = default;

// Deletes only what is idle; objects handed out still belong to their callers.
PoolManager::PoolStack::~PoolStack() {
    while (ReuseImp* obj = pop())
        delete obj;
}

// Counts one more object out. The peak never goes down, so one busy moment raises the idle limit
// for as long as the stack exists.
void PoolManager::PoolStack::retain() {
    ++m_referenceCount;
    m_peakReferenceCount = std::max(m_peakReferenceCount, m_referenceCount);
    m_lastUseTime = engineTime();
}

void PoolManager::PoolStack::release() {
    --m_referenceCount;
    m_lastUseTime = engineTime();
}

// Never returns null: an unknown id is registered on the spot with 1000 and overload allowed. A
// later registerPool() for that id is then refused.
const PoolManager::PoolConfig* PoolManager::findConfig(std::string_view poolId) {
    auto it = poolConfigs.find(poolId);
    if (it != poolConfigs.end()) return &it->second;
    plat::Log::info("PoolManager.get class is not register. poolId:" + std::string(poolId));
    registerPool(poolId, 1000, true);
    return &poolConfigs.find(poolId)->second;
}

// Indexes stay valid because entries are only appended to pools, never removed or reordered.
PoolManager::IdEntry* PoolManager::findEntry(std::string_view poolId) const {
    auto it = idIndex.find(poolId);
    return it == idIndex.end() ? nullptr : pools[it->second].get();
}

PoolManager::PoolStack* PoolManager::findStack(std::string_view poolId, std::string_view poolKey) const {
    if (poolKey.empty()) poolKey = DEFAULT_POOL_KEY;
    IdEntry* e = findEntry(poolId);
    if (!e) return nullptr;
    auto it = e->keyIndex.find(poolKey);
    return it == e->keyIndex.end() ? nullptr : e->stacks[it->second].get();
}

PoolManager::PoolStack* PoolManager::stackFor(std::string_view poolId, std::string_view poolKey) {
    if (poolKey.empty()) poolKey = DEFAULT_POOL_KEY;
    IdEntry* e = findEntry(poolId);
    if (!e) {
        // The index is stored before the push, when size() is still the position the new entry
        // will take.
        idIndex.emplace(std::string(poolId), pools.size());
        pools.push_back(std::make_unique<IdEntry>());
        e = pools.back().get();
        e->id = std::string(poolId);
    }
    auto it = e->keyIndex.find(poolKey);
    if (it != e->keyIndex.end()) return e->stacks[it->second].get();
    e->keyIndex.emplace(std::string(poolKey), e->stacks.size());
    // Each stack is allocated on its own, so its address holds when the vector grows. get() relies
    // on this: it keeps the pointer while init() or reuse() runs, and these may ask for other
    // pools.
    e->stacks.push_back(std::make_unique<PoolStack>(std::string(poolKey)));
    return e->stacks.back().get();
}

// All refusals come before the first change, so on false the caller still owns the node. On true
// the node may already be deleted and must not be used again.
bool PoolManager::put(ReuseImp* node) {
    if (!node) {
        plat::Log::warn("PoolManager.put node is nil!");
        return false;
    }
    if (node->poolId.empty()) {
        plat::Log::warn("PoolManager.put poolId not found!");
        return false;
    }
    // get() writes the stack's own key, with the default one standing in for an empty key, so an
    // empty key here was not left by get().
    if (node->poolKey.empty()) {
        plat::Log::warn("PoolManager.put poolKey not found!");
        return false;
    }
    auto cfg = poolConfigs.find(node->poolId);
    if (cfg == poolConfigs.end()) {
        plat::Log::warn("PoolManager.put config not found! poolId:[" + node->poolId + "] key:[" +
                        node->poolKey + "]");
        return false;
    }
    // Storing the same pointer twice would later hand one object to two callers.
    if (node->flagInPool) {
        plat::Log::warn("PoolManager.put obj is already in pool![" + node->poolId + "] key:[" +
                        node->poolKey + "]");
        return false;
    }
    // Runs for each accepted node, also for one that is then discarded because the stack is full.
    node->unuse();
    PoolStack* stack = stackFor(node->poolId, node->poolKey);
    // A key keeps as many idle objects as it ever had out at once, and at least its configured
    // count: a steady state (a crowd of bullets ending and fired again) then takes every object
    // back from the pool instead of making it again, and a key never holds more objects than its
    // own peak asked for.
    const int maxCount = std::max(cfg->second.maxCount, stack->peakReferenceCount());
    // With a configured count of 10 and a peak of 25 the limit is 25: a node arriving at 24 idle
    // is kept, one arriving at 25 is disposed of and deleted.
    if (stack->length() < maxCount) {
        node->flagInPool = true;
        stack->push(node);
    } else {
        plat::Log::warn("PoolManager.put pool:[" + node->poolId + "] key:[" + node->poolKey + "] is full!");
        node->dispose();
        delete node;
    }
    // The object is no longer out in either case, so the count drops even when it was discarded.
    // Only the stack is touched here, as the node may be gone.
    stack->release();
    return true;
}

// The first registration wins: a second one for the same id logs an error and changes nothing.
void PoolManager::registerPool(std::string_view poolId, int maxCount, bool overload) {
    if (poolConfigs.find(poolId) != poolConfigs.end()) {
        plat::Log::error("poolId已存在:" + std::string(poolId));
        return;
    }
    poolConfigs.emplace(std::string(poolId), PoolConfig{maxCount, overload});
}

// An empty key here means every key, unlike in findStack(), where it means the default key.
// Stacks, their counts and the configurations remain, and objects in use are not touched.
void PoolManager::clean(std::string_view poolId, std::string_view poolKey) {
    for (auto& e : pools) {
        if (!poolId.empty() && e->id != poolId) continue;
        for (auto& s : e->stacks) {
            if (!poolKey.empty() && s->poolKey() != poolKey) continue;
            while (ReuseImp* obj = s->pop()) {
                obj->dispose();
                delete obj;
            }
        }
    }
}

// Here cached is the number of idle objects and used the number handed out, listed in the order
// ids and keys were first used.
void PoolManager::debugInfo() const {
    plat::Log::info("\n------ debug PoolManager ------");
    for (const auto& e : pools)
        for (const auto& s : e->stacks)
            plat::Log::info(fmt::format("pool:{0}    key:{1}    cached:{2}    used:{3}", e->id, s->poolKey(),
                                        s->length(), s->referenceCount()));
    plat::Log::info("\n------ debug pool class info ------");
}
