/*
 * Keeps keyed timers in two parallel vectors, with index_ mapping a key to its slot in both.
 * Registration fills or reuses a slot, and tick() walks the slots in order, adds the frame time
 * and fires the timers that are due. Removal only marks a slot dead; compact() closes the gaps
 * later, so slot numbers hold during a tick. The ticking_ flag tells the other methods to put off
 * clean-up while callbacks may be running.
 */
#include "platform/time/TimerService.h"

#include <exception>
#include <utility>

#include "platform/sys/Log.h"

namespace plat {

void TimerService::add(float interval, int repeat, TimerKey key, TimerCallback callback, std::any param,
                       TimerOwnerAlive ownerAlive) {
    std::size_t i;
    // A known key keeps its slot and so its place in the firing order; everything else about it is
    // overwritten.
    if (auto it = index_.find(key); it != index_.end()) {
        i = it->second;
    } else {
        i = hot_.size();
        index_.emplace(key, i);
        hot_.emplace_back();
        cold_.emplace_back().key = key;
    }
    Hot& h = hot_[i];
    Cold& c = cold_[i];
    h.interval = interval;
    h.elapsed = 0.0f;
    h.repeat = repeat < 0 ? 0 : repeat;
    h.alive = true;
    h.hasOwner = static_cast<bool>(ownerAlive);
    h.addedInTick = ticking_ ? tickSerial_ : 0;
    // A fresh generation lets tick() notice that a callback has re-added its own key while it ran.
    c.generation = nextGeneration_++;
    c.callback = std::move(callback);
    c.param = std::move(param);
    c.ownerAlive = std::move(ownerAlive);
}

void TimerService::addUpdate(TimerKey key, TimerCallback callback, std::any param,
                             TimerOwnerAlive ownerAlive) {
    add(kFrameInterval, 0, key, std::move(callback), std::move(param), std::move(ownerAlive));
}

void TimerService::callLater(TimerKey key, TimerCallback callback, std::any param,
                             TimerOwnerAlive ownerAlive) {
    add(kFrameInterval, 1, key, std::move(callback), std::move(param), std::move(ownerAlive));
}

bool TimerService::exists(TimerKey key) const {
    return index_.count(key) != 0;
}

void TimerService::remove(TimerKey key) {
    if (auto it = index_.find(key); it != index_.end()) kill(it->second);
}

void TimerService::clear() {
    if (!ticking_) {
        hot_.clear();
        cold_.clear();
        index_.clear();
        dead_ = 0;
        return;
    }
    for (std::size_t i = 0; i < hot_.size(); ++i)
        if (hot_[i].alive) kill(i);
}

void TimerService::kill(std::size_t i) {
    Cold& c = cold_[i];
    index_.erase(c.key);
    hot_[i].alive = false;
    // Live entries start from generation 1, so 0 never matches one.
    c.generation = 0;
    // Drop captures now unless a tick runs (a firing callback was moved out; the rest go after).
    if (!ticking_) {
        c.callback = nullptr;
        c.param.reset();
        c.ownerAlive = nullptr;
    }
    ++dead_;
    // Compact only when more than 32 slots are dead and they outnumber the live ones: 33 dead of
    // 65 qualifies, 33 dead of 66 does not.
    if (!ticking_ && dead_ > 32 && dead_ * 2 > hot_.size()) compact();
}

void TimerService::compact() {
    if (dead_ == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < hot_.size(); ++i) {
        if (!hot_[i].alive) continue;
        // Sliding live entries down keeps their order; index_ must follow each move or the key
        // would point at the wrong slot.
        if (out != i) {
            hot_[out] = hot_[i];
            cold_[out] = std::move(cold_[i]);
            index_[cold_[out].key] = out;
        }
        ++out;
    }
    hot_.resize(out);
    cold_.resize(out);
    dead_ = 0;
}

void TimerService::tick(float unscaledDt) {
    if (ticking_) return; // a tick from inside a callback does nothing
    ticking_ = true;
    if (++tickSerial_ == 0) tickSerial_ = 1; // 0 means "added outside a tick"
    const uint32_t serial = tickSerial_;
    // Slots appended by callbacks lie past n and wait for the next tick; the serial check covers
    // slots reset in place.
    const std::size_t n = hot_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Hot& h = hot_[i];
        if (!h.alive || h.addedInTick == serial) continue;
        if (h.hasOwner) {
            bool ownerOk = false;
            try {
                ownerOk = cold_[i].ownerAlive();
            } catch (const std::exception& ex) {
                logException("timer owner check", ex);
            }
            if (!ownerOk) {
                kill(i);
                continue;
            }
        }
        h.elapsed += unscaledDt;
        if (h.elapsed < h.interval) continue;
        // With interval 0.1, reaching 0.11 carries 0.01 over, while reaching 0.14 leaves 0.04,
        // which is above the limit and becomes 0.
        h.elapsed -= h.interval;
        if (h.elapsed < 0.0f || h.elapsed > kCatchUpLimit) h.elapsed = 0.0f;

        // The last repeat leaves the service before its call, so the callback may add it again.
        const bool last = h.repeat > 0 && --h.repeat == 0;
        Cold& c = cold_[i];
        const uint64_t generation = c.generation;
        // Run the callback from locals, since it may remove or replace its own entry, or grow the
        // vectors, while it executes.
        TimerCallback cb = std::move(c.callback);
        std::any param = std::move(c.param);
        if (last) kill(i);
        try {
            if (cb) cb(param);
        } catch (const std::exception& ex) {
            logException("timer callback", ex);
        } catch (...) {
            logException("timer callback", std::current_exception());
        }
        // Give the callback back unless the entry was reset, removed or replaced meanwhile
        // (the vectors may have grown: index again).
        if (hot_[i].alive && cold_[i].generation == generation) {
            cold_[i].callback = std::move(cb);
            cold_[i].param = std::move(param);
        }
    }
    ticking_ = false;
    for (std::size_t i = 0; i < hot_.size(); ++i)
        if (!hot_[i].alive) {
            cold_[i].callback = nullptr;
            cold_[i].param.reset();
            cold_[i].ownerAlive = nullptr;
        }
    compact();
}

} // namespace plat
