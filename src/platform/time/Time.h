// Frame time of the engine: scaled and unscaled deltas, time since start, frame count.
// Sums are kept in double; the per-frame deltas the game reads are float.
#pragma once

#include <cstdint>

namespace plat {

class Time {
  public:
    // Called once per frame (Time phase) with the measured or fixed frame time in seconds.
    void advance(double unscaledDt);
    // Back to the state before the first frame (keeps timeScale, targetFrameRate, maximumDeltaTime).
    void reset();

    // Scaled delta: float(min(unscaled, maximumDeltaTime)) * timeScale.
    float deltaTime() const { return deltaTime_; }
    // Unscaled, unclamped delta.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }

    float timeScale() const { return timeScale_; }
    void setTimeScale(float s);

    // Scaled time since start.
    float time() const { return static_cast<float>(time_); }
    double timeD() const { return time_; }
    // Unscaled time since start (sum of unscaled deltas).
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    double unscaledTimeD() const { return unscaledTime_; }
    // Real time since start; headless runs are virtual, so it is the unscaled sum as well.
    float realtimeSinceStartup() const { return static_cast<float>(unscaledTime_); }
    double realtimeSinceStartupD() const { return unscaledTime_; }

    // Frames advanced so far: 0 before the first frame, 1 during the first.
    int64_t frameCount() const { return frameCount_; }

    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Clamp of the scaled delta (unscaled deltas are never clamped).
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }

  private:
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    int targetFrameRate_ = 60;
    int64_t frameCount_ = 0;
};

} // namespace plat
