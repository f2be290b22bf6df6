/*
 * Answers screen questions from the renderer while one exists, then from the engine's configured
 * window size, and last from the design size.
 */
#include "platform/render/Screen.h"

#include "platform/core/DesignSize.h"
#include "platform/render/Renderer.h"

namespace plat {

Vec2i Screen::size() {
    if (Renderer* r = Renderer::current()) return r->screenSize();
    if (Engine* e = Engine::current()) return {e->config().windowWidth, e->config().windowHeight};
    return kDesignSize.pixels();
}

int32_t Screen::width() {
    return size().x;
}
int32_t Screen::height() {
    return size().y;
}

Orientation Screen::orientation() {
    Vec2i s = size();
    // Orientation follows the shape alone, and a square counts as landscape.
    return s.x >= s.y ? Orientation::LandscapeLeft : Orientation::Portrait;
}

float Screen::dpi() {
    if (Renderer* r = Renderer::current()) return r->video().dpi();
    return 96.0f;
}

} // namespace plat
