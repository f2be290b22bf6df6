// The runtime's two singleton bases. `KVSingleton<T>` makes T on first use under a per-class lock
// and stores it before running `Init`, so `Instance` called from inside `Init` (on that thread)
// returns the instance being started; other threads wait for the lock. `KVDDOLSingleton<T>` is a
// component of T on the persistent object "DDOL", kept by handle. Both clear at an engine reset.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/core/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "sdk/KVRuntime.h"

namespace KVSDK {

template <class T> class KVSingleton {
  public:
    virtual ~KVSingleton() = default;

    static T& Instance() {
        if (T* t = ready().load(std::memory_order_acquire)) return *t;
        std::lock_guard lock(syslock());
        // Set here while Init runs on this thread (another thread waits on the lock).
        if (T* t = instance().get()) return *t;
        registerReset();
        instance() = std::unique_ptr<T>(new T());
        T* raw = instance().get();
        try {
            raw->Init();
        } catch (...) {
            plat::logException(std::string("KVSingleton.Init of ") + typeid(T).name(),
                               std::current_exception());
        }
        ready().store(raw, std::memory_order_release);
        return *raw;
    }
    // Whether the instance exists (without making it).
    static bool hasInstance() { return ready().load(std::memory_order_acquire) != nullptr; }

    // Start-up of the single instance; runs once, right after construction.
    virtual void Init() {}

  protected:
    KVSingleton() = default;

  private:
    static std::unique_ptr<T>& instance() {
        static std::unique_ptr<T> p;
        return p;
    }
    static std::atomic<T*>& ready() {
        static std::atomic<T*> p{nullptr};
        return p;
    }
    static std::recursive_mutex& syslock() {
        static std::recursive_mutex m;
        return m;
    }
    static void registerReset() {
        static bool registered = false;
        if (registered) return;
        registered = true;
        KVRuntime::onReset([] {
            std::unique_ptr<T> old;
            {
                std::lock_guard lock(syslock());
                ready().store(nullptr, std::memory_order_release);
                old = std::move(instance());
            }
        });
    }
};

// Main thread only: it uses engine objects.
template <class T> class KVDDOLSingleton : public plat::Component {
  public:
    static constexpr const char* kObjectName = "DDOL";

    // Null without a running engine.
    static T* Instance() {
        if (T* t = handle().get()) return t;
        plat::Engine* e = plat::Engine::current();
        if (!e || !e->worldIfAlive()) return nullptr;
        plat::World& w = e->world();
        plat::SceneObject* obj = w.find(kObjectName);
        if (!obj) {
            obj = w.createObject(kObjectName);
            w.dontDestroyOnLoad(obj);
        }
        T* comp = obj->getOrAddComponent<T>();
        registerReset();
        handle() = plat::CompRef<T>(comp->ref().key());
        return comp;
    }

  private:
    static plat::CompRef<T>& handle() {
        static plat::CompRef<T> h;
        return h;
    }
    static void registerReset() {
        static bool registered = false;
        if (registered) return;
        registered = true;
        KVRuntime::onReset([] { handle().reset(); });
    }
};

} // namespace KVSDK
