// Real frame times for the window backend: the measured delta of each frame, and how long to
// wait before the next one so that the frame rate stays at the target. Headless runs use a fixed
// delta instead and never wait.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace plat {

class FrameClock {
  public:
    // Seconds on a monotonic clock; replaceable for tests.
    using NowSource = std::function<double()>;

    FrameClock();
    explicit FrameClock(NowSource now) : now_(std::move(now)) {}

    // Called at the start of each frame: 1/targetFps for the first one, then the time since the
    // previous call. targetFps <= 0 counts as 60 for the first frame.
    double beginFrame(int targetFps);
    // Seconds left until the next frame is due at targetFps; 0 when late or uncapped (<= 0).
    double remaining(int targetFps) const;
    // Sleeps until the next frame is due, so that the next beginFrame measures at least
    // 1/targetFps: timer waits then take the same frames as with the fixed headless step.
    void waitUntilDue(int targetFps) const;
    int64_t frames() const { return frames_; }

  private:
    NowSource now_;
    double frameStart_ = 0.0;
    int64_t frames_ = 0;
};

} // namespace plat
