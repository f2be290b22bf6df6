// The engine objects behind UI nodes.
#include "platform/core/Engine.h"
#include "platform/render/CameraMath.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Node.h"
#include "platform/ui/Widgets.h"

namespace plat::ui {

SceneObject* Node::engineObject() {
    if (disposed_) return nullptr;
    if (SceneObject* o = engineObj_.get()) return o;
    Engine* e = Engine::current();
    if (!e || !e->worldIfAlive()) return nullptr;
    World& w = e->world();
    SceneObject* parentObj = parent_ ? parent_->engineObject() : nullptr;
    SceneObject* o = parentObj ? w.createObject(name_, parentObj) : w.createObjectIn(w.uiScene(), name_);
    o->setLayer(Layers::UI);
    engineObj_ = o->ref();
    writeEngineTransform();
    syncEngineActive();
    return o;
}

void Node::writeEngineTransform() {
    SceneObject* o = engineObj_.get();
    if (!o) return;
    Transform& t = o->transform();
    Vec2 tl = topLeft();
    Vec3 p = t.localPosition();
    p.x = tl.x;
    p.y = -tl.y;
    t.setLocalPosition(p);
    t.setLocalScale({sx_, sy_, 1});
    t.setLocalEulerAngles({0, 0, -rotation_});
    lastWritten_ = p;
}

void Node::syncFromEngine() {
    SceneObject* o = engineObj_.get();
    if (!o) return;
    Vec3 p = o->transform().localPosition();
    if (p.x == lastWritten_.x && p.y == lastWritten_.y) return;
    Vec2 tl{p.x, -p.y};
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
    engineObj_ = ObjRef();
    if (!o) return;
    if (Engine* e = Engine::current())
        if (World* w = e->worldIfAlive()) w->destroyImmediate(o);
}

Vec2 Node::worldToLocal(Vec3 world, const CameraView& cam) const {
    Vec3 sp = cam.worldToScreen(world);
    return cameraScreenToLocal({sp.x, sp.y});
}

EngineWrapper::EngineWrapper(SceneObject* obj) { setObject(obj); }

void EngineWrapper::setObject(SceneObject* obj) { obj_ = obj ? obj->ref() : ObjRef(); }

void Graph::setNativeObject(std::shared_ptr<EngineWrapper> w) {
    native_ = std::move(w);
    if (!native_) return;
    SceneObject* o = native_->object();
    SceneObject* mine = engineObject();
    if (o && mine && o->parent() != mine) o->setParent(mine, false);
}

} // namespace plat::ui
