/*
 * Holds the top of a node tree: it fits the tree to the screen, routes touches into it, updates it
 * each frame and turns it into a draw list. Layout is in design units, and one scale links them to
 * screen pixels for both hit tests and drawing. Touch state is kept per touch id between begin,
 * move and end. Handlers may change the tree at any point, so event and update loops work on
 * snapshots and hold nodes by strong or checked references.
 */
#include "platform/ui/Root.h"

#include <algorithm>

#include "platform/core/DesignSize.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Widgets.h"

namespace plat::ui {

namespace {
// The newest root, not owned. The constructor remembers the previous one and the destructor puts
// it back if this root is still current.
Root* gInst = nullptr;

// Rotates and scales about the pivot, then picks the translation that leaves the pivot where it
// was. A 100x50 node at (10,20) with a central pivot and scale 2: the pivot (50,25) scales to
// (100,50), so the translation is (-40,-5) and the pivot lands on (60,45), as it would unscaled.
Affine nodeAffine(const Node& n) {
    float r = n.rotation() * Deg2Rad;
    float c = n.rotation() != 0 ? fcos(r) : 1, s = n.rotation() != 0 ? fsin(r) : 0;
    float sx = n.scaleX(), sy = n.scaleY();
    Affine m{c * sx, s * sx, -s * sy, c * sy, 0, 0};
    Vec2 P{n.pivotX() * n.width(), n.pivotY() * n.height()};
    Vec2 lp = m.apply(P);
    Vec2 t = n.topLeft() + P - lp;
    m.tx = t.x;
    m.ty = t.y;
    return m;
}

// Counts n itself as a match. A null on either side gives false, which lets callers pass an absent
// owner.
bool isSelfOrAncestor(const Node* a, const Node* n) {
    for (; n; n = n->parent())
        if (n == a) return true;
    return false;
}
} // namespace

Root::Root() : prevInst_(gInst) {
    gInst = this;
    opaque_ = false;
    setSize(kDesignSize.units().x, kDesignSize.units().y);
}

Root::~Root() {
    if (gInst == this) gInst = prevInst_;
}

Root* Root::inst() {
    return gInst;
}

void Root::setScreenSize(float w, float h) {
    screen_ = {w, h};
    setDesignSize(design_.x, design_.y, match_);
}

void Root::setDesignSize(float w, float h, Match m) {
    design_ = {w, h};
    match_ = m;
    float sx = screen_.x / w, sy = screen_.y / h;
    switch (m) {
    case Match::Width:
        scale_ = sx;
        break;
    case Match::Height:
        scale_ = sy;
        break;
    case Match::WidthOrHeight:
        // The smaller ratio keeps the whole design area on screen. Design 1000x500 on a 2000x800
        // screen gives ratios 2 and 1.6; at 1.6 the root becomes 1250x500 units.
        scale_ = std::min(sx, sy);
        break;
    }
    // A zero-sized screen would otherwise lead to a division by zero below.
    if (scale_ <= 0) scale_ = 1;
    Vec2 before{width(), height()};
    setSize(screen_.x / scale_, screen_.y / scale_);
    // Handlers hear only about a change in units: a screen that doubles on both axes changes the
    // scale but not the root's size.
    if (before.x == width() && before.y == height()) return;
    std::erase_if(resized_, [](auto& h) { return h.first.get() == nullptr; });
    // Iterates a copy, since a handler may register another one or resize the root again.
    auto handlers = resized_;
    for (auto& [owner, fn] : handlers)
        if (owner.get()) fn(*this);
}

void Root::onResized(const std::shared_ptr<Node>& owner, std::function<void(Root&)> fn) {
    // The registration lasts as long as the owner; entries of dead owners are dropped at the next
    // resize.
    if (owner && fn) resized_.emplace_back(NodeRef<>(owner), std::move(fn));
}

// ---- Touches ---------------------------------------------------------------------------------

EventContext Root::touchContext(EventType type, Node* initiator, int id, Vec2 screen) {
    EventContext ctx;
    ctx.type = type;
    ctx.initiator = initiator;
    ctx.touchId = id;
    ctx.position = screen;
    ctx.root_ = this;
    return ctx;
}

// Lists n and its ancestors, deepest first, as strong references, so the nodes survive handlers
// that remove them.
std::vector<NodePtr> Root::chainOf(Node* n) {
    std::vector<NodePtr> out;
    for (; n; n = n->parent())
        if (auto s = n->weak_from_this().lock()) out.push_back(std::move(s));
    return out;
}

Node* Root::hitTestScreen(Vec2 screen) {
    return hitTest(screen / scale_);
}

void Root::captureTouch(Node* n, int touchId) {
    if (!n) return;
    Touch& t = touch(touchId);
    // A node is captured once per touch, so it gets each move once.
    for (auto& c : t.captured)
        if (c.get() == n) return;
    t.captured.push_back(NodeRef<>(n->self()));
}

// A negative touchId releases the node from all touches. Expired captures are swept out on the
// way.
void Root::releaseCapture(Node* n, int touchId) {
    for (auto& [id, t] : touches_) {
        if (touchId >= 0 && id != touchId) continue;
        t.captured.erase(std::remove_if(t.captured.begin(), t.captured.end(),
                                        [n](const NodeRef<>& r) { return r.get() == n || !r.get(); }),
                         t.captured.end());
    }
}

void Root::cancelClick(int touchId) {
    auto it = touches_.find(touchId);
    if (it != touches_.end()) it->second.clickCancelled = true;
}

bool Root::isTouchDown(int id) const {
    auto it = touches_.find(id);
    return it != touches_.end() && it->second.down;
}

Vec2 Root::touchPosition(int id) const {
    auto it = touches_.find(id);
    return it == touches_.end() ? Vec2{} : it->second.pos;
}

int Root::touchCount() const {
    int n = 0;
    for (auto& [id, t] : touches_)
        n += t.down ? 1 : 0;
    return n;
}

TextInput* Root::focusedInput() const {
    return dynamic_cast<TextInput*>(focus_.get());
}

// The old input is told it lost focus before the new one is told it gained it.
void Root::setFocus(TextInput* t) {
    if (auto* old = focusedInput()) old->setFocused(false);
    focus_ = t ? NodeRef<>(t->self()) : NodeRef<>();
    if (t) t->setFocused(true);
}

// Compares the old hover chain with the new one and tells only the nodes that differ. Going from
// icon, button A, root to button B, root sends RollOut to icon and A and RollOver to B; the root
// hears nothing.
void Root::sendRoll(Touch& t, const std::vector<NodePtr>& now, int id, Vec2 pos) {
    std::vector<NodePtr> out, in;
    for (auto& h : t.hover) {
        Node* n = h.get();
        if (!n) continue;
        bool still = std::any_of(now.begin(), now.end(), [n](const NodePtr& p) { return p.get() == n; });
        if (!still) out.push_back(n->self());
    }
    for (auto& p : now) {
        bool was = std::any_of(t.hover.begin(), t.hover.end(),
                               [&](const NodeRef<>& h) { return h.get() == p.get(); });
        if (!was) in.push_back(p);
    }
    // Stored before any handler runs, and t is not used after this, so handlers are free to alter
    // the touch table.
    t.hover.clear();
    for (auto& p : now)
        t.hover.push_back(NodeRef<>(p));
    for (auto& n : out) {
        EventContext ctx = touchContext(EventType::RollOut, n.get(), id, pos);
        n->dispatch(ctx);
    }
    // Entering goes from the outermost node inwards, the reverse of leaving.
    for (auto it = in.rbegin(); it != in.rend(); ++it) {
        EventContext ctx = touchContext(EventType::RollOver, it->get(), id, pos);
        (*it)->dispatch(ctx);
    }
}

void Root::updateHover(Touch& t, int id, Node* hit, Vec2 pos) {
    sendRoll(t, chainOf(hit), id, pos);
}

void Root::touchBegin(int id, Vec2 screen) {
    // A second begin without an end drops the first touch without sending TouchEnd.
    if (isTouchDown(id)) cancelTouch(id);
    auto keep = self();
    Touch& t = touch(id);
    // A blank record, so captures and a cancelled click from an earlier touch with this id do not
    // carry over.
    t = Touch{};
    t.down = true;
    t.beginPos = t.pos = screen;
    Node* hit = hitTestScreen(screen);
    if (!hit) hit = this;
    // A press outside the popup closes it, except on the popup's owner, whose own handlers can
    // then decide.
    if (Node* p = popup(); p && !isSelfOrAncestor(p, hit) && !isSelfOrAncestor(popupOwner_.get(), hit))
        hidePopup();
    auto chain = chainOf(hit);
    // Remembered for touchEnd, which looks here for the click target.
    for (auto& n : chain)
        t.beginChain.push_back(NodeRef<>(n));
    if (auto* input = dynamic_cast<TextInput*>(hit))
        setFocus(input);
    else if (focusedInput())
        setFocus(nullptr);
    updateHover(t, id, hit, screen);
    EventContext ctx = touchContext(EventType::TouchBegin, hit, id, screen);
    for (auto& n : chain) {
        if (n->isDisposed()) continue;
        ctx.sender = n.get();
        n->on(EventType::TouchBegin).call(ctx);
        if (ctx.stopped_) break;
    }
}

void Root::touchMove(int id, Vec2 screen) {
    auto keep = self();
    Touch& t = touch(id);
    t.pos = screen;
    Node* hit = hitTestScreen(screen);
    if (!hit) hit = this;
    updateHover(t, id, hit, screen);
    // A pointer that is not pressed updates hover only.
    if (!t.down) return;
    EventContext ctx = touchContext(EventType::TouchMove, hit, id, screen);
    // Only capturing nodes receive moves. The list is copied because a handler may capture or
    // release.
    auto captured = t.captured;
    for (auto& c : captured) {
        Node* n = c.get();
        if (!n) continue;
        NodePtr hold = n->self();
        ctx.sender = n;
        // Reset for each node, so one capturer cannot stop the move for the others.
        ctx.stopped_ = false;
        n->on(EventType::TouchMove).call(ctx);
    }
}

void Root::touchEnd(int id, Vec2 screen) {
    auto found = touches_.find(id);
    if (found == touches_.end() || !found->second.down) return;
    auto keep = self();
    // The stored record is emptied before any handler runs, so isTouchDown is already false inside
    // them. Hover is kept to work out later rolls.
    Touch t = std::move(found->second);
    found->second = Touch{};
    found->second.pos = screen;
    found->second.hover = t.hover;
    t.pos = screen;
    Node* hit = hitTestScreen(screen);
    if (!hit) hit = this;
    NodePtr hitHold = hit->self();
    EventContext ctx = touchContext(EventType::TouchEnd, hit, id, screen);
    // Nodes that got TouchEnd through capture, so the bubbling pass below does not tell them
    // twice.
    std::vector<Node*> delivered;
    for (auto& c : t.captured) {
        Node* n = c.get();
        if (!n) continue;
        NodePtr hold = n->self();
        ctx.sender = n;
        ctx.stopped_ = false;
        n->on(EventType::TouchEnd).call(ctx);
        delivered.push_back(n);
    }
    ctx.stopped_ = false;
    for (auto& n : chainOf(hit)) {
        if (n->isDisposed()) continue;
        if (std::find(delivered.begin(), delivered.end(), n.get()) != delivered.end()) continue;
        ctx.sender = n.get();
        n->on(EventType::TouchEnd).call(ctx);
        if (ctx.stopped_) break;
    }
    // Click: the deepest node of the begin chain that contains the end hit.
    bool cancelled = t.clickCancelled || touches_[id].clickCancelled;
    if (!cancelled && !hit->isDisposed()) {
        Node* target = nullptr;
        // Press on a button's icon and release on its label: the icon does not contain the label,
        // the button does, so the button is clicked.
        for (auto& b : t.beginChain) {
            Node* n = b.get();
            if (n && isSelfOrAncestor(n, hit)) {
                target = n;
                break;
            }
        }
        if (target) {
            EventContext cc = touchContext(EventType::Click, target, id, screen);
            target->bubble(cc);
        }
    }
    touches_[id].clickCancelled = false;
    // Touch 0 keeps its record, and so its hover, after release. Other ids roll out of everything
    // and are forgotten.
    if (id != 0) {
        Touch& now = touches_[id];
        sendRoll(now, {}, id, screen);
        touches_.erase(id);
    }
}

// Sends no events. With down cleared, a later touchEnd for this id returns early, so no click
// follows.
void Root::cancelTouch(int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.down = false;
    it->second.captured.clear();
    it->second.beginChain.clear();
}

void Root::showPopup(const NodePtr& popup, Node* owner) {
    if (!popup) return;
    // Showing the current popup again skips the hide and just updates its owner.
    if (popup_.get() != popup.get()) hidePopup();
    addChild(popup);
    popup_ = NodeRef<>(popup);
    popupOwner_ = owner ? NodeRef<>(owner->self()) : NodeRef<>();
}

void Root::hidePopup() {
    if (Node* p = popup()) p->removeFromParent();
    popup_.reset();
    popupOwner_.reset();
}

// A popup that was removed or moved to another parent no longer counts as shown.
Node* Root::popup() const {
    Node* p = popup_.get();
    return p && p->parent() == this ? p : nullptr;
}

// ---- Frame update ----------------------------------------------------------------------------

void Root::update(float dt) {
    auto keep = self();
    // Runs before the walk, so changes it makes to the tree count in this frame.
    Ticker::tick(dt);
    // The walk's buffers are kept between frames; an update run from inside one gets its own.
    std::vector<NodePtr> ownNodes;
    std::vector<Node*> ownStack;
    const bool nested = updating_;
    std::vector<NodePtr>& nodes = nested ? ownNodes : updateList_;
    std::vector<Node*>& stack = nested ? ownStack : updateStack_;
    updating_ = true;
    nodes.clear();
    stack.clear();
    stack.push_back(this);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Skipping a hidden node skips its whole subtree.
        if (!n->effectiveVisible()) continue;
        if (n != this) nodes.push_back(n->self());
        if (auto* c = n->asComponent()) {
            auto& ch = c->children();
            // Pushed in reverse so they pop in order: with children A (holding A1) and B, the list
            // is A, A1, B.
            for (auto it = ch.rbegin(); it != ch.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    // While nothing changes the tree, the walk above already proved each node is shown.
    uint64_t version = Node::treeVersion();
    for (auto& n : nodes) {
        if (n->isDisposed()) continue;
        if (Node::treeVersion() != version && !n->visibleOnStage()) continue;
        n->onUpdate(dt);
    }
    // Lets go of the strong references but keeps the buffer's capacity.
    nodes.clear();
    if (!nested) updating_ = false;
}

// ---- Drawing ---------------------------------------------------------------------------------

void Root::drawSubtreeInto(Node& n, DrawContext& dc) {
    // The node's own content comes first and outside its clip; children and then engine objects
    // are drawn inside it.
    n.drawContent(dc);
    auto* comp = n.asComponent();
    if (!comp || comp->numChildren() == 0) {
        n.drawEngineObjects(dc);
        return;
    }
    bool clip = comp->clips();
    if (clip) {
        // Clips are upright rectangles, so a rotated node uses the box around its corners: a
        // 100x100 node at 45 degrees clips to about 141x141.
        Vec2 c[4] = {dc.m.apply({0, 0}), dc.m.apply({n.width(), 0}), dc.m.apply({n.width(), n.height()}),
                     dc.m.apply({0, n.height()})};
        float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
        for (auto& p : c) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        dc.list.pushClip({x0, y0, x1 - x0, y1 - y0});
    }
    Vec2 off = comp->childOffset();
    // The offset moves only the children, not the clip.
    DrawContext cdc{dc.list, dc.m * Affine{1, 0, 0, 1, off.x, off.y}, dc.alpha, dc.grayed};
    for (auto& ch : comp->children())
        drawNode(*ch, cdc);
    n.drawEngineObjects(dc);
    if (clip) dc.list.popClip();
}

void Root::drawNode(Node& n, DrawContext& parent) {
    if (!n.effectiveVisible()) return;
    // Must come before alpha and transform are read below.
    if (n.engineObj_) n.syncFromEngine();
    // Alpha multiplies down the tree: 0.5 inside 0.5 draws at 0.25, and zero drops the whole
    // subtree.
    float a = parent.alpha * n.alpha();
    if (a <= 0) return;
    DrawContext dc{parent.list, parent.m * nodeAffine(n), a, parent.grayed || n.grayed()};
    drawSubtreeInto(n, dc);
}

void Root::buildDrawList(DrawList& out) {
    out.clear();
    DrawContext dc{out, Affine{scale_, 0, 0, scale_, 0, 0}, 1, false};
    drawSubtreeInto(*this, dc);
}

// Applies the node's own alpha and grayed state but neither its transform nor anything from its
// parents. Its own visibility is not checked.
void Root::drawSubtree(Node& n, DrawList& out, float scale) {
    out.clear();
    DrawContext dc{out, Affine{scale, 0, 0, scale, 0, 0}, n.alpha(), n.grayed()};
    drawSubtreeInto(n, dc);
}

} // namespace plat::ui
