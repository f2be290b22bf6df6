// Easing curves shared by the tweens and the UI toolkit.
#pragma once

#include <string_view>

namespace plat::tw {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Penner curves: eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1, back (overshoot 1.70158)
// and elastic leave [0, 1] in between.
float ease(Ease e, float t);

const char* easeName(Ease e);

// Reads an ease as the engine names it ("OutQuad") or as UI packages write it ("QuadOut");
// an unknown name gives the fallback.
Ease easeFromName(std::string_view name, Ease fallback = kDefaultEase);

} // namespace plat::tw
