/*
 * Checks the easing functions against a table of reference values, then checks that the two tween
 * systems built on them produce the same motion. The one table drives the curve test, the exact
 * end test and the comparison of engine and UI tweens, so a curve added to it is covered by all
 * three. The name parser is tested separately, with the direction word before or after the curve
 * name.
 */
#include <gtest/gtest.h>

#include "platform/tween/Ease.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Tween.h"

using plat::tw::Ease;

namespace {

struct EaseSamples {
    Ease ease;
    double at[5]; // t = 0, 0.25, 0.5, 0.75, 1
};

// Robert Penner's curves (b = 0, c = 1, d = 1; back s = 1.70158; elastic period 0.3, 0.45 in-out).
const EaseSamples kSamples[] = {
    {Ease::Linear, {0, 0.25, 0.5, 0.75, 1}},
    {Ease::InQuad, {0, 0.0625, 0.25, 0.5625, 1}},
    {Ease::OutQuad, {0, 0.4375, 0.75, 0.9375, 1}},
    {Ease::InOutQuad, {0, 0.125, 0.5, 0.875, 1}},
    {Ease::InCubic, {0, 0.015625, 0.125, 0.421875, 1}},
    {Ease::OutCubic, {0, 0.578125, 0.875, 0.984375, 1}},
    {Ease::InOutCubic, {0, 0.0625, 0.5, 0.9375, 1}},
    {Ease::InSine, {0, 0.0761204675, 0.292893219, 0.617316568, 1}},
    {Ease::OutSine, {0, 0.382683432, 0.707106781, 0.923879533, 1}},
    {Ease::InOutSine, {0, 0.146446609, 0.5, 0.853553391, 1}},
    {Ease::InBack, {0, -0.0641365625, -0.0876975, 0.182590312, 1}},
    {Ease::OutBack, {0, 0.817409688, 1.0876975, 1.06413656, 1}},
    {Ease::InOutBack, {0, -0.0996818437, 0.5, 1.09968184, 1}},
    {Ease::InElastic, {0, -0.00552427173, -0.015625, 0.0883883476, 1}},
    {Ease::OutElastic, {0, 0.911611652, 1.015625, 1.00552427, 1}},
    {Ease::InOutElastic, {0, 0.0119694444, 0.5, 0.988030556, 1}},
    {Ease::InBounce, {0, 0.02734375, 0.234375, 0.52734375, 1}},
    {Ease::OutBounce, {0, 0.47265625, 0.765625, 0.97265625, 1}},
    {Ease::InOutBounce, {0, 0.1171875, 0.5, 0.8828125, 1}},
};

} // namespace

TEST(Ease, MatchesPennerCurves) {
    // These five times are exact in binary, so the tolerance below covers only the curve's own
    // arithmetic. For OutQuad at 0.25 the result is 1 - 0.75 * 0.75 = 0.4375.
    const float ts[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (const EaseSamples& s : kSamples) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(plat::tw::ease(s.ease, ts[i]), s.at[i], 1e-6)
                << plat::tw::easeName(s.ease) << " at t = " << ts[i];
        }
    }
}

// Compares without tolerance, as a rounding error at t = 1 could leave a finished value slightly
// off its target.
TEST(Ease, EndsAreExact) {
    for (const EaseSamples& s : kSamples) {
        EXPECT_EQ(plat::tw::ease(s.ease, 0.0f), 0.0f) << plat::tw::easeName(s.ease);
        EXPECT_EQ(plat::tw::ease(s.ease, 1.0f), 1.0f) << plat::tw::easeName(s.ease);
    }
}

TEST(Ease, EngineAndUiTweensAgreeOnEveryCurve) {
    // The same ease on a 0 -> 10 tween over 1 s, sampled at the same times by both tween systems.
    for (const EaseSamples& s : kSamples) {
        plat::tw::TweenManager mgr;
        float engineValue = 0;
        auto engine =
            mgr.to<float>([&] { return engineValue; }, [&](const float& v) { engineValue = v; }, 10, 1);
        engine->setEase(s.ease);
        auto ui = plat::ui::UiTween::to(0.0f, 10.0f, 1);
        ui->setEase(s.ease);
        // The steps reach 0.1, 0.3, 0.45 and 0.75 s. They stop short of the 1 s duration, so
        // neither tween completes while it is being compared.
        for (float dt : {0.1f, 0.2f, 0.15f, 0.3f}) {
            // The same delta goes to both engine clocks, so the time scale plays no part in the
            // comparison.
            mgr.update(dt, dt);
            ui->step(dt);
            EXPECT_FLOAT_EQ(ui->value(), engineValue)
                << plat::tw::easeName(s.ease) << " at " << ui->elapsed();
        }
    }
    // The ticker is static state that outlives this test, so it is reset for the tests that run
    // later.
    plat::ui::Ticker::reset();
}

TEST(Ease, ReadsEngineAndPackageNames) {
    struct Case {
        const char* name;
        Ease want;
    };
    // A name without a direction, such as Quad, reads as the Out form.
    const Case cases[] = {
        {"OutQuad", Ease::OutQuad},     {"QuadOut", Ease::OutQuad},
        {"BackInOut", Ease::InOutBack}, {"InOutBack", Ease::InOutBack},
        {"ElasticIn", Ease::InElastic}, {"Linear", Ease::Linear},
        {"BounceOut", Ease::OutBounce}, {"", Ease::OutQuad},
        {"Quad", Ease::OutQuad},        {"SineInOut", Ease::InOutSine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::tw::easeFromName(c.name), c.want) << '"' << c.name << '"';
    // An unknown name yields the fallback given by the caller.
    EXPECT_EQ(plat::tw::easeFromName("nope", Ease::Linear), Ease::Linear);
}
