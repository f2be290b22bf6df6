#include "platform/time/FrameClock.h"

#include <chrono>

namespace plat {

FrameClock::FrameClock()
    : now_([] {
          using namespace std::chrono;
          return duration<double>(steady_clock::now().time_since_epoch()).count();
      }) {}

double FrameClock::beginFrame(int targetFps) {
    const double now = now_();
    double dt;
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

} // namespace plat
