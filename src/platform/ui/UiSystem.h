// The toolkit as an engine service: the root, touch dispatch at the UiInput phase, the per-frame update at
// the UiUpdate phase (unscaled time) and the draw list at the Render phase.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Root.h"

namespace plat::ui {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Appends the UI geometry to the engine's draw list as one UI pass.
void submitToEngine(const DrawList& ui, plat::DrawList& out);

class UiSystem : public Service {
  public:
    explicit UiSystem(Engine& e);
    ~UiSystem() override;

    static UiSystem* current(); // the running engine's, if it made one

    Root& root() { return *root_; }
    const std::shared_ptr<Root>& rootPtr() const { return root_; }
    // Window size in pixels; the root keeps the design size, matching width or height.
    void setScreenSize(float w, float h);

    // Touches for the next UiInput phase (window pixels, y down; the mouse is touch 0). Without a touch
    // source, the UiInput phase reads the platform input's touch events of the frame.
    void queueTouch(int id, TouchPhase phase, Vec2 pos);
    // Where the UiInput phase reads touches from when the input service provides them.
    using TouchSource = std::function<void(UiSystem&)>;
    void setTouchSource(TouchSource s) { source_ = std::move(s); }

    // The draw list of the last Render phase, and a consumer called right after it is built (by default
    // it goes into the platform's draw list as the UI pass, after the cameras).
    const DrawList& drawList() const { return list_; }
    using Presenter = std::function<void(const DrawList&)>;
    void setPresenter(Presenter p) { presenter_ = std::move(p); }

    // The phase entries (also callable directly).
    void inputPhase();
    void updatePhase(float unscaledDt);
    void renderPhase();

  private:
    struct QueuedTouch {
        int id;
        TouchPhase phase;
        Vec2 pos;
    };
    Engine& engine_;
    std::shared_ptr<Root> root_;
    std::vector<QueuedTouch> queue_;
    TouchSource source_;
    DrawList list_;
    Presenter presenter_;
};

} // namespace plat::ui
