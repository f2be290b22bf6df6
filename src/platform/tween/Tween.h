// A tween: something that plays over time with a delay, loops and callbacks. Value tweens
// (Tweener) and sequences (Sequence) share this base; the TweenManager advances the root ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/tween/Ease.h"

namespace plat::tw {

enum class LoopType { Restart, Yoyo };
// Scaled tweens follow the game's time scale (0 freezes them); Unscaled ones follow real time.
enum class UpdateType { Scaled, Unscaled };

class Tween;
class Sequence;
class TweenManager;
using TweenPtr = std::shared_ptr<Tween>;
using Callback = std::function<void()>;

// Made by a TweenManager, which holds it until it is killed (or completes with autoKill); its
// callbacks and accessors are dropped then, so a callback may capture its own tween.
class Tween : public std::enable_shared_from_this<Tween> {
  public:
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;
    virtual ~Tween() = default;

    // Settings. Settle them before the tween is added to a sequence.
    Tween& setDelay(float seconds);
    // loops: n plays (0 counts as 1), or -1 for ever.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    Tween& setEase(Ease e);
    Tween& setAutoKill(bool autoKill);
    Tween& setUpdate(UpdateType type);
    Tween& setTimeScale(float scale);
    // The end value is an offset from the start value, fixed when the start value is captured.
    Tween& setRelative(bool relative = true);
    Tween& setId(std::string id);
    // Tags the tween with a target key for killByTarget. When `alive` is given and reports false,
    // the tween dies silently (a nested one just stops touching its target).
    Tween& setTarget(const void* target, std::function<bool()> alive = {});

    Tween& onStart(Callback cb);        // once, when the playhead first leaves the delay
    Tween& onUpdate(Callback cb);       // after each move of the playhead
    Tween& onStepComplete(Callback cb); // at the end of every loop
    Tween& onComplete(Callback cb);     // when the last loop ends
    Tween& onKill(Callback cb);         // when killed, except by a dead target

    // Control. Nested tweens are driven by their sequence and ignore these.
    void play();
    void pause();
    void togglePause();
    // Back to the start (start values reapplied, delay included) and playing.
    void restart(bool includeDelay = true);
    // Jumps to the end, firing what lies on the way, and stops (or is killed when autoKill).
    void complete();
    // complete = true jumps to the end first, so onComplete fires.
    void kill(bool complete = false);
    // The start values are read again the next time the playhead enters the tween.
    virtual void recaptureStartValue() { recapture_ = true; }

    bool isActive() const { return active_; }
    bool isPlaying() const { return active_ && playing_ && !complete_; }
    bool isComplete() const { return complete_; }
    bool isNested() const { return nested_; }
    bool hasStarted() const { return started_; }
    const std::string& id() const { return id_; }
    const void* target() const { return target_; }
    bool targetAlive() const { return !alive_ || alive_(); }
    float delay() const { return static_cast<float>(delay_); }
    int loops() const { return loops_; }
    LoopType loopType() const { return loopType_; }
    Ease easeType() const { return ease_; }
    UpdateType updateType() const { return updateType_; }
    bool autoKill() const { return autoKill_; }
    bool isRelative() const { return relative_; }
    // One loop, or every loop (infinite for endless loops); the delay is not counted.
    float duration(bool includeLoops = true) const;
    // Time since the tween's start, delay included.
    float elapsed() const { return static_cast<float>(elapsed_); }
    int completedLoops() const;

  protected:
    Tween() = default;

    // A point of the timeline: loop index and position inside that loop.
    struct Place {
        int64_t loop;
        double pos;
    };

    // Length of one loop.
    double loopDuration() const { return duration_; }
    // The playhead enters the tween (first start, or again after a rewind): capture start values.
    virtual void enter() {}
    // Moves the playhead forward; `inclusive` when the move starts at the very beginning of a loop,
    // so that what sits at time 0 is reached.
    virtual void advanceTo(Place from, Place to, bool inclusive, bool callbacks) = 0;
    // Moves the playhead backward within one loop.
    virtual void retreatTo(int64_t loop, double fromPos, double toPos, bool callbacks) = 0;
    // Silently puts what the tween drives back to position 0 (start values reapplied).
    virtual void rewindState() = 0;
    // Drops callbacks, accessors and children (breaks reference cycles once the tween is dead).
    virtual void release();

    // Sets the tween's own time (delay included), moving the playhead there.
    void goTo(double t, bool callbacks);
    // Time 0, not yet entered, start values reapplied.
    void resetToStart();
    Place place(double localTime) const;
    double span() const; // delay + every loop
    int effectiveLoops() const;
    void fireStepComplete() const;
    void fire(const Callback& cb) const;

    // Root tweens: advance by dt (already scaled) and settle the end.
    void advance(double dt);
    void killSilently();
    void killNow();
    void settle();
    void markNested() { nested_ = true; }

    friend class Sequence;
    friend class TweenManager;

    // The manager holding this root tween, its place in creation order and the key it is
    // filed under in the manager's target index (null: not filed).
    TweenManager* owner_ = nullptr;
    uint64_t serial_ = 0;
    const void* indexedAs_ = nullptr;

    std::string id_;
    const void* target_ = nullptr;
    std::function<bool()> alive_;
    Callback onStart_, onUpdate_, onStepComplete_, onComplete_, onKill_;

    double duration_ = 0; // one loop
    double delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = kDefaultEase;
    UpdateType updateType_ = UpdateType::Scaled;
    float timeScale_ = 1;
    bool autoKill_ = true;
    bool relative_ = false;

    double elapsed_ = 0;
    Place at_{0, 0}; // the playhead, while past the delay
    bool active_ = true;
    bool playing_ = true;
    bool started_ = false;
    bool complete_ = false;
    bool nested_ = false;
    bool recapture_ = false;
    bool atStart_ = true; // time-0 events of the first loop are still to come

    // A control call made from inside the tween's own update runs once that update is over.
    bool busy_ = false;
    bool pendingRestart_ = false;
    bool pendingRestartDelay_ = true;
    bool pendingComplete_ = false;
    bool pendingKill_ = false;
};

} // namespace plat::tw
