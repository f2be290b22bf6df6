/*
 * Notes when each frame starts and measures the wait for the next one from that reading, so the
 * work done within a frame shortens its wait.
 */
#include "platform/time/FrameClock.h"

#include <chrono>
#include <thread>

namespace plat {

FrameClock::FrameClock()
    : now_([] {
          using namespace std::chrono;
          return duration<double>(steady_clock::now().time_since_epoch()).count();
      }) {}

double FrameClock::beginFrame(int targetFps) {
    const double now = now_();
    double dt;
    // The first call has no earlier reading; later on, a source that stands still or goes back
    // gives 0.
    if (frames_ == 0)
        dt = 1.0 / (targetFps > 0 ? targetFps : 60);
    else
        dt = now > frameStart_ ? now - frameStart_ : 0.0;
    frameStart_ = now;
    ++frames_;
    return dt;
}

double FrameClock::remaining(int targetFps) const {
    if (targetFps <= 0 || frames_ == 0) return 0.0;
    const double left = frameStart_ + 1.0 / targetFps - now_();
    return left > 0.0 ? left : 0.0;
}

void FrameClock::waitUntilDue(int targetFps) const {
    // Sleep while more than a scheduler slice is left, then spin out the rest.
    for (double left = remaining(targetFps); left > 0.0; left = remaining(targetFps)) {
        // Stops 1 ms short, as a sleep may overrun: with 10 ms left it asks for 9.
        if (left > 0.002)
            std::this_thread::sleep_for(std::chrono::duration<double>(left - 0.001));
        else
            std::this_thread::yield();
    }
}

} // namespace plat
