/*
 * Implements the UI tree: nodes with a transform, components that own children, and groups that
 * carry siblings along. Setters store a value, mirror it to the engine object if one exists, and
 * call hooks and gears where the change concerns them. Components hold children by shared pointer,
 * while parent_ is a plain pointer that must be cleared whenever a child leaves. Coordinates pass
 * through toParent and fromParent one level at a time, for conversions and hit tests alike. Once
 * disposed, a node takes no more events and cannot be added again.
 */
#include "platform/ui/Node.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Widgets.h"

namespace plat::ui {

namespace {
uint64_t gSerial = 0;
// One counter for all trees. Adding, removing, disposing and switching visibility raise it, so a
// reader that kept an older value can tell that something changed.
uint64_t gTreeVersion = 0;
} // namespace

uint64_t Node::treeVersion() {
    return gTreeVersion;
}
void Node::touchTree() {
    ++gTreeVersion;
}

Node::Node() : serial_(++gSerial) {}

// Covers nodes dropped without dispose; after dispose the reference is already empty and this does
// nothing.
Node::~Node() {
    releaseEngineObject();
}

void Node::setXY(float x, float y) {
    if (x == x_ && y == y_) return;
    // Taken before the fields change, because onMoved needs the distance: a group moves its
    // members by it.
    Vec2 d{x - x_, y - y_};
    x_ = x;
    y_ = y;
    if (engineObj_) writeEngineTransform();
    onMoved(d);
    if (!gearLocked_ && gear(GearType::XY)) gear(GearType::XY)->updateState();
}

void Node::setSize(float w, float h) {
    if (w == w_ && h == h_) return;
    w_ = w;
    h_ = h;
    // The object's position depends on the size through the pivot, so it is rewritten although the
    // scale is the same.
    if (engineObj_) writeEngineTransform();
    onSizeChanged();
    if (!gearLocked_ && gear(GearType::Size)) gear(GearType::Size)->updateState();
}

void Node::setScale(float sx, float sy) {
    sx_ = sx;
    sy_ = sy;
    if (engineObj_) writeEngineTransform();
    if (!gearLocked_ && gear(GearType::Size)) gear(GearType::Size)->updateState();
}

void Node::setPivot(float px, float py, bool asAnchor) {
    px_ = px;
    py_ = py;
    pivotAsAnchor_ = asAnchor;
    if (engineObj_) writeEngineTransform();
}

void Node::setAlpha(float a) {
    alpha_ = a;
    if (!gearLocked_ && gear(GearType::Look)) gear(GearType::Look)->updateState();
}

void Node::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    ++gTreeVersion;
    if (engineObj_) syncEngineActive();
    onVisibleChanged();
}

// Climbs to the topmost node and gives null if that is not a Root, as in a detached subtree.
Root* Node::root() const {
    const Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return n->isRoot() ? static_cast<Root*>(const_cast<Node*>(n)) : nullptr;
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::center(bool) {
    if (!parent_) return;
    Vec2 p{(parent_->width() - w_) / 2, (parent_->height() - h_) / 2};
    // With the pivot as anchor, x_ names the pivot point. A 100 wide node in a 200 wide parent has
    // its left edge at 50, so with pivot 0.5 its x becomes 100.
    if (pivotAsAnchor_) p += Vec2{px_ * w_, py_ * h_};
    setXY(p);
}

void Node::dispose() {
    if (disposed_) return;
    // Leaving the parent may drop the last other reference; this one keeps the node alive until
    // the function ends.
    auto keep = weak_from_this().lock();
    // Set before the clean-up, so a nested dispose returns at once and dispatch refuses new
    // events.
    disposed_ = true;
    ++gTreeVersion;
    Ticker::killTweensOf(this);
    Ticker::lapseTimersOf(this);
    for (auto& l : listeners_)
        l.clear();
    for (auto& g : gears_)
        g.reset();
    removeFromParent();
    userData.reset();
    releaseEngineObject();
}

Group* Node::group() const {
    return group_.lock().get();
}

void Node::setGroup(const std::shared_ptr<Group>& g) {
    group_ = g;
}

// A group may itself belong to a group, so the question passes up the chain of groups. Parents are
// not asked here; visibleOnStage does that.
bool Node::effectiveVisible() const {
    if (!visible_ || !gearVisible_) return false;
    auto g = group_.lock();
    return !g || g->effectiveVisible();
}

bool Node::visibleOnStage() const {
    const Node* n = this;
    while (n) {
        if (!n->effectiveVisible() || n->disposed_) return false;
        if (!n->parent_) return n->isRoot();
        n = n->parent_;
    }
    return false;
}

bool Node::dispatch(EventType t, std::any data) {
    EventContext ctx;
    ctx.type = t;
    ctx.sender = this;
    ctx.initiator = this;
    ctx.data = std::move(data);
    ctx.root_ = root();
    return dispatch(ctx);
}

// Runs this node's listeners only and returns true if one of them stopped the event. The local
// reference keeps the node and its listener list alive if a listener releases the node.
bool Node::dispatch(EventContext& ctx) {
    if (disposed_) return false;
    auto keep = weak_from_this().lock();
    ctx.sender = this;
    on(ctx.type).call(ctx);
    return ctx.stopped_;
}

// The path to the top is fixed, with strong references, before any listener runs. Listeners may
// then move or release nodes without changing who is asked, and nodes disposed on the way are
// skipped.
void Node::bubble(EventContext& ctx) {
    std::vector<NodePtr> chain;
    for (Node* n = this; n; n = n->parent_) {
        auto s = n->weak_from_this().lock();
        if (s) chain.push_back(std::move(s));
    }
    for (auto& n : chain) {
        if (n->disposed_) continue;
        ctx.sender = n.get();
        n->on(ctx.type).call(ctx);
        if (ctx.stopped_) break;
    }
}

Vec2 Node::topLeft() const {
    return pivotAsAnchor_ ? Vec2{x_ - px_ * w_, y_ - py_ * h_} : Vec2{x_, y_};
}

// Scales and rotates about the pivot, then moves into the parent's space. For a 100 by 100 node at
// (10, 10) with pivot 0.5 and scale 2, (0, 0) gives q = (-100, -100) and the result (-40, -40).
Vec2 Node::toParent(Vec2 p) const {
    Vec2 P{px_ * w_, py_ * h_};
    Vec2 q{(p.x - P.x) * sx_, (p.y - P.y) * sy_};
    if (rotation_ != 0) {
        float r = rotation_ * Deg2Rad, c = fcos(r), s = fsin(r);
        q = {q.x * c - q.y * s, q.x * s + q.y * c};
    }
    return topLeft() + P + q;
}

// Undoes toParent in reverse order, so the rotation comes off before the scale. An axis with scale
// 0 cannot be inverted and yields the pivot's coordinate instead of dividing by zero.
Vec2 Node::fromParent(Vec2 p) const {
    Vec2 P{px_ * w_, py_ * h_};
    Vec2 q = p - topLeft() - P;
    if (rotation_ != 0) {
        float r = -rotation_ * Deg2Rad, c = fcos(r), s = fsin(r);
        q = {q.x * c - q.y * s, q.x * s + q.y * c};
    }
    q.x = sx_ != 0 ? q.x / sx_ : 0;
    q.y = sy_ != 0 ? q.y / sy_ : 0;
    return q + P;
}

Vec2 Node::localToRoot(Vec2 p) const {
    const Node* n = this;
    while (n->parent_) {
        // childOffset belongs to the parent's space, so it is added after the node's own
        // transform; rootToLocal takes it off first.
        p = n->toParent(p) + n->parent_->childOffset();
        n = n->parent_;
    }
    return p;
}

// The parents are collected upwards but applied from the top down, since each fromParent expects a
// point already in its parent's space.
Vec2 Node::rootToLocal(Vec2 p) const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n->parent_; n = n->parent_)
        chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->fromParent(p - (*it)->parent_->childOffset());
    return p;
}

Vec2 Node::localToGlobal(Vec2 p) const {
    Root* r = root();
    // Root units times the content scale give screen pixels: at scale 2, (10, 20) becomes (20,
    // 40).
    return localToRoot(p) * (r ? r->contentScale() : 1.0f);
}

Vec2 Node::globalToLocal(Vec2 p) const {
    Root* r = root();
    float s = r ? r->contentScale() : 1.0f;
    return rootToLocal(s != 0 ? p / s : p);
}

// Camera screen y runs up from the bottom. On a 600 pixel high screen y = 100 becomes 500 before
// the usual conversion.
Vec2 Node::cameraScreenToLocal(Vec2 cs) const {
    Root* r = root();
    float h = r ? r->screenSize().y : 0;
    return globalToLocal({cs.x, h - cs.y});
}

Node* Node::hitTest(Vec2 local) {
    if (!effectiveVisible() || !touchable_) return nullptr;
    return containsLocal(local) ? this : nullptr;
}

Gear* Node::ensureGear(GearType t) {
    auto& g = gears_[static_cast<size_t>(t)];
    if (!g) g = std::make_unique<Gear>(this, t);
    return g.get();
}

// A null controller applies all gears of the node.
void Node::applyGears(Controller* c, bool immediately) {
    for (auto& g : gears_)
        if (g && (c == nullptr || g->controller() == c)) g->apply(immediately);
}

void Node::onUpdate(float) {}

// ---- Component -------------------------------------------------------------------------------

Component::Component() = default;

// Others may still hold the children, which would be left with a dangling parent_.
Component::~Component() {
    for (auto& c : children_)
        if (c) c->parent_ = nullptr;
}

void Component::attach(const NodePtr& child) {
    if (child->parent_ && child->parent_ != this) child->parent_->removeChild(child.get());
    child->parent_ = this;
    // If the child already has an engine object, this component gets one too, and the child's goes
    // under it. The local transform is then written again for the new parent. A child without an
    // object causes none to be made.
    if (SceneObject* co = child->engineObjectIfAny())
        if (SceneObject* mine = engineObject())
            if (co->parent() != mine) {
                co->setParent(mine, false);
                child->writeEngineTransform();
            }
}

NodePtr Component::addChild(const NodePtr& child) {
    return addChildAt(child, numChildren());
}

NodePtr Component::addChildAt(const NodePtr& child, int index) {
    if (!child || child.get() == this || child->disposed_) return child;
    // A child that is already here is moved, so it never appears twice in the list.
    if (child->parent_ == this) {
        setChildIndex(child.get(), index);
        return child;
    }
    attach(child);
    ++gTreeVersion;
    // Out of range positions go to the nearest end: -1 becomes 0, and 99 appends.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    return child;
}

NodePtr Component::removeChild(Node* child, bool dispose) {
    int i = getChildIndex(child);
    if (i < 0) return nullptr;
    return removeChildAt(i, dispose);
}

NodePtr Component::removeChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren()) return nullptr;
    NodePtr c = children_[index];
    children_.erase(children_.begin() + index);
    // Cleared before dispose, whose own removal from the parent then has nothing to do.
    c->parent_ = nullptr;
    ++gTreeVersion;
    if (dispose) c->dispose();
    return c;
}

void Component::removeChildren(bool dispose) {
    // The list is emptied first, so code reached from dispose sees no children and cannot disturb
    // the loop.
    auto copy = std::move(children_);
    children_.clear();
    ++gTreeVersion;
    for (auto& c : copy) {
        c->parent_ = nullptr;
        if (dispose) c->dispose();
    }
}

void Component::setChildIndex(Node* child, int index) {
    int old = getChildIndex(child);
    if (old < 0) return;
    // index is the final place after the move. In A, B, C, moving A to 2 leaves B, C and inserts
    // at the end, giving B, C, A.
    index = std::clamp(index, 0, numChildren() - 1);
    if (old == index) return;
    NodePtr c = children_[old];
    children_.erase(children_.begin() + old);
    children_.insert(children_.begin() + index, c);
}

int Component::getChildIndex(const Node* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

NodePtr Component::getChildAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index];
}

NodePtr Component::getChild(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Searches depth first: an earlier child's whole subtree comes before the next sibling, and the
// first match wins.
NodePtr Component::findDescendant(const std::string& name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c;
        if (auto* comp = c->asComponent())
            if (auto r = comp->findDescendant(name)) return r;
    }
    return nullptr;
}

Controller* Component::getController(const std::string& name) const {
    for (auto& c : controllers_)
        if (c->name == name) return c.get();
    return nullptr;
}

Controller* Component::getControllerAt(int index) const {
    if (index < 0 || index >= static_cast<int>(controllers_.size())) return nullptr;
    return controllers_[index].get();
}

void Component::addController(const std::shared_ptr<Controller>& c) {
    c->parent = this;
    controllers_.push_back(c);
}

Transition* Component::getTransition(const std::string& name) const {
    for (auto& t : transitions_)
        if (t->name == name) return t.get();
    return nullptr;
}

Transition* Component::getTransitionAt(int index) const {
    if (index < 0 || index >= static_cast<int>(transitions_.size())) return nullptr;
    return transitions_[index].get();
}

void Component::addTransition(const std::shared_ptr<Transition>& t) {
    t->owner = this;
    transitions_.push_back(t);
}

void Component::onControllerChanged(Controller* c) {
    // Applying gears can run code that changes children_, so the loop works on a copy.
    auto copy = children_;
    for (auto& ch : copy) {
        ch->applyGears(c, false);
        // Tab buttons follow the page they select.
        if (auto* b = dynamic_cast<Button*>(ch.get()); b && b->relatedController == c) b->onControllerChanged(c);
    }
}

void Component::setScrollPos(Vec2 p) {
    scroll_ = p;
}

// Measures how far the visible children reach right and down from the origin. A child at x = 20,
// 50 wide with scale -2, counts as 20 + 100 = 120. No children give (0, 0).
Vec2 Component::contentSize() const {
    float w = 0, h = 0;
    for (auto& c : children_) {
        if (!c->effectiveVisible() || dynamic_cast<Group*>(c.get())) continue;
        Vec2 tl = c->topLeft();
        w = std::max(w, tl.x + c->width() * std::fabs(c->scaleX()));
        h = std::max(h, tl.y + c->height() * std::fabs(c->scaleY()));
    }
    return {w, h};
}

Node* Component::hitTest(Vec2 local) {
    if (!effectiveVisible() || !touchable_) return nullptr;
    if (clips() && !containsLocal(local)) return nullptr;
    Vec2 off = childOffset();
    // Later children are asked first and so win where siblings overlap. The component itself
    // answers last, and only if opaque; otherwise the point passes through to what lies behind.
    for (int i = numChildren() - 1; i >= 0; --i) {
        Node* c = children_[i].get();
        if (Node* h = c->hitTest(c->fromParent(local - off))) return h;
    }
    if (opaque_ && containsLocal(local)) return this;
    return nullptr;
}

void Component::dispose() {
    if (disposed_) return;
    auto keep = weak_from_this().lock();
    for (auto& t : transitions_)
        t->stop(false, false);
    // Each child takes itself out of children_ while it is disposed, so the loop needs a copy.
    // This runs before Node::dispose, which sets disposed_ and detaches the component itself.
    auto copy = children_;
    for (auto& c : copy)
        c->dispose();
    children_.clear();
    for (auto& c : controllers_)
        c->onChanged().clear();
    Node::dispose();
}

void Component::onUpdate(float) {}

// ---- Group -----------------------------------------------------------------------------------

Group::Group() {
    // hitTest then returns null for the group, so it does not block its members.
    touchable_ = false;
}

// Membership is held by the nodes, so the siblings are searched on each call; a group without a
// parent has no members.
std::vector<Node*> Group::members() const {
    std::vector<Node*> out;
    if (!parent_) return out;
    for (auto& c : parent_->children())
        if (c->group() == this) out.push_back(c.get());
    return out;
}

// Moves members by the same distance: a shift of 5 takes a member from x = 10 to 15. A member that
// is a group passes it on through its own setXY.
void Group::onMoved(Vec2 delta) {
    for (Node* m : members())
        m->setXY(m->x() + delta.x, m->y() + delta.y);
}

// Nothing to pass on, as members ask the group in effectiveVisible.
void Group::onVisibleChanged() {}

} // namespace plat::ui
