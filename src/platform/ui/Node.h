// The display tree of the UI toolkit: Node (every display object) and Component (a node with
// children, controllers and transitions).
//
// Coordinates are y down. A node's local point p maps into its parent as
//   toParent(p) = topLeft + P + R(rotation) * S * (p - P),   P = pivot * size,
// with topLeft = xy - P when the pivot is the anchor, else xy. Global coordinates are screen
// pixels: the root's coordinates times the content scale.
#pragma once

#include <any>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"
#include "platform/scene/Handle.h"
#include "platform/ui/Event.h"

namespace plat {
class SceneObject;
struct CameraView;
} // namespace plat

namespace plat::ui {

class Node;
class Component;
class Group;
class Controller;
class Transition;
class Root;
class Gear;
struct PackageItem;
struct BuildContext;
struct DrawContext;

using Json = nlohmann::ordered_json;
using NodePtr = std::shared_ptr<Node>;

// A weak handle to a node: get() is null once the node is gone or disposed.
template <class T = Node> class NodeRef {
  public:
    NodeRef() = default;
    NodeRef(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U> NodeRef(const std::shared_ptr<U>& p) : p_(std::static_pointer_cast<T>(p)) {}
    T* get() const;
    std::shared_ptr<T> lock() const {
        auto s = p_.lock();
        return s && !isDisposedPtr(s.get()) ? s : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    void reset() { p_.reset(); }

  private:
    static bool isDisposedPtr(const T* p);
    std::weak_ptr<T> p_;
};

enum class GearType : int { Display, XY, Size, Look, Text, Icon, Color, Count };

class Node : public std::enable_shared_from_this<Node> {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Identity.
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const PackageItem* packageItem() const { return item_; }
    void setPackageItem(const PackageItem* item) { item_ = item; }

    // Position and shape.
    float x() const { return x_; }
    float y() const { return y_; }
    Vec2 xy() const { return {x_, y_}; }
    void setX(float v) { setXY(v, y_); }
    void setY(float v) { setXY(x_, v); }
    void setXY(float x, float y);
    void setXY(Vec2 p) { setXY(p.x, p.y); }
    float width() const { return w_; }
    float height() const { return h_; }
    Vec2 size() const { return {w_, h_}; }
    void setWidth(float v) { setSize(v, h_); }
    void setHeight(float v) { setSize(w_, v); }
    void setSize(float w, float h);
    float scaleX() const { return sx_; }
    float scaleY() const { return sy_; }
    Vec2 scale() const { return {sx_, sy_}; }
    void setScale(float sx, float sy);
    void setScaleX(float v) { setScale(v, sy_); }
    void setScaleY(float v) { setScale(sx_, v); }
    float pivotX() const { return px_; }
    float pivotY() const { return py_; }
    Vec2 pivot() const { return {px_, py_}; }
    bool pivotAsAnchor() const { return pivotAsAnchor_; }
    void setPivot(float px, float py, bool asAnchor = false);
    float rotation() const { return rotation_; } // degrees, clockwise on screen
    void setRotation(float deg) {
        rotation_ = deg;
        if (engineObj_) writeEngineTransform();
    }

    // State.
    float alpha() const { return alpha_; }
    void setAlpha(float a);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool touchable() const { return touchable_; }
    void setTouchable(bool v) { touchable_ = v; }
    bool grayed() const { return grayed_; }
    virtual void setGrayed(bool v) { grayed_ = v; }
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int v) { sortingOrder_ = v; }

    // Stored-only slots.
    std::any userData;
    float clickInterval = 0;
    std::string clickSound;
    float originX = 0, originY = 0;
    bool hasOriginPos = false;

    // Tree.
    Component* parent() const { return parent_; }
    Root* root() const;
    virtual Component* asComponent() { return nullptr; }
    virtual bool isRoot() const { return false; }
    bool onStage() const { return root() != nullptr; }
    void removeFromParent();
    void center(bool restraint = false);
    virtual void dispose();
    bool isDisposed() const { return disposed_; }
    NodePtr self() { return shared_from_this(); }

    // Groups: a member is shown only while its group is.
    Group* group() const;
    void setGroup(const std::shared_ptr<Group>& g);
    bool effectiveVisible() const; // own flag and group
    bool visibleOnStage() const;   // on stage and effectively visible up to the root

    // Generic content that gears and overrides set: title or text, icon, colour.
    virtual std::string text() const { return {}; }
    virtual void setText(const std::string&) {}
    virtual std::string icon() const { return {}; }
    virtual void setIcon(const std::string&) {}
    virtual Color color() const { return Color::white(); }
    virtual void setColor(Color) {}

    // Events.
    EventListener& on(EventType t) { return listeners_[static_cast<size_t>(t)]; }
    EventListener& onClick() { return on(EventType::Click); }
    EventListener& onTouchBegin() { return on(EventType::TouchBegin); }
    EventListener& onTouchMove() { return on(EventType::TouchMove); }
    EventListener& onTouchEnd() { return on(EventType::TouchEnd); }
    EventListener& onRollOver() { return on(EventType::RollOver); }
    EventListener& onRollOut() { return on(EventType::RollOut); }
    EventListener& onChanged() { return on(EventType::Changed); }
    EventListener& onClickItem() { return on(EventType::ClickItem); }
    EventListener& onPlayEnd() { return on(EventType::PlayEnd); }
    // Runs this node's listeners of a type (no bubbling). Returns whether propagation was stopped.
    bool dispatch(EventType t, std::any data = {});
    bool dispatch(EventContext& ctx);
    // Runs the listeners of this node and then of each parent until one stops it.
    void bubble(EventContext& ctx);

    // Coordinates.
    Vec2 topLeft() const;
    Vec2 toParent(Vec2 p) const;
    Vec2 fromParent(Vec2 p) const;
    Vec2 localToRoot(Vec2 p) const;
    Vec2 rootToLocal(Vec2 p) const;
    Vec2 localToGlobal(Vec2 p) const;
    Vec2 globalToLocal(Vec2 p) const;
    // A camera's screen point (x right, y up from the bottom) into local coordinates.
    Vec2 cameraScreenToLocal(Vec2 camScreen) const;
    // A world point through the scene camera into local coordinates: globalToLocal of (x, H - y).
    Vec2 worldToLocal(Vec3 world, const CameraView& cam) const;
    Vec2 globalPosition() const { return localToGlobal({0, 0}); }

    // Hit test at a local point: the deepest visible, touchable node there, or null.
    virtual Node* hitTest(Vec2 local);
    bool containsLocal(Vec2 p) const { return p.x >= 0 && p.y >= 0 && p.x < w_ && p.y < h_; }

    // Gears.
    Gear* gear(GearType t) const { return gears_[static_cast<size_t>(t)].get(); }
    Gear* ensureGear(GearType t);
    void applyGears(Controller* c, bool immediately);

    // Per frame, at the UiUpdate phase, only while on stage and effectively visible.
    virtual void onUpdate(float dt);
    // After the package build of a component, layout child or list row.
    virtual void onBuiltFromPackage() {}

    // Package construction: common child keys, then the kind's own block.
    virtual void setupBeforeAdd(const Json& d, BuildContext& bc);
    virtual void setupAfterAdd(const Json& d, BuildContext& bc);

    // Appends this node's own content to the draw list (children are drawn by Component).
    virtual void drawContent(DrawContext&) {}
    // The renderers hanging under this node's engine object (not under its UI children's),
    // after the node's UI children; dc maps the node's local space to screen pixels.
    void drawEngineObjects(DrawContext& dc);

    // The engine object behind the node, made on first use in the UI scene at
    // (topLeft.x, -topLeft.y, 0) under the parent's one. Null without a running engine.
    SceneObject* engineObject();
    SceneObject* engineObjectIfAny() const { return engineObj_.get(); }
    // Moves made through the engine transform show on the node.
    void syncFromEngine();

    // Lapse helpers used by timers and tweens owned by nodes.
    uint64_t serial() const { return serial_; }
    // Bumped by every change of the tree or of visibility (the update walk re-checks then).
    static uint64_t treeVersion();
    static void touchTree();

  protected:
    virtual void onSizeChanged() {}
    virtual void onVisibleChanged() {}
    virtual void onMoved(Vec2) {}

    friend class Component;
    friend class Gear;
    friend class Root;

    std::string name_;
    const PackageItem* item_ = nullptr;
    float x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    float sx_ = 1, sy_ = 1;
    float px_ = 0, py_ = 0;
    bool pivotAsAnchor_ = false;
    float rotation_ = 0;
    float alpha_ = 1;
    bool visible_ = true;
    bool touchable_ = true;
    bool grayed_ = false;
    int sortingOrder_ = 0;
    bool disposed_ = false;
    bool gearLocked_ = false; // set while a gear writes, so that writes don't feed back
    bool gearVisible_ = true; // the display gear's verdict
    Component* parent_ = nullptr;
    std::weak_ptr<Group> group_;
    std::array<EventListener, static_cast<size_t>(EventType::Count)> listeners_;
    std::array<std::unique_ptr<Gear>, static_cast<size_t>(GearType::Count)> gears_;
    uint64_t serial_;
    ObjRef engineObj_;
    Vec3 lastWritten_;
    void writeEngineTransform();
    void releaseEngineObject();
    void syncEngineActive();
};

enum class Overflow { Visible, Hidden, Scroll };

class Component : public Node {
  public:
    Component();
    ~Component() override;
    Component* asComponent() override { return this; }

    // Children, in draw order.
    NodePtr addChild(const NodePtr& child);
    NodePtr addChildAt(const NodePtr& child, int index);
    NodePtr removeChild(Node* child, bool dispose = false);
    NodePtr removeChildAt(int index, bool dispose = false);
    void removeChildren(bool dispose = false);
    void setChildIndex(Node* child, int index);
    int getChildIndex(const Node* child) const;
    int numChildren() const { return static_cast<int>(children_.size()); }
    NodePtr getChildAt(int index) const;
    NodePtr getChild(const std::string& name) const;       // direct children only
    NodePtr findDescendant(const std::string& name) const; // all descendants, pre-order, never itself
    template <class T> std::shared_ptr<T> getChildAs(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getChild(name));
    }
    const std::vector<NodePtr>& children() const { return children_; }

    // Controllers and transitions.
    Controller* getController(const std::string& name) const;
    Controller* getControllerAt(int index) const;
    void addController(const std::shared_ptr<Controller>& c);
    const std::vector<std::shared_ptr<Controller>>& controllers() const { return controllers_; }
    Transition* getTransition(const std::string& name) const;
    Transition* getTransitionAt(int index) const;
    void addTransition(const std::shared_ptr<Transition>& t);
    const std::vector<std::shared_ptr<Transition>>& transitions() const { return transitions_; }
    // Called by a controller when its page changes.
    virtual void onControllerChanged(Controller* c);

    bool opaque() const { return opaque_; }
    void setOpaque(bool v) { opaque_ = v; }
    Overflow overflow() const { return overflow_; }
    void setOverflow(Overflow o) { overflow_ = o; }
    bool clips() const { return overflow_ != Overflow::Visible; }
    // Stored only: drawing order never changes with it.
    bool batching() const { return batching_; }
    void setBatching(bool v) { batching_ = v; }

    // Offset of the children (scrolling).
    Vec2 scrollPos() const { return scroll_; }
    virtual void setScrollPos(Vec2 p);
    Vec2 childOffset() const { return {-scroll_.x, -scroll_.y}; }
    Vec2 contentSize() const;

    Node* hitTest(Vec2 local) override;
    void dispose() override;
    void onUpdate(float dt) override;

    // Builds children, controllers and transitions from the component's package item.
    virtual void constructFromItem(BuildContext& bc);
    void setupBeforeAdd(const Json& d, BuildContext& bc) override;
    void setupAfterAdd(const Json& d, BuildContext& bc) override;

  protected:
    // The kind's own part of the component block ("button", "progressbar", ...).
    virtual void constructExtension(const Json& compDesc, BuildContext& bc);
    void attach(const NodePtr& child);

    std::vector<NodePtr> children_;
    std::vector<std::shared_ptr<Controller>> controllers_;
    std::vector<std::shared_ptr<Transition>> transitions_;
    bool opaque_ = false;
    Overflow overflow_ = Overflow::Visible;
    bool batching_ = false;
    Vec2 scroll_;
};

// A group is a sibling that its members refer to: hiding it hides them, moving it moves them.
class Group : public Node {
  public:
    Group();
    std::vector<Node*> members() const;
    Node* hitTest(Vec2) override { return nullptr; }

  protected:
    void onMoved(Vec2 delta) override;
    void onVisibleChanged() override;
};

template <class T> bool NodeRef<T>::isDisposedPtr(const T* p) {
    return static_cast<const Node*>(p)->isDisposed();
}

template <class T> T* NodeRef<T>::get() const {
    auto s = p_.lock();
    return s && !isDisposedPtr(s.get()) ? s.get() : nullptr;
}

} // namespace plat::ui
