// The immediate GUI of the running engine: Dear ImGui over the window, or the recording backend
// headless. Its frame brackets the onGui hooks at the render phase and ends in the renderer's
// draw list, after the UI.
#pragma once

#include <memory>

#include "platform/core/Engine.h"
#include "platform/gui/Gui.h"

namespace plat {

class Renderer;

class GuiService : public Service {
  public:
    explicit GuiService(Engine& e);
    ~GuiService() override;

    IGuiBackend& backend() { return *gui_; }
    // Headless engines record the immediate GUI; null in windowed runs.
    RecordingGui* recording() { return recording_; }

  private:
    Engine& engine_;
    Renderer& renderer_;
    std::unique_ptr<IGuiBackend> gui_;
    RecordingGui* recording_ = nullptr;
};

} // namespace plat
