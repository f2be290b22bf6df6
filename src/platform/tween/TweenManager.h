// Owns and advances the running tweens. The engine calls update() once per frame in its tween phase.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tweener.h"

namespace plat::tw {

// random(min, max): a float in [min, max].
using RandomRange = std::function<float(float, float)>;

class TweenManager : public Service {
  public:
    // A stand-alone manager: whoever owns it calls update().
    TweenManager();
    // The engine's: updated at the tween phase with the frame's scaled and unscaled deltas, shake
    // angles from the engine's random source.
    explicit TweenManager(Engine& engine);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The manager the free functions and shortcuts use: the one set by setMain, else the running
    // engine's service, else a built-in one.
    static TweenManager& main();
    // Points main() at another manager (null: back to the default).
    static void setMain(TweenManager* manager);

    // Advances the root tweens in creation order, each on its own clock. A tween created during
    // update() starts on the next one; a zero dt leaves everything as it is.
    void update(float scaledDt, float unscaledDt);

    template <class T>
    std::shared_ptr<Tweener<T>> to(std::type_identity_t<std::function<T()>> getter,
                                   std::type_identity_t<std::function<void(const T&)>> setter, T end,
                                   float duration) {
        auto t = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), end, duration);
        add(t);
        return t;
    }

    std::shared_ptr<Sequence> sequence();

    // Vibrates around the start value and ends exactly on it (linear ease unless set).
    std::shared_ptr<WaypointTweener> punch(std::function<Vec3()> getter,
                                           std::function<void(const Vec3&)> setter, Vec3 punch,
                                           float duration, int vibrato = 10, float elasticity = 1);
    std::shared_ptr<WaypointTweener> shake(std::function<Vec3()> getter,
                                           std::function<void(const Vec3&)> setter, float duration,
                                           float strength = 1, int vibrato = 10, float randomness = 90,
                                           bool fadeOut = true);
    std::shared_ptr<PathTweener> path(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
                                      std::vector<Vec3> points, float duration);

    // Registers a tween built by hand.
    void add(TweenPtr tween);

    // Each returns how many root tweens it killed.
    int kill(const std::string& id, bool complete = false);
    int killByTarget(const void* target, bool complete = false);
    int killAll(bool complete = false);
    bool isTweening(const void* target) const;
    // Live root tweens (playing or not).
    int count() const;
    // Drops every tween at once, without callbacks.
    void clear();

    // Angles of shakes; the engine points this at its Random.
    void setRandom(RandomRange random);
    float random(float min, float max);

  private:
    friend class Tween;

    void sweep();
    // Keeps the target index in step with a root tween's target (and drops it from the index
    // once it is nested or no longer held).
    void refile(Tween& t);
    void unfile(Tween& t);
    // Lets go of a tween leaving tweens_.
    void drop(Tween& t);
    int killUntargeted(bool complete);

    Engine* engine_ = nullptr;
    std::vector<TweenPtr> tweens_;
    // Root tweens by target, so a kill by target touches only its own (looked up, never walked).
    std::unordered_map<const void*, std::vector<Tween*>> byTarget_;
    uint64_t nextSerial_ = 0;
    RandomRange random_;
    uint32_t seed_ = 0x2545F491u;
    int busy_ = 0; // inside update() or a kill loop: sweeping waits
};

// The same on TweenManager::main().
template <class T>
std::shared_ptr<Tweener<T>> to(std::type_identity_t<std::function<T()>> getter,
                               std::type_identity_t<std::function<void(const T&)>> setter, T end,
                               float duration) {
    return TweenManager::main().to<T>(std::move(getter), std::move(setter), end, duration);
}
std::shared_ptr<Sequence> sequence();
int kill(const std::string& id, bool complete = false);
int killByTarget(const void* target, bool complete = false);
bool isTweening(const void* target);

} // namespace plat::tw
