/*
 * Maps linear progress to eased progress and converts between curves and their names. ease()
 * settles both ends itself and passes the rest to eased(), which works in double and hands the
 * longer elastic and bounce formulas to helpers. easeFromName() builds on easeName(), so both
 * spellings it accepts come from one table of names.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <string>

namespace plat::tw {

namespace {

constexpr double kPi = 3.14159265358979323846;

double outBounce(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// The phase shift s is a quarter period, so at t = 1 the sine is -1 and the result is 1. At t = 0
// the formula gives about -0.0005 rather than 0, which is why ease() handles the ends itself.
double inElastic(double t) {
    const double p = 0.3, s = p / 4;
    t -= 1;
    return -(std::pow(2.0, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
}

double outElastic(double t) {
    const double p = 0.3, s = p / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
}

double inOutElastic(double t) {
    const double p = 0.3 * 1.5, s = p / 4;
    // Progress now runs from -1 to 1, and both halves give 0.5 where they meet at 0.
    t = t * 2 - 1;
    if (t < 0) return -0.5 * std::pow(2.0, 10 * t) * std::sin((t - s) * (2 * kPi) / p);
    return std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * kPi) / p) * 0.5 + 1;
}

double eased(Ease e, double t) {
    const double s = 1.70158;
    switch (e) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return -t * (t - 2);
    case Ease::InOutQuad:
        return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        double u = t - 1;
        return u * u * u + 1;
    }
    case Ease::InOutCubic: {
        if (t < 0.5) return 4 * t * t * t;
        double u = 2 * t - 2;
        return 0.5 * u * u * u + 1;
    }
    case Ease::InSine:
        return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return -0.5 * (std::cos(kPi * t) - 1);
    case Ease::InBack:
        return t * t * ((s + 1) * t - s);
    case Ease::OutBack: {
        double u = t - 1;
        return u * u * ((s + 1) * u + s) + 1;
    }
    case Ease::InOutBack: {
        // Each half has its own larger overshoot; the halves still meet at 0.5 when u is 1.
        double s2 = s * 1.525;
        double u = t * 2;
        if (u < 1) return 0.5 * (u * u * ((s2 + 1) * u - s2));
        u -= 2;
        return 0.5 * (u * u * ((s2 + 1) * u + s2) + 2);
    }
    case Ease::InElastic:
        return inElastic(t);
    case Ease::OutElastic:
        return outElastic(t);
    case Ease::InOutElastic:
        return inOutElastic(t);
    case Ease::InBounce:
        return 1 - outBounce(1 - t);
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::InOutBounce:
        // Each half is a full bounce at half height. For t = 0.25, outBounce(0.5) is 0.765625, so
        // the result is (1 - 0.765625) * 0.5, about 0.117.
        return t < 0.5 ? (1 - outBounce(1 - 2 * t)) * 0.5 : outBounce(2 * t - 1) * 0.5 + 0.5;
    }
    return t;
}

} // namespace

float ease(Ease e, float t) {
    // The ends are exact for every curve, so a finished tween lands on its end value.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return static_cast<float>(eased(e, static_cast<double>(t)));
}

const char* easeName(Ease e) {
    switch (e) {
    case Ease::Linear:
        return "Linear";
    case Ease::InQuad:
        return "InQuad";
    case Ease::OutQuad:
        return "OutQuad";
    case Ease::InOutQuad:
        return "InOutQuad";
    case Ease::InCubic:
        return "InCubic";
    case Ease::OutCubic:
        return "OutCubic";
    case Ease::InOutCubic:
        return "InOutCubic";
    case Ease::InSine:
        return "InSine";
    case Ease::OutSine:
        return "OutSine";
    case Ease::InOutSine:
        return "InOutSine";
    case Ease::InBack:
        return "InBack";
    case Ease::OutBack:
        return "OutBack";
    case Ease::InOutBack:
        return "InOutBack";
    case Ease::InElastic:
        return "InElastic";
    case Ease::OutElastic:
        return "OutElastic";
    case Ease::InOutElastic:
        return "InOutElastic";
    case Ease::InBounce:
        return "InBounce";
    case Ease::OutBounce:
        return "OutBounce";
    case Ease::InOutBounce:
        return "InOutBounce";
    }
    // Reached only for a value that is not one of the enumerators.
    return "?";
}

// Matching is exact and case-sensitive. The loop relies on the enumerators being contiguous with
// InOutBounce last, so a curve added after it would not be found.
Ease easeFromName(std::string_view name, Ease fallback) {
    // Packages put the curve first and the direction last: "QuadOut", "BackInOut".
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const Ease e = static_cast<Ease>(i);
        const std::string engine = easeName(e);
        if (name == engine) return e;
        std::string package = engine;
        // "InOut" must be tried before "In", or "InOutQuad" would turn into "OutQuadIn". "Linear"
        // has no direction prefix and keeps one spelling.
        for (const char* dir : {"InOut", "In", "Out"}) {
            const std::string d = dir;
            if (engine.compare(0, d.size(), d) == 0) {
                package = engine.substr(d.size()) + d;
                break;
            }
        }
        if (name == package) return e;
    }
    return fallback;
}

} // namespace plat::tw
