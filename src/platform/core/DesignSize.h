// The design surface: the interface is laid out for it, and windows and surfaces open at it
// unless told otherwise.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace plat {

struct DesignSize {
    int32_t width;
    int32_t height;

    constexpr Vec2i pixels() const { return {width, height}; }
    constexpr Vec2 units() const { return {static_cast<float>(width), static_cast<float>(height)}; }
};

inline constexpr DesignSize kDesignSize{1024, 576};

} // namespace plat
