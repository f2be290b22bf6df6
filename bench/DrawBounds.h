// Pixel bounds of a draw list's items.
#pragma once

#include <algorithm>

#include "platform/render/DrawList.h"

namespace nwbench {

struct DrawBounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
};

// Starts the box at the first vertex, not at zero, so an item far from the origin isn't stretched
// to reach it. Without vertices, the result keeps empty set and zero corners.
inline DrawBounds boundsOf(const plat::DrawList& list, const plat::DrawItem& it) {
    auto vs = list.vertices(it);
    if (vs.empty()) return {};
    DrawBounds b{vs[0].x, vs[0].y, vs[0].x, vs[0].y, false};
    for (const plat::Vertex& v : vs) {
        b.x0 = std::min(b.x0, v.x);
        b.x1 = std::max(b.x1, v.x);
        b.y0 = std::min(b.y0, v.y);
        b.y1 = std::max(b.y1, v.y);
    }
    return b;
}

} // namespace nwbench
