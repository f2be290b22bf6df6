// The engine objects behind UI nodes.
#include <algorithm>
#include <memory>

#include "platform/core/Diag.h"
#include "platform/core/Engine.h"
#include "platform/render/CameraMath.h"
#include "platform/render/DrawList.h"
#include "platform/render/Drawable.h"
#include "platform/render/SpriteMesh.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Node.h"
#include "platform/ui/Widgets.h"

namespace plat::ui {

// Creates the object on first demand. The recursion makes the ancestors' objects first, so one
// call on a leaf builds the whole chain above it; a node without a parent object goes into the UI
// scene. Returns null for a disposed node or when no world is alive, so callers must check.
SceneObject* Node::engineObject() {
    if (disposed_) return nullptr;
    if (SceneObject* o = engineObj_.get()) return o;
    Engine* e = Engine::current();
    if (!e || !e->worldIfAlive()) return nullptr;
    World& w = e->world();
    SceneObject* parentObj = parent_ ? parent_->engineObject() : nullptr;
    SceneObject* o = parentObj ? w.createObject(name_, parentObj) : w.createObjectIn(w.uiScene(), name_);
    o->setLayer(Layers::UI);
    // Must be stored before the two calls below, as both reach the object through engineObj_ and
    // do nothing while it is empty.
    engineObj_ = o->ref();
    writeEngineTransform();
    syncEngineActive();
    return o;
}

void Node::writeEngineTransform() {
    SceneObject* o = engineObj_.get();
    if (!o) return;
    Transform& t = o->transform();
    // The object sits at the node's local origin: its top-left once pivot, scale and rotation
    // have moved it.
    Vec2 origin = toParent({0, 0});
    Vec3 p = t.localPosition();
    p.x = origin.x;
    // UI y runs down and engine y runs up, so y and the angle change sign. z is kept as it was
    // read.
    p.y = -origin.y;
    t.setLocalPosition(p);
    t.setLocalScale({sx_, sy_, 1});
    t.setLocalEulerAngles({0, 0, -rotation_});
    // syncFromEngine compares against this to tell a move made on the engine side from the node's
    // own write.
    lastWritten_ = p;
}

// Takes over a move made directly on the engine object. The fields are set here and not through
// setXY, so nothing is written back to the object and the XY gear is not updated.
void Node::syncFromEngine() {
    SceneObject* o = engineObj_.get();
    if (!o) return;
    Vec3 p = o->transform().localPosition();
    if (p.x == lastWritten_.x && p.y == lastWritten_.y) return;
    // Undoes writeEngineTransform. The bracket is the shift that pivot, scale and rotation give
    // the origin, whatever the position. For a 100 wide node with pivot 0.5 and scale 2 it is -50,
    // so an object at x = 30 means a left edge at 80, and x_ = 130 if the pivot is the anchor.
    Vec2 tl = Vec2{p.x, -p.y} - (toParent({0, 0}) - topLeft());
    Vec2 xy = pivotAsAnchor_ ? tl + Vec2{px_ * w_, py_ * h_} : tl;
    lastWritten_ = p;
    Vec2 d = xy - Vec2{x_, y_};
    x_ = xy.x;
    y_ = xy.y;
    onMoved(d);
}

void Node::syncEngineActive() {
    if (SceneObject* o = engineObj_.get()) o->setActive(visible_ && gearVisible_);
}

void Node::releaseEngineObject() {
    SceneObject* o = engineObj_.get();
    // The reference is dropped before the object is destroyed, so code run by the destruction no
    // longer finds it through this node. Without a live world only the reference goes.
    engineObj_ = ObjRef();
    if (!o) return;
    if (Engine* e = Engine::current())
        if (World* w = e->worldIfAlive()) w->destroyImmediate(o);
}

namespace {
// The buffers of one engine-object draw, kept between frames so a steady frame allocates
// nothing; a draw started inside another (a drawable drawing UI) gets its own.
struct EngineDrawScratch {
    std::vector<Drawable*> drawables;
    std::vector<const SceneObject*> uiObjects;
    plat::DrawList list;
    std::vector<UiVertex> verts;
    std::vector<int> idx;
    bool busy = false;
};
} // namespace

// Draws what hangs on the node's engine object into the UI list. Drawables submit to a scratch
// list in screen pixels, the list is sorted, and its items are copied one by one to dc.list, where
// the current UI clip applies.
void Node::drawEngineObjects(DrawContext& dc) {
    SceneObject* o = engineObj_.get();
    if (!o || !o->activeInHierarchy()) return;
    static EngineDrawScratch shared;
    std::unique_ptr<EngineDrawScratch> own;
    if (shared.busy) own = std::make_unique<EngineDrawScratch>();
    EngineDrawScratch& s = own ? *own : shared;
    // Marks the buffers as taken and empties them on every way out, early returns included. It is
    // declared after own, so it is destroyed before the buffers it refers to. verts and idx are
    // cleared for each item instead.
    struct Hold {
        EngineDrawScratch& s;
        explicit Hold(EngineDrawScratch& x) : s(x) { s.busy = true; }
        ~Hold() {
            s.busy = false;
            s.drawables.clear();
            s.uiObjects.clear();
            s.list.clear();
        }
    } hold(s);
    std::vector<Drawable*>& drawables = s.drawables;
    for (size_t i = 0; i < o->componentCount(); ++i)
        if (auto* d = dynamic_cast<Drawable*>(o->componentAt(i))) drawables.push_back(d);
    if (o->childCount() > 0) {
        // The objects of UI children draw with their own nodes.
        std::vector<const SceneObject*>& uiObjects = s.uiObjects;
        if (Component* c = asComponent())
            for (auto& ch : c->children())
                if (SceneObject* co = ch->engineObjectIfAny()) uiObjects.push_back(co);
        // binary_search below needs this order.
        std::sort(uiObjects.begin(), uiObjects.end());
        for (size_t i = 0; i < o->childCount(); ++i) {
            SceneObject* ch = o->child(i);
            if (!ch->activeInHierarchy() || std::binary_search(uiObjects.begin(), uiObjects.end(), ch))
                continue;
            for (Drawable* d : ch->getComponentsInChildren<Drawable>())
                drawables.push_back(d);
        }
    }
    if (drawables.empty()) return;

    // World units under the node's object -> the node's local space (y down) -> screen pixels.
    const Transform& t = o->transform();
    Vec3 p = t.position(), sc = t.lossyScale();
    auto toObject = Affine2::trs(p.xy(), t.eulerZ() * Deg2Rad, sc.xy()).inverse();
    if (!toObject) return; // scaled to nothing
    // Read from right to left: world to object space, y flipped, then the node's transform. An
    // object-space point (3, 2) becomes (3, -2), and with a plain move by (100, 50) it lands on
    // (103, 48).
    Affine2 toScreen =
        Affine2{dc.m.a, dc.m.b, dc.m.c, dc.m.d, dc.m.tx, dc.m.ty} * Affine2{1, 0, 0, -1, 0, 0} * *toObject;

    plat::DrawList& scratch = s.list;
    scratch.beginPass(PassKind::World, "ui objects");
    for (Drawable* d : drawables)
        if (d->isActiveAndEnabled()) diag::guarded("render", [&] { d->submit(scratch, toScreen); });
    scratch.sort();
    std::vector<UiVertex>& verts = s.verts;
    std::vector<int>& idx = s.idx;
    for (const DrawItem& it : scratch.passes().back().items) {
        verts.clear();
        idx.clear();
        for (const Vertex& v : scratch.vertices(it)) {
            Color c = toColor(v.color);
            c.a *= dc.alpha;
            verts.push_back({{v.x, v.y}, c, {v.u, v.v}});
        }
        // Items without indices use their vertices in order, so three vertices give 0, 1, 2; the
        // list would ignore a call with no indices.
        if (it.indexCount > 0)
            idx.assign(scratch.indices().begin() + it.firstIndex,
                       scratch.indices().begin() + it.firstIndex + it.indexCount);
        else
            for (int i = 0; i < static_cast<int>(verts.size()); ++i)
                idx.push_back(i);
        dc.list.addEngine(it.texture, it.blend, verts.data(), static_cast<int>(verts.size()), idx.data(),
                          static_cast<int>(idx.size()), dc.grayed || it.grayed);
    }
}

Vec2 Node::worldToLocal(Vec3 world, const CameraView& cam) const {
    Vec3 sp = cam.worldToScreen(world);
    return cameraScreenToLocal({sp.x, sp.y});
}

EngineWrapper::EngineWrapper(SceneObject* obj) {
    setObject(obj);
}

void EngineWrapper::setObject(SceneObject* obj) {
    obj_ = obj ? obj->ref() : ObjRef();
}

void Graph::setNativeObject(std::shared_ptr<EngineWrapper> w) {
    native_ = std::move(w);
    if (!native_) return;
    SceneObject* o = native_->object();
    // Creates the graph's own object if needed, so that the wrapped object has a parent under
    // which drawEngineObjects finds it.
    SceneObject* mine = engineObject();
    if (o && mine && o->parent() != mine) o->setParent(mine, false);
}

} // namespace plat::ui
