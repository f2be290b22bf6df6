/*
 * Keeps one stack of screens for each layer and derives visibility and focus from the order in it,
 * the last entry being the top. A screen is prepared and created through the templates in the
 * header, enters its stack in addPanel and leaves it through closePanel, which hands focus to the
 * screen beneath. Scene switches run beside this: startLoading leaves the old scene and parks the
 * new one in nextScene, and onTaskComplete makes it current or ends the failed switch. All state
 * is static, so initScene must have built the layers before a screen is added, and reset clears
 * everything for a fresh start.
 */
#include "ui/Director.h"

#include <algorithm>

#include "platform/ui/Root.h"
#include "ui/PanelWait.h"

using namespace plat::ui;

void Director::init() {
    initScene();
    plat::Log::info("Director.onLoad");
}

void Director::initScene() {
    // Makes repeated calls harmless: the layers are built once, and again only after reset has
    // emptied the list. A layer's position in layers2D is its PANEL_LAYER number, so the loop
    // order must stay.
    if (!layers2D.empty()) return;
    Root* root = Root::inst();
    for (int i = 0; i < PANEL_LAYER::COUNT; ++i) {
        auto layer = std::make_shared<Component>();
        layer->setName("Layer" + std::to_string(i));
        if (root) {
            layer->setSize(root->width(), root->height());
            root->addChild(layer);
            // Layers cover the whole root, also after the window turns or resizes.
            root->onResized(layer, [weak = std::weak_ptr<Component>(layer)](Root& r) {
                if (auto l = weak.lock()) l->setSize(r.width(), r.height());
            });
        }
        layers2D.push_back(layer);
        view_stack[i].clear();
    }
}

Component* Director::getLayer(int layer) {
    // Before initScene the list is empty, so every index gives null.
    if (layer < 0 || layer >= static_cast<int>(layers2D.size())) return nullptr;
    return layers2D[layer].get();
}

// preparePanel calls this after the context and the openedPanel entry are set but before the
// panel's create.
void Director::announceOpen(PanelBase& panel) {
    const std::string url = panel.getSourceName();
    KVEventDispatcher::DispatchEventImm("MSG_OPEN_PANEL", url);
    panel.setName(url);
}

void Director::openInstance(const PanelPtr& panel, SuccessCallback callback) {
    std::string url = panel->getSourceName();
    // The callback also runs after a failed creation, with false. The address is captured as a
    // copy, so the log line does not need the panel.
    panel->create([callback, url](bool r) {
        if (callback) callback(r);
        plat::Log::info("打开:{} {}", url, r ? "True" : "False");
    });
}

Director::PanelPtr Director::findPanelByName(const std::string& panelName) {
    for (auto& st : view_stack)
        for (auto& p : st) {
            std::string url = p->getSourceName();
            size_t s = url.rfind('/');
            if ((s == std::string::npos ? url : url.substr(s + 1)) == panelName) return p;
        }
    return nullptr;
}

void Director::pushStack(const PanelPtr& panel, int layer) {
    view_stack[layer].push_back(panel);
}

PanelBase* Director::peekStack(int layer, int fromIdx) {
    auto& st = view_stack[layer];
    if (st.empty()) return nullptr;
    if (fromIdx < 0) return st.back().get();
    // An index beyond the end is clamped: with three screens, 7 starts at 2 and walks down to the
    // first non-null entry.
    for (int i = std::min<int>(fromIdx, static_cast<int>(st.size()) - 1); i >= 0; --i)
        if (st[i]) return st[i].get();
    return nullptr;
}

void Director::addPanel(PanelBase* panel) {
    initScene();
    const int layer = panel->panelLayer;
    // Read before the push, since afterwards the top would be the new panel itself. The previous
    // top then loses focus before the new one gains it.
    PanelBase* prev = peekStack(layer);
    auto ptr = std::static_pointer_cast<PanelBase>(panel->shared_from_this());
    pushStack(ptr, layer);
    getLayer(layer)->addChild(ptr);
    if (prev) {
        updatePanelVisibleByLayer(layer);
        prev->onFocus(false);
    }
    panel->onFocus(true);
}

void Director::updatePanelVisibleByLayer(int layer) {
    bool covered = false;
    // Walks a copy from the top down, so a stack change during setVisible cannot break the
    // iterators. The first FULL screen hides those below it except SPECIAL ones: from bottom to
    // top, FULL, SPECIAL, FULL leaves the last two visible.
    auto st = view_stack[layer];
    for (auto it = st.rbegin(); it != st.rend(); ++it) {
        PanelBase* p = it->get();
        if (covered && p->panelStyle != PANEL_STYLE::SPECIAL) {
            p->setVisible(false);
            continue;
        }
        p->setVisible(true);
        if (!covered && p->panelStyle == PANEL_STYLE::FULL) covered = true;
    }
}

void Director::closePanel(PanelBase* panel) {
    if (!panel || panel->isDisposed()) return;
    // Holds the panel alive until the end, because the stack may own the last reference. A second
    // close of a disposed panel returns above.
    auto keep = panel->shared_from_this();
    if (panel->isFocus) panel->onFocus(false);
    const int layer = panel->panelLayer;
    int p = removeAndDispose(panel);
    // Position 0 has nothing beneath it. When the top of three closes, p is 2 and entry 1 becomes
    // the top and gets focus; when the middle one closes, entry 0 is not the top, so focus stays
    // where it is.
    if (p > 0 && p - 1 < static_cast<int>(view_stack[layer].size())) {
        PanelBase* below = view_stack[layer][p - 1].get();
        updatePanelVisibleByLayer(layer);
        if (below == peekStack(layer)) below->onFocus(true);
    }
}

int Director::removeAndDispose(PanelBase* panel) {
    if (!panel) return -1;
    auto keep = panel->shared_from_this();
    auto& st = view_stack[panel->panelLayer];
    int pos = -1;
    for (size_t i = 0; i < st.size(); ++i)
        if (st[i].get() == panel) {
            pos = static_cast<int>(i);
            break;
        }
    // The panel leaves the stack before dispose runs. One that was never stacked is logged and
    // still disposed, and the caller gets -1.
    if (pos >= 0)
        st.erase(st.begin() + pos);
    else
        plat::Log::error("can't remove panel:{} in layer:{}", panel->getSourceName(), panel->panelLayer);
    auto it = openedPanel.find(typeid(*panel));
    if (it != openedPanel.end()) openedPanel.erase(it);
    panel->dispose();
    return pos;
}

void Director::closeTop(int layer) {
    for (int l = PANEL_LAYER::COUNT - 1; l >= 0; --l) {
        if (layer != -1 && l != layer) continue;
        // A copy, because close can change the real stack during the loop. Only the first visible
        // screen found is closed, from the highest layer down; -1 means all layers.
        auto st = view_stack[l];
        for (auto it = st.rbegin(); it != st.rend(); ++it)
            if ((*it)->visible()) {
                std::string url = (*it)->getSourceName();
                (*it)->close(false);
                plat::Log::info("close top:" + url);
                return;
            }
    }
}

void Director::closeLayer(int layer) {
    for (int l = PANEL_LAYER::COUNT - 1; l >= 0; --l) {
        if (layer != -1 && l != layer) continue;
        // The copy may still hold screens that an earlier close in this loop disposed, hence the
        // isDisposed check.
        auto st = view_stack[l];
        for (auto it = st.rbegin(); it != st.rend(); ++it)
            if (!(*it)->isDisposed() && (*it)->visible()) (*it)->close(false);
    }
}

void Director::disposeAllPanel() {
    for (auto& st : view_stack) {
        // Disposes directly, without the focus and visibility steps of closePanel; the copy keeps
        // the loop valid if dispose touches the stack.
        auto copy = st;
        for (auto& p : copy)
            p->dispose();
        st.clear();
    }
    openedPanel.clear();
}

void Director::setPanelToTop(PanelBase* panel) {
    auto& st = view_stack[panel->panelLayer];
    auto it = std::find_if(st.begin(), st.end(), [&](auto& p) { return p.get() == panel; });
    if (it == st.end()) return;
    if (PanelBase* top = peekStack(panel->panelLayer)) top->onFocus(false);
    // Keeps a reference while the entry is out of the stack, which could otherwise destroy the
    // panel between erase and push.
    PanelPtr keep = *it;
    st.erase(it);
    st.push_back(keep);
    panel->onFocus(true);
    updatePanelVisibleByLayer(panel->panelLayer);
}

void Director::setPanelToBottom(PanelBase* panel) {
    auto& st = view_stack[panel->panelLayer];
    auto it = std::find_if(st.begin(), st.end(), [&](auto& p) { return p.get() == panel; });
    if (it == st.end()) return;
    if (panel->isFocus) panel->onFocus(false);
    PanelPtr keep = *it;
    st.erase(it);
    st.insert(st.begin(), keep);
    PanelBase* top = peekStack(panel->panelLayer);
    // The focus check spares a top that already has focus a second onFocus(true), as when a screen
    // from the middle is sent down.
    if (top && !top->isFocus) top->onFocus(true);
    updatePanelVisibleByLayer(panel->panelLayer);
}

void Director::showWait(const std::string& router) {
    // Reasons form a set, not a counter: showing the same one twice needs a single hideWait. With
    // "a" and "b" shown, hiding "a" keeps the overlay and hiding "b" closes it.
    if (waitRouters.count(router)) return;
    waitRouters.insert(router);
    openPanelWithSingleton<PanelWait>(std::any(), nullptr);
}

void Director::hideWait(const std::string& router) {
    if (!waitRouters.erase(router)) return;
    if (!waitRouters.empty()) return;
    if (auto w = findPanel<PanelWait>(-1)) w->close(false);
}

void Director::exitRunningScene() {
    if (!runningScene) return;
    // Detached before onExit, so a nested call finds no running scene and the exit steps run once.
    auto s = std::move(runningScene);
    runningScene.reset();
    s->onExit();
    s->dispose();
}

void Director::endFailedSwitch() {
    // The busy flag is cleared before the screen closes, so runScene is accepted again from then
    // on. The screen is held weakly and may be gone, or absent when the switch had none.
    _isSceneOpening = false;
    PanelPtr screen = transitionPanel.lock();
    transitionPanel.reset();
    if (!screen || screen->isDisposed()) return;
    plat::Log::info("mgrScene close loading:" + screen->getSourceName());
    screen->close(false);
}

void Director::onTaskProgress(float progress) {
    // openPanelWithLoading sends the same message, so a loading screen can follow both kinds of
    // load.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_PROGRESS, progress);
}

void Director::onTaskComplete(bool suc) {
    plat::Log::info(std::string("mgrScene 加载完成.") + (suc ? "True" : "False"));
    if (!suc) {
        plat::Log::error("mgrSceen.onResComplete error.");
        // startLoading has already left the old scene, so after a failure no scene is running.
        nextScene.reset();
        nextSceneparams.reset();
        endFailedSwitch();
        return;
    }
    // The transition screen closes itself on the end event.
    transitionPanel.reset();
    runningScene = std::move(nextScene);
    nextScene.reset();
    std::any param = std::move(nextSceneparams);
    nextSceneparams.reset();
    _isSceneOpening = false;
    if (runningScene) runningScene->onEnter(std::move(param));
    // Announced after onEnter, so the transition screen stays up while the scene sets itself up.
    announceLoadEnd(_sceneOpenId);
}

void Director::announceLoadEnd(int loadId) {
    constexpr size_t kKeptLoads = 8;
    // Remembered before the event goes out, so a listener can already take the id. The ninth
    // untaken load pushes out the oldest.
    endedLoads.push_back(loadId);
    if (endedLoads.size() > kKeptLoads) endedLoads.pop_front();
    KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_END, loadId);
}

bool Director::takeEndedLoad(int loadId) {
    auto it = std::find(endedLoads.begin(), endedLoads.end(), loadId);
    if (it == endedLoads.end()) return false;
    endedLoads.erase(it);
    return true;
}

void Director::debugPanels() {
    plat::Log::info("------ debug panels start ------");
    for (int l = 0; l < PANEL_LAYER::COUNT; ++l)
        for (auto& p : view_stack[l])
            plat::Log::info("layer:[{}]  name:[{}] visible:[{}]", l, p->getSourceName(),
                            p->visible() ? "True" : "False");
    plat::Log::info("------ debug panels end ------");
}

void Director::reset() {
    // Scene ids start again from 1 after a reset, so a remembered old id would pass for a new
    // load.
    endedLoads.clear();
    for (auto& st : view_stack)
        st.clear();
    for (auto& l : layers2D)
        l->dispose();
    layers2D.clear();
    openedPanel.clear();
    waitRouters.clear();
    runningScene.reset();
    nextScene.reset();
    nextSceneparams.reset();
    transitionPanel.reset();
    _isSceneOpening = false;
    _sceneOpenId = 0;
}
