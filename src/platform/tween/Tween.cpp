/*
 * Moves a tween's playhead and runs its life from start to kill. advance(), complete() and a
 * completing kill() all go through goTo(), which turns the tween's own time into a loop and a
 * position and calls the derived class's enter(), advanceTo(), retreatTo() or rewindState().
 * Callbacks run in the middle of that move, so control calls that would move the playhead again
 * are kept as pending flags while busy_ is set, and settle() carries them out afterwards. A killed
 * tween has active_ false, which is tested after the callbacks in goTo().
 */
#include "platform/tween/Tween.h"

#include <cmath>

#include "platform/tween/TweenManager.h"
#include <limits>

namespace plat::tw {

Tween& Tween::setDelay(float seconds) {
    // Negative values and NaN both fail the comparison and become 0.
    delay_ = seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
    // Any negative count is stored as -1, so -3 also means endless, and 0 becomes 1.
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return *this;
}

Tween& Tween::setEase(Ease e) {
    ease_ = e;
    return *this;
}

Tween& Tween::setAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::setUpdate(UpdateType type) {
    updateType_ = type;
    return *this;
}

Tween& Tween::setTimeScale(float scale) {
    timeScale_ = scale;
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    relative_ = relative;
    return *this;
}

Tween& Tween::setId(std::string id) {
    id_ = std::move(id);
    return *this;
}

// Leaving out alive clears an earlier liveness check as well. Before the manager adds the tween
// owner_ is null and nothing is refiled; add() files it then.
Tween& Tween::setTarget(const void* target, std::function<bool()> alive) {
    target_ = target;
    alive_ = std::move(alive);
    if (owner_) owner_->refile(*this);
    return *this;
}

Tween& Tween::onStart(Callback cb) {
    onStart_ = std::move(cb);
    return *this;
}

Tween& Tween::onUpdate(Callback cb) {
    onUpdate_ = std::move(cb);
    return *this;
}

Tween& Tween::onStepComplete(Callback cb) {
    onStepComplete_ = std::move(cb);
    return *this;
}

Tween& Tween::onComplete(Callback cb) {
    onComplete_ = std::move(cb);
    return *this;
}

Tween& Tween::onKill(Callback cb) {
    onKill_ = std::move(cb);
    return *this;
}

// A completed tween that was kept does not resume here; it needs restart(), which clears
// complete_.
void Tween::play() {
    if (nested_ || !active_ || complete_) return;
    playing_ = true;
}

void Tween::pause() {
    if (nested_ || !active_) return;
    playing_ = false;
}

void Tween::togglePause() {
    if (playing_)
        pause();
    else
        play();
}

void Tween::restart(bool includeDelay) {
    if (nested_ || !active_) return;
    if (busy_) {
        // Rewinding now would pull the playhead from under the goTo() that is running, so settle()
        // does it later. The last call decides about the delay.
        pendingRestart_ = true;
        pendingRestartDelay_ = includeDelay;
        return;
    }
    resetToStart();
    // Own time starts at the end of the delay while atStart_ stays true, so the next move still
    // enters the tween. With a delay of 0.5, a step of 0.1 gives 0.6, which is 0.1 into the first
    // loop.
    if (!includeDelay) elapsed_ = delay_;
    playing_ = true;
}

// Endless tweens are left alone, as they have no end to jump to.
void Tween::complete() {
    if (nested_ || !active_ || loops_ < 0) return;
    if (busy_) {
        pendingComplete_ = true;
        return;
    }
    busy_ = true;
    goTo(span(), true);
    busy_ = false;
    settle();
}

// Only a completing kill waits while the tween is busy; a plain one takes effect at once, even
// from inside a callback. An endless tween is killed where it stands, whatever complete says.
void Tween::kill(bool complete) {
    if (nested_ || !active_) return;
    if (complete && loops_ >= 0) {
        if (busy_) {
            pendingComplete_ = true;
            pendingKill_ = true;
            return;
        }
        busy_ = true;
        goTo(span(), true);
        busy_ = false;
        // A callback fired by the jump may have killed the tween already, and onKill must not fire
        // twice.
        if (!active_) return;
    }
    killNow();
}

float Tween::duration(bool includeLoops) const {
    double d = loopDuration();
    if (!includeLoops) return static_cast<float>(d);
    int n = effectiveLoops();
    if (n < 0) return std::numeric_limits<float>::infinity();
    return static_cast<float>(d * n);
}

int Tween::completedLoops() const {
    if (!started_ || atStart_) return 0;
    // The last loop ends at position duration_ and not at 0 of a next loop, hence the extra one:
    // after three loops at_ is {2, duration_}, which gives 3.
    return static_cast<int>(at_.loop + (at_.pos >= duration_ ? 1 : 0));
}

int Tween::effectiveLoops() const {
    // A tween without length plays once: endless loops of nothing would never end.
    return loopDuration() > 0 ? loops_ : 1;
}

// For endless loops the infinite result means goTo() never clamps at the end and never reports
// completion.
double Tween::span() const {
    int n = effectiveLoops();
    if (n < 0) return std::numeric_limits<double>::infinity();
    return delay_ + loopDuration() * n;
}

// An inner boundary belongs to the loop that follows, the final one to the last loop. With d = 2
// and three loops, x = 4 gives {2, 0}, x = 5 gives {2, 1} and x = 6 gives {2, 2}. The clamps on
// pos absorb rounding in x - q * d.
Tween::Place Tween::place(double x) const {
    const double d = loopDuration();
    if (d <= 0) return {0, 0};
    const int n = effectiveLoops();
    double q = std::floor(x / d);
    if (n >= 0 && q >= n) return {n - 1, d};
    double pos = x - q * d;
    if (pos < 0) pos = 0;
    if (pos > d) pos = d;
    return {static_cast<int64_t>(q), pos};
}

void Tween::fire(const Callback& cb) const {
    if (cb) cb();
}

void Tween::fireStepComplete() const {
    fire(onStepComplete_);
}

void Tween::resetToStart() {
    // Before the first entry no start values have been captured, so there is nothing to put back.
    // started_ stays true, so onStart does not fire again after a restart.
    if (started_) rewindState();
    elapsed_ = 0;
    at_ = {0, 0};
    atStart_ = true;
    complete_ = false;
}

void Tween::goTo(double t, bool callbacks) {
    const double full = span();
    if (t > full) t = full;
    if (t < 0) t = 0;
    const double prev = elapsed_;
    // Staying in place does nothing, so completing a finished tween does not fire onComplete
    // again. A tween not yet entered passes on, even when the time is unchanged.
    if (started_ && !atStart_ && t == prev) return;
    elapsed_ = t;

    if (t < delay_) {
        // Back into the delay (a nested tween under a yoyo or a rewind).
        if (started_ && !atStart_) rewindState();
        atStart_ = true;
        at_ = {0, 0};
        complete_ = false;
        return;
    }

    Place from{0, 0};
    bool inclusive = false;
    if (atStart_) {
        atStart_ = false;
        inclusive = true;
        enter();
        recapture_ = false;
        bool first = !started_;
        started_ = true;
        if (first && callbacks) {
            fire(onStart_);
            // onStart may have killed the tween; the same test follows each later step that can
            // run callbacks.
            if (!active_) return;
        }
    } else {
        from = at_;
    }
    // Inside the same loop the playhead just moves on; a division only when it crosses an end.
    Place to{0, 0};
    // A position of 0.3 and a step of 0.1 give 0.4 in the same loop. Reaching duration_ exactly
    // goes to place(), which picks the loop. So does a first entry, because prev may still lie
    // inside the delay.
    const double moved = from.pos + (t - prev);
    if (!inclusive && t > prev && moved < duration_)
        to = {from.loop, moved};
    else
        to = place(t - delay_);
    // Stored before the hooks run, so a callback that asks for completedLoops() sees the new
    // position.
    at_ = to;

    if (t >= prev || inclusive) {
        advanceTo(from, to, inclusive, callbacks);
    } else if (to.loop == from.loop) {
        retreatTo(to.loop, from.pos, to.pos, callbacks);
    } else {
        // Going back across a loop boundary is done by returning to the start and replaying
        // forward to the target, with callbacks off.
        rewindState();
        advanceTo(Place{0, 0}, to, true, false);
    }
    if (!active_) return;

    if (callbacks) {
        fire(onUpdate_);
        if (!active_) return;
    }
    const bool done = t >= full;
    if (done && !complete_) {
        // Set before the callback, so isComplete() is already true inside onComplete. Moving back
        // from the end clears it, and a later arrival fires again.
        complete_ = true;
        if (callbacks) fire(onComplete_);
    } else if (!done) {
        complete_ = false;
    }
}

void Tween::advance(double dt) {
    busy_ = true;
    goTo(elapsed_ + dt, true);
    busy_ = false;
    settle();
}

void Tween::settle() {
    if (!active_) return;
    if (pendingComplete_ || pendingKill_ || pendingRestart_) {
        const bool doComplete = pendingComplete_, doKill = pendingKill_, doRestart = pendingRestart_;
        // Cleared before acting, because the jump below can run callbacks that raise them anew.
        pendingComplete_ = pendingKill_ = pendingRestart_ = false;
        if (doComplete && loops_ >= 0) {
            busy_ = true;
            goTo(span(), true);
            busy_ = false;
            if (!active_) return;
        }
        // The order is complete, kill, restart, so a kill drops a restart asked for in the same
        // step.
        if (doKill) {
            killNow();
            return;
        }
        if (doRestart) {
            restart(pendingRestartDelay_);
            return;
        }
        // After a jump alone, a second pass handles newly raised flags and the normal end of the
        // tween.
        settle();
        return;
    }
    if (complete_ && playing_) {
        if (autoKill_)
            killNow();
        else
            playing_ = false; // kept: waits at its end for a restart
    }
}

void Tween::killNow() {
    if (!active_) return;
    // Cleared before onKill runs, so a kill() called from that callback returns at once.
    active_ = false;
    playing_ = false;
    fire(onKill_);
}

// Used for a dead target and when the manager is cleared; onKill does not fire.
void Tween::killSilently() {
    active_ = false;
    playing_ = false;
}

void Tween::release() {
    onStart_ = onUpdate_ = onStepComplete_ = onComplete_ = onKill_ = nullptr;
    alive_ = nullptr;
}

} // namespace plat::tw
