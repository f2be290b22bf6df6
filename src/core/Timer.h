// Delayed, repeating and every-frame callbacks on the engine's timer service (real time), optionally
// tied to an owner whose destruction lapses the timer for good.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "platform/scene/Handle.h"

namespace plat {
class SceneObject;
class Component;
} // namespace plat

class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Callback = std::function<void()>;
    using TimerCallback = std::function<void(Timer&)>;

    // An engine object or component whose destruction ends the timer; empty for none.
    class Owner {
      public:
        Owner() = default;
        Owner(std::nullptr_t) {}
        Owner(plat::ObjRef obj) : ref_(obj) {}
        Owner(const plat::SceneObject* obj);
        Owner(const plat::Component* comp);
        template <class T> Owner(plat::CompRef<T> comp) : ref_(plat::CompRef<plat::Component>(comp)) {}

        bool empty() const { return std::holds_alternative<std::monostate>(ref_); }
        bool alive() const;

      private:
        std::variant<std::monostate, plat::ObjRef, plat::CompRef<plat::Component>> ref_;
    };

    // The two constructors of the game: a callback that takes the timer, or none.
    static std::shared_ptr<Timer> create(float interval, int repeat, TimerCallback callback, Owner owner = {},
                                         bool autoStart = false);
    static std::shared_ptr<Timer> create(float interval, int repeat, Callback callback, Owner owner = {},
                                         bool autoStart = false);

    static std::shared_ptr<Timer> callLater(float time, Callback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLater(float time, TimerCallback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLoop(float delta, Callback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLoop(float delta, TimerCallback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLoop(float delta, int repeat, Callback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLoop(float delta, int repeat, TimerCallback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLoopFrame(Callback callback, Owner owner = {});
    static std::shared_ptr<Timer> callLoopFrame(TimerCallback callback, Owner owner = {});

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Registers with the service; warns once lapsed, does nothing while registered.
    void start();
    // Leaves the service without firing; can start again.
    void stop();
    // Fires now (through the owner check), then stops.
    void finish();

    bool isRunning() const;
    // The owner was destroyed: the callback is never called again.
    bool isLapsed() const { return _lapsed; }

    float interval = 0;
    int repeat = 0; // 0 = until stopped

  private:
    struct Private {};

  public:
    Timer(Private, float interval, int repeat, Owner owner);

  private:
    void fire();
    void lapse();

    Owner _owner;
    Callback _plain;
    TimerCallback _withTimer;
    bool _lapsed = false;
};
