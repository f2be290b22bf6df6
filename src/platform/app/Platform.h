// One door to the devices of the running app: the renderer's display and draw list, the input
// state, the audio backend and the immediate GUI. Getting it makes those services exist.
#pragma once

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/gui/GuiService.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/render/VideoBackend.h"

namespace plat {

class Renderer;
class InputService;
class AudioService;

class Platform : public Service {
  public:
    explicit Platform(Engine& engine);
    static Platform& get();

    IVideoBackend& video();
    Input& input();
    IAudioBackend& audio();
    IGuiBackend& gui();
    // The frame's draw list, built at the render phase.
    DrawList& drawList();

    Vec2i screenSize();
    Orientation orientation();
    bool headless();

  private:
    Renderer& renderer_;
    InputService& input_;
    AudioService& audio_;
    GuiService& gui_;
};

} // namespace plat
