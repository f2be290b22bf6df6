// The toolkit's own time: tweens, node-owned timers and the ticker that drives them, all on
// unscaled time (UiUpdate phase). Transitions and movie clips are ticked by the same ticker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/tween/Ease.h"

namespace plat::ui {

class Node;

// The toolkit eases with the engine's curves.
using tw::Ease;
using tw::easeFromName;

// A tween of up to four floats. Bound to a node, it dies with it.
class UiTween : public std::enable_shared_from_this<UiTween> {
  public:
    using Ptr = std::shared_ptr<UiTween>;

    static Ptr fade(Node* n, float to, float duration);
    static Ptr scale(Node* n, Vec2 to, float duration);
    static Ptr move(Node* n, Vec2 to, float duration);
    static Ptr moveX(Node* n, float to, float duration);
    static Ptr moveY(Node* n, float to, float duration);
    static Ptr rotate(Node* n, float to, float duration);
    static Ptr size(Node* n, Vec2 to, float duration);
    // A bare value tween; onUpdate reads value().
    static Ptr to(float from, float to, float duration);
    static Ptr to(Vec2 from, Vec2 to, float duration);
    // A tween that only waits.
    static Ptr delayedCall(float delay);

    UiTween& setDelay(float d) {
        delay_ = d;
        return *this;
    }
    UiTween& setEase(Ease e) {
        ease_ = e;
        return *this;
    }
    // n extra plays (-1 forever); yoyo plays every other one backwards.
    UiTween& setRepeat(int n, bool yoyo = false) {
        repeat_ = n;
        yoyo_ = yoyo;
        return *this;
    }
    UiTween& setTarget(Node* n);
    UiTween& onUpdate(std::function<void(UiTween&)> fn) {
        onUpdate_ = std::move(fn);
        return *this;
    }
    UiTween& onComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }
    UiTween& setIgnoreEngineTimeScale(bool) { return *this; } // always unscaled

    // Ends the tween; with complete it first jumps to the end value (and runs onComplete).
    void kill(bool complete = false);
    bool isKilled() const { return killed_; }
    bool isCompleted() const { return completed_; }
    Node* target() const;
    float value() const { return cur_[0]; }
    Vec2 value2() const { return {cur_[0], cur_[1]}; }
    float elapsed() const { return elapsed_; }
    float duration() const { return duration_; }

    // Advances by dt seconds; returns false once finished.
    bool step(float dt);

    enum class Prop { None, Alpha, Scale, XY, X, Y, Rotation, Size };

  private:
    static Ptr make(Node* n, Prop p, int dims, const float* from, const float* to, float duration);
    void apply();

    Prop prop_ = Prop::None;
    int dims_ = 1;
    float from_[4] = {}, to_[4] = {}, cur_[4] = {};
    float duration_ = 0, delay_ = 0, elapsed_ = 0;
    Ease ease_ = tw::kDefaultEase;
    int repeat_ = 0;
    bool yoyo_ = false;
    bool killed_ = false, completed_ = false, bound_ = false;
    std::weak_ptr<Node> target_;
    std::function<void(UiTween&)> onUpdate_;
    std::function<void()> onComplete_;
};

// Timers owned by nodes; they lapse when the node is disposed. One fire per timer per frame.
class Timers {
  public:
    using Fn = std::function<void()>;
    // repeat 0 = forever; interval 0 with repeat 0 = every frame.
    static uint64_t add(Node* owner, float interval, int repeat, Fn fn);
    static uint64_t callLater(Node* owner, float delay, Fn fn) { return add(owner, delay, 1, std::move(fn)); }
    static uint64_t callEveryFrame(Node* owner, Fn fn) { return add(owner, 0, 0, std::move(fn)); }
    static void remove(uint64_t id);
    static bool exists(uint64_t id);
    static size_t count();
};

// Everything the toolkit animates, stepped once per frame with unscaled time.
class Ticker {
  public:
    static void tick(float unscaledDt);
    static void add(const UiTween::Ptr& t);
    static void addStepper(std::weak_ptr<void> owner, std::function<bool(float)> step);
    static void killTweensOf(const Node* n, bool complete = false);
    static bool isTweening(const Node* n);
    static size_t tweenCount();
    static void lapseTimersOf(const Node* n);
    static void reset(); // drops every tween, stepper and timer (tests, shutdown)
};

} // namespace plat::ui
