// The running engine's screen: size, orientation and dpi of the video backend's surface.
#pragma once

#include "platform/render/RenderTypes.h"

namespace plat {

struct Screen {
    static int32_t width();
    static int32_t height();
    static Vec2i size();
    static Orientation orientation();
    static float dpi();
};

} // namespace plat
