// Frame-driven timer service on unscaled time, stepped once per frame (Timers phase).
//
// Rules: `elapsed` is a float sum of unscaled frame times; when it reaches the interval the
// timer fires, the interval is subtracted and the rest is dropped when more than 0.03 s would
// remain, so a timer fires at most once per frame and never catches up. A positive repeat count
// is used up one per fire (the timer leaves the service before its last call); 0 repeats for
// ever. Timers fire in insertion order. A timer added outside the tick counts from the next tick;
// one added inside a callback from the next frame. `remove` acts at once. Adding a key again
// resets that timer in place (same position in the order).
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace plat {

using TimerKey = const void*;
using TimerCallback = std::function<void(const std::any& param)>;
// Returns false once the owner of a timer is gone; the timer is then dropped without firing.
using TimerOwnerAlive = std::function<bool()>;

class TimerService {
  public:
    static constexpr float kCatchUpLimit = 0.03f;
    // Interval used for every-frame callbacks and call-later.
    static constexpr float kFrameInterval = 0.001f;

    TimerService() = default;
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Registers (or resets in place) the timer of `key`.
    void add(float interval, int repeat, TimerKey key, TimerCallback callback, std::any param = {},
             TimerOwnerAlive ownerAlive = {});
    // Every frame until removed.
    void addUpdate(TimerKey key, TimerCallback callback, std::any param = {},
                   TimerOwnerAlive ownerAlive = {});
    // Once, at the next tick.
    void callLater(TimerKey key, TimerCallback callback, std::any param = {},
                   TimerOwnerAlive ownerAlive = {});

    bool exists(TimerKey key) const;
    void remove(TimerKey key);
    void clear();
    // Number of registered timers.
    std::size_t count() const { return index_.size(); }

    // The per-frame step (Timers phase) with the unscaled frame time.
    void tick(float unscaledDt);

  private:
    // What every tick reads, kept apart from the callbacks so that the walk stays in cache.
    struct Hot {
        float interval = 0.0f;
        float elapsed = 0.0f;
        int32_t repeat = 0;
        bool alive = false;
        bool hasOwner = false;
        uint32_t addedInTick = 0; // tick serial (mod 2^32) during which it was added; 0 = outside
    };
    struct Cold {
        TimerKey key = nullptr;
        uint64_t generation = 0; // bumped whenever the entry is (re)set
        TimerCallback callback;
        std::any param;
        TimerOwnerAlive ownerAlive;
    };

    void kill(std::size_t i);
    void compact();

    std::vector<Hot> hot_;
    std::vector<Cold> cold_;
    std::unordered_map<TimerKey, std::size_t> index_;
    std::size_t dead_ = 0;
    uint32_t tickSerial_ = 0;
    uint64_t nextGeneration_ = 1;
    bool ticking_ = false;
};

} // namespace plat
