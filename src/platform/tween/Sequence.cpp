/*
 * Builds a timeline from nested tweens, gaps and callbacks, then plays it as a single tween. The
 * builder methods place elements through add() and refuse changes once started_ is set. In
 * playback, advanceTo() and retreatTo() turn loop positions into local times with localTime(), and
 * segment() picks a forward or a backward walk over elements_. Both walks position nested tweens
 * with goTo(), but only the forward one fires callbacks. The forward path stops as soon as active_
 * drops.
 */
#include "platform/tween/Sequence.h"

#include <algorithm>

#include "platform/sys/Log.h"

namespace plat::tw {

namespace {

void warn(const char* op, const char* why) {
    Log::warn("Sequence.{}: {}", op, why);
}

} // namespace

Sequence::Sequence() {
    // The ease bends the time of the whole timeline in localTime(), so Linear leaves nested tweens
    // at their own pace.
    ease_ = Ease::Linear;
}

// A tween can be nested only while it is fresh: active, not started, and in no other sequence. A
// refusal logs a warning and leaves the timeline as it was.
bool Sequence::accepts(const TweenPtr& tween, const char* op) const {
    if (started_) {
        warn(op, "the sequence has already started");
        return false;
    }
    if (!tween) {
        warn(op, "null tween");
        return false;
    }
    if (tween.get() == this || tween->nested_) {
        warn(op, "the tween is already in a sequence");
        return false;
    }
    if (!tween->active_ || tween->started_) {
        warn(op, "the tween has already started or was killed");
        return false;
    }
    return true;
}

void Sequence::add(Element e) {
    if (e.tween) {
        // An endless tween would have no finite span to place on the timeline.
        if (e.tween->loops_ < 0) {
            warn("add", "endless loops inside a sequence play once");
            e.tween->loops_ = 1;
        }
        e.tween->markNested();
        e.span = e.tween->span();
        // Only tweens move this mark, so join() after a callback still lines up with the tween
        // before it. A tween placed by insert() moves it too.
        lastTweenStart_ = e.start;
    }
    // An element that ends inside the timeline does not lengthen it: with duration 3, a tween at 1
    // with span 1 leaves it at 3.
    duration_ = std::max(duration_, e.start + e.span);
    // upper_bound puts the new element after those with an equal start, which keeps insertion
    // order; both walks rely on this sorting.
    auto at = std::upper_bound(elements_.begin(), elements_.end(), e.start,
                               [](double s, const Element& x) { return s < x.start; });
    elements_.insert(at, std::move(e));
}

Sequence& Sequence::append(TweenPtr tween) {
    if (accepts(tween, "append")) add(Element{duration_, 0, std::move(tween), {}});
    return *this;
}

Sequence& Sequence::join(TweenPtr tween) {
    if (accepts(tween, "join")) add(Element{lastTweenStart_, 0, std::move(tween), {}});
    return *this;
}

Sequence& Sequence::insert(float atTime, TweenPtr tween) {
    if (accepts(tween, "insert")) add(Element{atTime > 0 ? atTime : 0.0, 0, std::move(tween), {}});
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (started_)
        warn("appendInterval", "the sequence has already started");
    else if (seconds > 0)
        duration_ += seconds;
    return *this;
}

Sequence& Sequence::appendCallback(Callback cb) {
    if (started_)
        warn("appendCallback", "the sequence has already started");
    else
        add(Element{duration_, 0, nullptr, std::move(cb)});
    return *this;
}

Sequence& Sequence::insertCallback(float atTime, Callback cb) {
    if (started_)
        warn("insertCallback", "the sequence has already started");
    else
        add(Element{atTime > 0 ? atTime : 0.0, 0, nullptr, std::move(cb)});
    return *this;
}

void Sequence::recaptureStartValue() {
    Tween::recaptureStartValue();
    for (Element& e : elements_)
        if (e.tween) e.tween->recaptureStartValue();
}

// Odd Yoyo loops run mirrored: with duration 2, position 0.5 of loop 1 is local time 1.5. The ease
// is applied after the mirroring, to time as a fraction of the duration.
double Sequence::localTime(int64_t loop, double pos) const {
    double x = (loopType_ == LoopType::Yoyo && (loop & 1)) ? duration_ - pos : pos;
    if (ease_ != Ease::Linear && duration_ > 0)
        x = ease(ease_, static_cast<float>(x / duration_)) * duration_;
    return x;
}

// Plays each loop in between to its end before entering the next, so a long step skips no loop.
void Sequence::advanceTo(Place from, Place to, bool inclusive, bool callbacks) {
    const int n = effectiveLoops();
    int64_t loop = from.loop;
    double pos = from.pos;
    while (loop < to.loop) {
        segment(localTime(loop, pos), localTime(loop, duration_), inclusive, callbacks);
        if (!active_) return;
        if (callbacks) {
            fireStepComplete();
            if (!active_) return;
        }
        ++loop;
        pos = 0;
        if (loopType_ == LoopType::Restart) {
            // A Restart loop begins again from the start state, and inclusive lets callbacks at
            // time 0 fire again. Other loop types go on from where they stand, so the boundary is
            // not counted twice.
            rewindState();
            inclusive = true;
        } else {
            inclusive = false;
        }
    }
    segment(localTime(loop, pos), localTime(loop, to.pos), inclusive, callbacks);
    if (!active_) return;
    // The end of the last loop is reached here and not in the while loop, so its step event has to
    // be fired separately.
    if (callbacks && to.loop == n - 1 && to.pos >= duration_) fireStepComplete();
}

// Stays within one loop. In a mirrored Yoyo loop, going back means local time moves forward, so
// callbacks may still fire and the flag is passed on.
void Sequence::retreatTo(int64_t loop, double fromPos, double toPos, bool callbacks) {
    segment(localTime(loop, fromPos), localTime(loop, toPos), false, callbacks);
}

void Sequence::segment(double a, double b, bool inclusive, bool callbacks) {
    if (b > a || (b == a && inclusive))
        moveForward(a, b, inclusive, callbacks);
    else if (b < a)
        moveBackward(a, b);
}

void Sequence::moveForward(double a, double b, bool inclusive, bool callbacks) {
    // Stop at every start and end inside (a, b) so that what happens comes in time order.
    points_.clear();
    // For tweens spanning 0 to 1 and 0.5 to 1.5, a move from 0 to 2 stops at 0.5, 1, 1.5 and 2.
    for (const Element& e : elements_) {
        if (e.start >= b) break;
        if (e.start > a) points_.push_back(e.start);
        double end = e.start + e.span;
        if (e.tween && end > a && end < b) points_.push_back(end);
    }
    std::sort(points_.begin(), points_.end());
    points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
    points_.push_back(b);

    double cur = a;
    for (size_t k = 0; k < points_.size(); ++k) {
        const double q = points_[k];
        for (size_t i = 0; i < elements_.size(); ++i) {
            Element& e = elements_[i];
            if (e.start > q) break;
            if (e.tween) {
                Tween& t = *e.tween;
                double lt = std::min(q - e.start, e.span);
                // A tween already at this position is left alone, so finished ones are not applied
                // again at every stop.
                if (t.started_ && !t.atStart_ && t.elapsed_ == lt) continue;
                if (!t.targetAlive()) continue;
                t.goTo(lt, callbacks);
            } else if (callbacks && (e.start > cur || (inclusive && e.start == cur))) {
                if (e.callback) e.callback();
            }
            // The step may have ended the sequence, and release() empties the elements_ this loop
            // is walking.
            if (!active_) return;
        }
        cur = q;
        inclusive = false;
    }
}

// Mirror of the forward walk: stops run in falling time and elements from last to first, so later
// tweens are undone before earlier ones. Callbacks are neither stops nor fired.
void Sequence::moveBackward(double a, double b) {
    points_.clear();
    for (const Element& e : elements_) {
        if (!e.tween) continue;
        if (e.start > b && e.start < a) points_.push_back(e.start);
        double end = e.start + e.span;
        if (end > b && end < a) points_.push_back(end);
    }
    std::sort(points_.begin(), points_.end(), [](double x, double y) { return x > y; });
    points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
    points_.push_back(b);

    double cur = a;
    for (size_t k = 0; k < points_.size(); ++k) {
        const double q = points_[k];
        for (size_t i = elements_.size(); i-- > 0;) {
            Element& e = elements_[i];
            // A tween that starts at or after cur has not been entered yet, so there is nothing to
            // undo.
            if (!e.tween || e.start >= cur) continue;
            Tween& t = *e.tween;
            if (!t.started_) continue;
            // A stop before the tween's start clamps to 0, which takes it fully back.
            double lt = std::clamp(q - e.start, 0.0, e.span);
            if (t.atStart_ ? lt <= t.delay_ : t.elapsed_ == lt) continue;
            if (!t.targetAlive()) continue;
            t.goTo(lt, false);
        }
        cur = q;
    }
}

void Sequence::rewindState() {
    // Last to first, so where tweens change the same value the earliest one is reset last.
    for (size_t i = elements_.size(); i-- > 0;)
        if (elements_[i].tween) elements_[i].tween->resetToStart();
}

void Sequence::release() {
    // Nested tweens are released along with the sequence, and dropping the callbacks frees what
    // they captured.
    Tween::release();
    for (Element& e : elements_) {
        if (e.tween) e.tween->release();
        e.callback = nullptr;
    }
    elements_.clear();
}

} // namespace plat::tw
