// Views: a toolkit component that owns one layout instance ("ui://pkg/Item"), loads a missing
// package, runs preload work, binds "cc_"/"CC_" nodes and sets the "i18n" controller.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IEventListener.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Node.h"
#include "platform/ui/Widgets.h"
#include "ui/SceneRunner.h"

class TaskManager;
class ScaleButton;
namespace plat {
class Transform;
}

class IView {
  public:
    virtual ~IView() = default;
    virtual std::string getSourceName() = 0;
    // Binds the exported nodes; the game's table result is always empty, so nothing is returned.
    virtual void getExportNodeNames() = 0;
    virtual void onCreate() = 0;
    virtual IView* bindObject(plat::ui::Component* component) = 0;
};

// Binds fields to nodes found by name below a root ("CC_" or "cc_" + field name, first pre-order
// match). Each class lists its fields once, in declaration order, in its getExportNodeNames.
class NodeBinder {
  public:
    explicit NodeBinder(plat::ui::Component* root) : root_(root) {}

    plat::ui::NodePtr find(const std::string& nodeName) const;

    // Any node kind: the field stays null when the node is missing or of another kind.
    template <class T> NodeBinder& node(const std::string& nodeName, std::shared_ptr<T>& field) {
        field = std::dynamic_pointer_cast<T>(find(nodeName));
        return *this;
    }
    // A button field with its on_click_<field> handler.
    template <class T>
    NodeBinder& button(const std::string& nodeName, std::shared_ptr<T>& field,
                       std::function<void()> onClick) {
        field = std::dynamic_pointer_cast<T>(find(nodeName));
        if (field && onClick) bindClick(field.get(), std::move(onClick));
        return *this;
    }
    // A press-feedback field: a ScaleButton on the node's engine object, and its click handler.
    NodeBinder& scaleButton(const std::string& nodeName, ScaleButton*& field, std::function<void()> onClick);

    // Names looked up that were not found (the layout test reads them).
    const std::vector<std::string>& missing() const { return missing_; }

  private:
    void bindClick(plat::ui::Node* n, std::function<void()> fn);
    plat::ui::Component* root_;
    mutable std::vector<std::string> missing_;
};

class ViewBase : public plat::ui::Component, public IView, public IEventListener {
  public:
    ViewBase();
    ~ViewBase() override;

    std::string viewName;
    std::shared_ptr<plat::ui::Component> resNode;
    std::any context;

    bool isLoaded() const { return _isLoaded; }
    bool isLoading() const { return _isLoading; }
    plat::Transform* resTransform() const;

    std::string getSourceName() override;
    virtual void setContext(std::any ctx) { context = std::move(ctx); }
    virtual void create(SuccessCallback callback);
    virtual void onAddPreLoadRes(TaskManager& task);
    void onCreate() override {}
    virtual void show() { setVisible(true); }
    virtual void hide() { setVisible(false); }
    virtual void setTop();
    virtual void setBottom();
    void getExportNodeNames() override;
    IView* bindObject(plat::ui::Component*) override;
    void dispose() override;

    bool isListenerValid() const override { return !isDisposed(); }
    void callIfLoaded(std::function<void()> action);
    void checkAdvUi(const std::string& advName, plat::ui::Node* node);
    plat::ui::Controller* GetResController(const std::string& name) const;
    plat::ui::Controller* GetResControllerAt(int index) const;
    plat::ui::Transition* GetResTransition(const std::string& name) const;
    void onResourceLoadedFail();

    // The package and item parts of a "ui://pkg/Item" url.
    static std::string packageOf(const std::string& url);
    static std::string itemOf(const std::string& url);
    // Where a missing package is loaded from.
    static std::string packagePath(const std::string& pkg);

    // Names a binding looked for and did not find during the last binding (layout checks).
    std::vector<std::string> missingNodes;

  protected:
    // Runs the binding table of the class against its layout and records what was missing.
    void runBinding(plat::ui::Component* root, const std::function<void(NodeBinder&)>& table);

    bool _isLoaded = false;
    bool _isLoading = false;
    bool _isFailed = false;
    std::vector<std::function<void()>> delayCalls;

  private:
    std::shared_ptr<void> preloadTask_;
    void onPackageReady(const std::string& url, SuccessCallback callback);
    void onTaskDone(bool suc, std::shared_ptr<plat::ui::Component> layout, SuccessCallback callback);
};

class ExportViewTool {
  public:
    static inline std::string default_click_sound = "click";
    static constexpr const char* NO_CLICK_SOUND = "NO_CLICK_SOUND";
    // Plays a click sound; the sound manager installs itself here (nothing plays without it).
    static inline std::function<void(const std::string&)> playSound;

    static void bindClickFunc(plat::ui::Node* node, std::function<void()> callback);
    static void checkLanguage(plat::ui::Component* component);
    static void setDefaultClickSound(const std::string& soundName) { default_click_sound = soundName; }
    static void playDefaultClickSound() {}
    static void bindViewToObject(IView*, plat::ui::Component*) {}
    static void loadExportNode(IView*, plat::ui::Node*, const std::string&) {}
};
