/*
 * Builds a view from its layout url and wires up the nodes inside it. create finds or loads the
 * package, onPackageReady instantiates the layout, an optional preload task runs, and onTaskDone
 * attaches the layout, binds nodes, reports to the caller, calls onCreate and runs the queued
 * calls. The loaded, loading and failed flags decide whether create may start and whether
 * callIfLoaded runs an action now or queues it. Asynchronous steps hold the view weakly, so a view
 * destroyed meanwhile is reported as false.
 */
#include "ui/ViewBase.h"

#include "core/ResLoader.h"
#include "core/mgrLanguage.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "platform/ui/Package.h"
#include "services/mgrAdv.h"
#include "ui/ScaleButton.h"

#ifdef NW_VIEW_PRELOAD_TASK
#include "core/TaskManager.h"
#endif

using namespace plat::ui;

// ---- binding -------------------------------------------------------------------------------

NodePtr NodeBinder::find(const std::string& nodeName) const {
    // A null root makes each lookup a miss, and a name looked up twice without success is listed
    // twice.
    NodePtr n = root_ ? root_->findDescendant(nodeName) : nullptr;
    if (!n) missing_.push_back(nodeName);
    return n;
}

NodeBinder& NodeBinder::scaleButton(const std::string& nodeName, ScaleButton*& field,
                                    std::function<void()> onClick) {
    // Reset first, so a failed rebinding does not leave a pointer from an earlier layout.
    field = nullptr;
    NodePtr n = find(nodeName);
    if (!n) return *this;
    // A node without an engine object leaves the field null, yet its click handler is still bound
    // below and its name is not listed as missing.
    if (plat::SceneObject* obj = n->engineObject()) {
        field = obj->addComponent<ScaleButton>();
        field->setGuiNode(n.get());
    }
    if (onClick) bindClick(n.get(), std::move(onClick));
    return *this;
}

void NodeBinder::bindClick(Node* n, std::function<void()> fn) {
    ExportViewTool::bindClickFunc(n, std::move(fn));
}

// Adds a listener without removing earlier ones, so binding twice runs both callbacks on one
// click.
void ExportViewTool::bindClickFunc(Node* node, std::function<void()> callback) {
    if (!node) return;
    auto lastClick = std::make_shared<float>(0.0f);
    node->onClick().add([node, lastClick, callback](EventContext& ctx) {
        if (node->clickInterval > 0) {
            plat::Engine* e = plat::Engine::current();
            float now = e ? e->time().time() : 0.0f;
            // lastClick holds the time from which clicks count again, not the time of the last
            // one. With an interval of 0.5, a click at 10.0 stores 10.5; one at 10.3 is dropped
            // and one at 10.5 passes.
            if (now < *lastClick) return;
            *lastClick = now + node->clickInterval;
        }
        // Three cases: the NO_CLICK_SOUND marker keeps the node silent, an empty name takes the
        // default sound, and another name is played as given.
        if (node->clickSound != NO_CLICK_SOUND) {
            const std::string& s = node->clickSound.empty() ? default_click_sound : node->clickSound;
            if (playSound) playSound(s);
        }
        if (callback) callback();
        // Keeps the same click from also reaching handlers on parent nodes.
        ctx.stopPropagation();
    });
}

void ExportViewTool::checkLanguage(Component* component) {
    if (!component) return;
    // A layout without this controller is left as it is.
    if (Controller* c = component->getController(mgrLanguage::CONTROLLER))
        c->selectedIndex(mgrLanguage::controllerIndex());
}

// ---- ViewBase ------------------------------------------------------------------------------

ViewBase::ViewBase() = default;
ViewBase::~ViewBase() = default;

// Subclasses override this. The empty result makes create report false before it changes any
// state.
std::string ViewBase::getSourceName() {
    plat::Log::error("ViewBase.getSourceName: not implemented");
    return {};
}

void ViewBase::getExportNodeNames() {
    plat::Log::error("ViewBase.getExportNodeNames: not implemented");
}

IView* ViewBase::bindObject(Component*) {
    getExportNodeNames();
    return this;
}

void ViewBase::runBinding(Component* root, const std::function<void(NodeBinder&)>& table) {
    // The binder lives on the stack for this call, so the table must not keep a reference to it.
    NodeBinder b(root);
    table(b);
    missingNodes = b.missing();
}

plat::Transform* ViewBase::resTransform() const {
    if (!resNode) return nullptr;
    plat::SceneObject* o = resNode->engineObject();
    return o ? &o->transform() : nullptr;
}

std::string ViewBase::packageOf(const std::string& url) {
    const std::string p = "ui://";
    if (url.rfind(p, 0) != 0) return {};
    size_t slash = url.find('/', p.size());
    return slash == std::string::npos ? url.substr(p.size()) : url.substr(p.size(), slash - p.size());
}

std::string ViewBase::itemOf(const std::string& url) {
    const std::string p = "ui://";
    size_t start = url.rfind(p, 0) == 0 ? p.size() : 0;
    size_t slash = url.find('/', start);
    return slash == std::string::npos ? std::string() : url.substr(slash + 1);
}

std::string ViewBase::packagePath(const std::string& pkg) {
    // The name is both the folder and the file stem: "Shop" gives "Assets/Game/fgui/Shop/Shop".
    return "Assets/Game/fgui/" + pkg + "/" + pkg;
}

void ViewBase::create(SuccessCallback callback) {
    // A second create during loading or after success is refused with false, so false does not
    // always mean that the view failed to load. After a failed preload a new attempt is let
    // through.
    if ((_isLoaded || _isLoading) && !_isFailed) {
        if (callback) callback(false);
        return;
    }
    const std::string url = getSourceName();
    if (url.empty()) {
        plat::Log::error("AsyncObject.create: can't find resourceName.");
        if (callback) callback(false);
        return;
    }
    _isLoading = true;
    _isFailed = false;
    const std::string pkg = packageOf(url);
    viewName = itemOf(url);
    // The package is already there, so this path goes on at once and the callback may run before
    // create returns.
    if (Package::getItemByURL(url)) {
        onPackageReady(url, std::move(callback));
        return;
    }
    plat::Log::info("异步加载资源:" + url);
    // Without a package name there is nothing to load; onPackageReady looks the url up again and
    // reports the result.
    if (pkg.empty()) {
        onPackageReady(url, std::move(callback));
        return;
    }
    std::weak_ptr<Node> weak = weak_from_this();
    // The load result is ignored on purpose of the lookup: onPackageReady checks for the item
    // itself.
    ResLoader::loadFuiPackageAsync(packagePath(pkg), [weak, url, callback](bool) {
        auto self = std::static_pointer_cast<ViewBase>(weak.lock());
        if (!self) {
            if (callback) callback(false);
            return;
        }
        self->onPackageReady(url, callback);
    });
}

void ViewBase::onPackageReady(const std::string& url, SuccessCallback callback) {
    PackageItem* item = Package::getItemByURL(url);
    // The view may have been disposed while its package was loading.
    if (isDisposed() || !item) {
        if (callback) callback(false);
        return;
    }
    // The cast yields null for an item that is not a component, since such an item cannot serve as
    // a layout.
    auto layout = std::dynamic_pointer_cast<Component>(Package::createObjectFromURL(url));
    if (!layout) {
        if (callback) callback(false);
        return;
    }
#ifdef NW_VIEW_PRELOAD_TASK
    // The view holds its preload task until it reports; the task only knows the view weakly.
    preloadTask_ = TaskManager::create();
    auto task = std::static_pointer_cast<TaskManager>(preloadTask_);
    // Subclasses add their resources here, before loadAll starts the task.
    onAddPreLoadRes(*task);
    std::weak_ptr<Node> weak = weak_from_this();
    task->setLoadingCallback(
        [weak, layout, callback](bool suc) {
            auto self = std::static_pointer_cast<ViewBase>(weak.lock());
            if (!self) {
                if (callback) callback(false);
                return;
            }
            // Moving the task into a local clears the member and keeps the task alive until its
            // own running callback has returned.
            auto keep = std::move(self->preloadTask_);
            self->onTaskDone(suc, layout, callback);
        },
        nullptr);
    task->loadAll();
#else
    onTaskDone(true, layout, std::move(callback));
#endif
}

void ViewBase::onAddPreLoadRes(TaskManager&) {}

void ViewBase::onTaskDone(bool suc, std::shared_ptr<Component> layout, SuccessCallback callback) {
    if (!suc) {
        // A failed preload ends this creation; a later create starts over.
        plat::Log::warn("ViewBase.create: preload failed " + getSourceName());
        _isLoading = false;
        _isFailed = true;
        // The layout has no parent yet, so disposing the view would not reach it; it has to be
        // disposed here.
        layout->dispose();
        if (callback) callback(false);
        return;
    }
    if (isDisposed()) {
        layout->dispose();
        if (callback) callback(false);
        return;
    }
    // Set before binding and the callback, so that callIfLoaded runs actions directly from there
    // on.
    _isLoaded = true;
    _isLoading = false;
    resNode = layout;
    setSize(layout->width(), layout->height());
    setPivot(layout->pivotX(), layout->pivotY(), layout->pivotAsAnchor());
    addChild(layout);
    // Needs the size set above. A pivot is a fraction of the size: (0.5, 0.5) on a 200 by 100 view
    // gives (100, 50).
    layout->setXY(layout->pivotX() * width(), layout->pivotY() * height());
    getExportNodeNames();
    ExportViewTool::checkLanguage(layout.get());
    if (callback) callback(true);
    // The callback above may have disposed the view; onCreate must not run on it then.
    if (isDisposed()) return;
    onCreate();
    // The list is moved out first, so a call that disposes the view, and thereby clears
    // delayCalls, does not destroy the list being walked.
    auto calls = std::move(delayCalls);
    delayCalls.clear();
    for (auto& c : calls)
        if (c) c();
}

void ViewBase::setTop() {
    if (Component* p = parent()) p->setChildIndex(this, p->numChildren() - 1);
}

void ViewBase::setBottom() {
    if (Component* p = parent()) p->setChildIndex(this, 0);
}

// Queued actions run in the order they were added, after onCreate. On a disposed view the action
// is dropped.
void ViewBase::callIfLoaded(std::function<void()> action) {
    if (isDisposed() || !action) return;
    if (_isLoaded)
        action();
    else
        delayCalls.push_back(std::move(action));
}

void ViewBase::checkAdvUi(const std::string& advName, Node* node) {
    if (!node) return;
    const bool active = mgrAdv::checkActive(advName, false);
    node->setVisible(active);
    // A display is counted just when the node is really shown.
    if (active) mgrAdv::statisVideoShow(advName);
}

Controller* ViewBase::GetResController(const std::string& name) const {
    return resNode ? resNode->getController(name) : nullptr;
}
Controller* ViewBase::GetResControllerAt(int index) const {
    return resNode ? resNode->getControllerAt(index) : nullptr;
}
Transition* ViewBase::GetResTransition(const std::string& name) const {
    return resNode ? resNode->getTransition(name) : nullptr;
}

void ViewBase::onResourceLoadedFail() {
    plat::Log::warn("资源加载失败:" + getSourceName());
}

void ViewBase::dispose() {
    // Cleared first, so that actions arriving during the teardown are not run against a layout
    // that is going away. Queued calls are dropped without running, and the final check keeps a
    // repeated dispose from reaching the base class twice.
    _isLoaded = false;
    if (resNode) resNode->dispose();
    resNode.reset();
    delayCalls.clear();
    if (!isDisposed()) Component::dispose();
}
