#include "platform/time/TimerService.h"

#include <exception>
#include <utility>

#include "platform/sys/Log.h"

namespace plat {

void TimerService::add(float interval, int repeat, TimerKey key, TimerCallback callback,
                       std::any param, TimerOwnerAlive ownerAlive) {
    Entry* e = nullptr;
    if (auto it = index_.find(key); it != index_.end()) {
        e = &entries_[it->second];
    } else {
        index_.emplace(key, entries_.size());
        e = &entries_.emplace_back();
        e->key = key;
        e->alive = true;
    }
    e->interval = interval;
    e->elapsed = 0.0f;
    e->repeat = repeat < 0 ? 0 : repeat;
    e->addedInTick = ticking_ ? tickSerial_ : 0;
    e->generation = nextGeneration_++;
    e->callback = std::move(callback);
    e->param = std::move(param);
    e->ownerAlive = std::move(ownerAlive);
}

void TimerService::addUpdate(TimerKey key, TimerCallback callback, std::any param,
                             TimerOwnerAlive ownerAlive) {
    add(kFrameInterval, 0, key, std::move(callback), std::move(param), std::move(ownerAlive));
}

void TimerService::callLater(TimerKey key, TimerCallback callback, std::any param,
                             TimerOwnerAlive ownerAlive) {
    add(kFrameInterval, 1, key, std::move(callback), std::move(param), std::move(ownerAlive));
}

bool TimerService::exists(TimerKey key) const { return index_.count(key) != 0; }

void TimerService::remove(TimerKey key) {
    if (auto it = index_.find(key); it != index_.end()) kill(it->second);
}

void TimerService::clear() {
    if (!ticking_) {
        entries_.clear();
        index_.clear();
        dead_ = 0;
        return;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].alive) kill(i);
}

void TimerService::kill(std::size_t i) {
    Entry& e = entries_[i];
    index_.erase(e.key);
    e.alive = false;
    e.generation = 0;
    // Drop captures now unless the callback is running (it was moved out then).
    if (!ticking_) {
        e.callback = nullptr;
        e.param.reset();
        e.ownerAlive = nullptr;
    }
    ++dead_;
    if (!ticking_ && dead_ > 32 && dead_ * 2 > entries_.size()) compact();
}

void TimerService::compact() {
    if (dead_ == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].alive) continue;
        if (out != i) {
            entries_[out] = std::move(entries_[i]);
            index_[entries_[out].key] = out;
        }
        ++out;
    }
    entries_.resize(out);
    dead_ = 0;
}

void TimerService::tick(float unscaledDt) {
    if (ticking_) return; // a tick from inside a callback does nothing
    ticking_ = true;
    const uint64_t serial = ++tickSerial_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (!e.alive || e.addedInTick == serial) continue;
        if (e.ownerAlive) {
            bool ownerOk = false;
            try {
                ownerOk = e.ownerAlive();
            } catch (const std::exception& ex) {
                logException("timer owner check", ex);
            }
            if (!ownerOk) {
                kill(i);
                continue;
            }
        }
        e.elapsed += unscaledDt;
        if (e.elapsed < e.interval) continue;
        e.elapsed -= e.interval;
        if (e.elapsed < 0.0f || e.elapsed > kCatchUpLimit) e.elapsed = 0.0f;

        // The last repeat leaves the service before its call, so the callback may add it again.
        bool last = false;
        if (e.repeat > 0 && --e.repeat == 0) last = true;
        const uint64_t generation = e.generation;
        TimerCallback cb = std::move(e.callback);
        std::any param = std::move(e.param);
        if (last) kill(i);
        try {
            if (cb) cb(param);
        } catch (const std::exception& ex) {
            logException("timer callback", ex);
        } catch (...) {
            logException("timer callback", std::current_exception());
        }
        // Give the callback back unless the entry was reset, removed or replaced meanwhile.
        Entry& after = entries_[i];
        if (after.alive && after.generation == generation) {
            after.callback = std::move(cb);
            after.param = std::move(param);
        }
    }
    ticking_ = false;
    for (auto& e : entries_)
        if (!e.alive) {
            e.callback = nullptr;
            e.param.reset();
            e.ownerAlive = nullptr;
        }
    compact();
}

} // namespace plat
