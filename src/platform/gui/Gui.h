// Immediate-mode GUI: components call Gui::space and Gui::label from their onGui hook; the
// items are laid out top-down from the top-left corner and drawn after the UI.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/DrawList.h"

struct SDL_Window;

namespace plat {

class IGuiBackend {
  public:
    virtual ~IGuiBackend() = default;
    // Render phase, before the onGui hooks.
    virtual void beginFrame(Vec2i screen, float dt) = 0;
    virtual void space(float px) = 0;
    virtual void label(std::string_view text) = 0;
    // Render phase, after the hooks: adds the GUI's pass to the draw list.
    virtual void endFrame(DrawList& out) = 0;
};

// The facade the components use; it forwards to the backend of the running engine.
class Gui {
  public:
    static void space(float px);
    static void label(std::string_view text);
    static void setBackend(IGuiBackend* b) { backend_ = b; }
    static IGuiBackend* backend() { return backend_; }

  private:
    static inline IGuiBackend* backend_ = nullptr;
};

// Headless: keeps what each frame asked for, with the layout position of every item.
class RecordingGui : public IGuiBackend {
  public:
    struct Item {
        enum class Kind : uint8_t { Space, Label } kind = Kind::Label;
        std::string text;
        float y = 0;  // top of the item, GUI pixels from the top
        float px = 0; // the space's height
    };
    explicit RecordingGui(float lineHeight = 20.0f) : lineHeight_(lineHeight) {}
    void beginFrame(Vec2i screen, float dt) override;
    void space(float px) override;
    void label(std::string_view text) override;
    void endFrame(DrawList& out) override;

    // Items of the last finished frame (or of the frame being built, before endFrame).
    const std::vector<Item>& items() const { return done_ ? last_ : current_; }
    std::vector<std::string> labels() const;
    int64_t frames() const { return frames_; }

  private:
    float lineHeight_;
    float y_ = 0;
    bool done_ = true;
    std::vector<Item> current_, last_;
    int64_t frames_ = 0;
};

// Windowed: Dear ImGui with its SDL2 platform backend; its draw data goes into our draw list
// as one UI pass. The GUI window is borderless and takes no input.
class ImGuiBackend : public IGuiBackend {
  public:
    static std::unique_ptr<ImGuiBackend> create(SDL_Window* window);
    ~ImGuiBackend() override;
    void beginFrame(Vec2i screen, float dt) override;
    void space(float px) override;
    void label(std::string_view text) override;
    void endFrame(DrawList& out) override;

    // Passes an SDL event (as const SDL_Event*) to ImGui's platform backend.
    void processEvent(const void* sdlEvent);

  private:
    ImGuiBackend() = default;
    void* context_ = nullptr; // ImGuiContext*
    TexturePtr fontTexture_;
    bool inFrame_ = false;
};

} // namespace plat
