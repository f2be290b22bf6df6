/*
 * Turns each measured frame time into a scaled and an unscaled delta and adds both to running
 * totals.
 */
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace plat {

void Time::advance(double unscaledDt) {
    // Negative, NaN and infinite input counts as a zero-length frame; the negated comparison also
    // catches NaN.
    if (!(unscaledDt >= 0.0) || !std::isfinite(unscaledDt)) unscaledDt = 0.0;
    unscaledDeltaTime_ = static_cast<float>(unscaledDt);
    float clamped = std::min(unscaledDeltaTime_, maximumDeltaTime_);
    deltaTime_ = clamped * timeScale_;
    unscaledTime_ += static_cast<double>(unscaledDeltaTime_);
    time_ += static_cast<double>(deltaTime_);
    ++frameCount_;
}

void Time::reset() {
    time_ = 0.0;
    unscaledTime_ = 0.0;
    deltaTime_ = 0.0f;
    unscaledDeltaTime_ = 0.0f;
    frameCount_ = 0;
}

void Time::setTimeScale(float s) {
    timeScale_ = (s >= 0.0f && std::isfinite(s)) ? s : 0.0f;
}

} // namespace plat
