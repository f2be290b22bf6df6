// Idle battle entities per pool id and key, handed out again with their own hooks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/GQueue.h"
#include "core/ReuseImp.h"
#include "platform/sys/Log.h"

struct PoolId {
    static constexpr const char* Hero = "hero";
    static constexpr const char* Weapon = "weapon";
    static constexpr const char* Skill = "skill";
    static constexpr const char* Monster = "monster";
    static constexpr const char* Bullet = "bullet";
    static constexpr const char* BulletLink = "bulletlink";
    static constexpr const char* DropItem = "dropitem";
};

// Objects handed out belong to the caller until they are put back; the pool deletes what it discards
// (after dispose()).
class PoolManager {
  public:
    static constexpr const char* DEFAULT_POOL_KEY = "__default_pool_key__";

    struct PoolConfig {
        int maxCount = 1000;
        bool bOverload = true;
    };

    class PoolStack {
      public:
        explicit PoolStack(std::string key) : m_poolKey(std::move(key)) {}
        ~PoolStack();
        PoolStack(const PoolStack&) = delete;
        PoolStack& operator=(const PoolStack&) = delete;

        void push(ReuseImp* obj) { m_queue.enqueue(obj); }
        ReuseImp* pop() { return m_queue.dequeue(); }
        ReuseImp* get(int index) const { return m_queue.indexOf(index); }
        void retain();
        void release();
        int length() const { return m_queue.size(); }
        int totalCount() const { return m_referenceCount + length(); }
        int referenceCount() const { return m_referenceCount; }
        // The most objects of this key out of the pool at once.
        int peakReferenceCount() const { return m_peakReferenceCount; }
        float lastUseTime() const { return m_lastUseTime; }
        const std::string& poolKey() const { return m_poolKey; }

      private:
        GQueue<ReuseImp*> m_queue{16, true};
        int m_referenceCount = 0;
        int m_peakReferenceCount = 0;
        float m_lastUseTime = 0;
        std::string m_poolKey;
    };

    static PoolManager& Inst();
    // Discards every idle object and forgets every configuration (between tests).
    static void resetInst();

    PoolManager() = default;
    ~PoolManager();
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    // An idle object of (poolId, poolKey) or a new one; null when the key is at its limit without overload.
    template <typename T>
    requires std::derived_from<T, ReuseImp> && std::is_default_constructible_v<T> T*
    get(std::string_view poolId, std::string_view poolKey = {}) {
        const PoolConfig cfg = *findConfig(poolId);
        PoolStack* stack = stackFor(poolId, poolKey);
        T* obj = nullptr;
        if (ReuseImp* idle = stack->pop()) {
            obj = dynamic_cast<T*>(idle);
            if (!obj) {
                plat::Log::error("PoolManager.get type mismatch. poolId:" + std::string(poolId));
                stack->push(idle);
                return nullptr;
            }
            obj->reuse();
        } else {
            if (!cfg.bOverload && stack->totalCount() >= cfg.maxCount) return nullptr;
            obj = new T();
            obj->poolId = std::string(poolId);
            obj->poolKey = stack->poolKey();
            obj->init();
        }
        stack->retain();
        obj->flagInPool = false;
        return obj;
    }

    // True when taken back (kept idle or discarded); false and untouched when refused.
    bool put(ReuseImp* reuseNode);
    // The game's register (a reserved word in C++).
    void registerPool(std::string_view poolId, int maxCount, bool overload);
    // Discards idle objects; an empty id or key means all.
    void clean(std::string_view poolId = {}, std::string_view poolKey = {});
    void debugInfo() const;

    // nullptr when (poolId, poolKey) has no stack yet.
    PoolStack* findStack(std::string_view poolId, std::string_view poolKey) const;

  private:
    struct StrHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Keys of one pool id in first-use order.
    struct IdEntry {
        std::string id;
        std::unordered_map<std::string, size_t, StrHash, std::equal_to<>> keyIndex;
        std::vector<std::unique_ptr<PoolStack>> stacks;
    };

    const PoolConfig* findConfig(std::string_view poolId);
    PoolStack* stackFor(std::string_view poolId, std::string_view poolKey);
    IdEntry* findEntry(std::string_view poolId) const;

    std::unordered_map<std::string, PoolConfig, StrHash, std::equal_to<>> poolConfigs;
    std::unordered_map<std::string, size_t, StrHash, std::equal_to<>> idIndex;
    std::vector<std::unique_ptr<IdEntry>> pools;
};
