/*
 * Forwards each device request to one of four services, which the constructor fetches from the
 * engine and keeps by reference, so they must outlive this object. Backends, draw list and screen
 * size are asked for anew on each call instead of being cached here.
 */
#include "platform/app/Platform.h"

#include "platform/audio/AudioSource.h"
#include "platform/input/InputService.h"
#include "platform/render/Renderer.h"

namespace plat {

Platform::Platform(Engine& engine)
    : renderer_(engine.service<Renderer>()), input_(engine.service<InputService>()),
      audio_(engine.service<AudioService>()), gui_(engine.service<GuiService>()) {}

Platform& Platform::get() {
    return Engine::get().service<Platform>();
}

IVideoBackend& Platform::video() {
    return renderer_.video();
}
Input& Platform::input() {
    return input_.state();
}
IAudioBackend& Platform::audio() {
    return audio_.backend();
}
IGuiBackend& Platform::gui() {
    return gui_.backend();
}
DrawList& Platform::drawList() {
    return renderer_.drawList();
}
Vec2i Platform::screenSize() {
    return renderer_.screenSize();
}
Orientation Platform::orientation() {
    return renderer_.orientation();
}
bool Platform::headless() {
    return renderer_.video().headless();
}

} // namespace plat
