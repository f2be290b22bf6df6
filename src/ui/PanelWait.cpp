/*
 * Fades a wait overlay in, and out again once two things have happened: the load named by the
 * context has ended and the 0.3 seconds of fade-in are over. Both paths call tryClose, and the
 * later one starts the closing, so even a very short load shows the whole fade.
 */
#include "ui/PanelWait.h"

#include "core/KVEventDispatcher.h"
#include "platform/ui/Tween.h"
#include "ui/Director.h"

using namespace plat::ui;

PanelWait::PanelWait() {
    bShowMask = false;
    bOpenAndCloseAnim = false;
    panelLayer = 5;
    panelStyle = PANEL_STYLE::DIALOG;
}

void PanelWait::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("CC_graphLoading", graphLoading);
        b.node("CC_imageLoading", imageLoading);
    });
}

void PanelWait::onLoaded() {
    KVEventDispatcher::RegisterEvent(BASE_MSG::RES_LOAD_END, this, [this](const std::any& d) {
        // An overlay opened without a context belongs to no load and stays until something else
        // closes it.
        if (!context.has_value()) return;
        const int* id = std::any_cast<int>(&d);
        const int* mine = std::any_cast<int>(&context);
        if (!id || !mine || *id != *mine) return;
        Director::takeEndedLoad(*id);
        bSceneLoadEnded = true;
        tryClose();
    });
    // A load with nothing to do can end before this layout loaded.
    if (const int* mine = std::any_cast<int>(&context); mine && Director::takeEndedLoad(*mine))
        bSceneLoadEnded = true;
    for (Node* n : {static_cast<Node*>(graphLoading.get()), static_cast<Node*>(imageLoading.get())}) {
        if (!n) continue;
        n->setAlpha(0);
        UiTween::fade(n, 1, 0.3f);
    }
    // This also serves a load that had already ended above, as its flag is set by the time the
    // timer calls tryClose.
    Timers::callLater(this, 0.3f, [this] {
        bAnimPlayEnd = true;
        tryClose();
    });
}

void PanelWait::CustomDely(std::function<void()> continuation) {
    Timers::callLater(this, 0.3f, std::move(continuation));
}

void PanelWait::tryClose() {
    if (!bSceneLoadEnded || !bAnimPlayEnd || closing_) return;
    closing_ = true;
    for (Node* n : {static_cast<Node*>(graphLoading.get()), static_cast<Node*>(imageLoading.get())})
        if (n) UiTween::fade(n, 0, 0.3f);
    Timers::callLater(this, 0.3f, [this] { close(false); });
}
