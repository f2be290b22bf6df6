// The devices of the running app: display, input, audio and the immediate GUI. The app fills it
// in before the first frame; tests get a headless one on first use.
#pragma once

#include <memory>

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/DrawList.h"
#include "platform/render/VideoBackend.h"

namespace plat {

class Platform : public Service {
  public:
    explicit Platform(Engine& engine);
    ~Platform() override;
    static Platform& get();

    IVideoBackend& video() { return *video_; }
    Input& input() { return input_; }
    IAudioBackend& audio() { return *audio_; }
    IGuiBackend& gui() { return *gui_; }
    // The draw list the render phase fills and executes each frame.
    DrawList& drawList() { return drawList_; }

    Vec2i screenSize() const { return video_->size(); }
    Orientation orientation() const { return video_->orientation(); }
    bool headless() const { return video_->headless(); }

    void setVideo(std::unique_ptr<IVideoBackend> v);
    void setAudio(std::unique_ptr<IAudioBackend> a) { audio_ = std::move(a); }
    void setGui(std::unique_ptr<IGuiBackend> g);

  private:
    std::unique_ptr<IVideoBackend> video_;
    std::unique_ptr<IAudioBackend> audio_;
    std::unique_ptr<IGuiBackend> gui_;
    Input input_;
    DrawList drawList_;
};

} // namespace plat
