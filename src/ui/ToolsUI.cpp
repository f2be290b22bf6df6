/*
 * Static helpers that views call for touch input, coordinate conversion, tweens and painting.
 * Curve flights sample the curve once into a list of points, and a 0 to 1 tween then walks that
 * list through lerpPath. Node tweens go through one template that holds the node weakly and tags
 * the tween with it, and killTweens later finds tweens by that tag. The point conversions start
 * from a camera screen point, flip y, and can go on down the parent chain into a node's local
 * space.
 */
#include "ui/ToolsUI.h"

#include <cmath>
#include <memory>

#include "battle/BezierUtil.h"
#include "core/KVMath.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "ui/Director.h"

using namespace plat::ui;

plat::Vec2 ToolsUI::stageCenter() {
    Root* r = Root::inst();
    return r ? plat::Vec2{r->width() / 2, r->height() / 2} : plat::Vec2{};
}

plat::Vec2 ToolsUI::getOffsetCenter(float offsetX, float offsetY) {
    plat::Vec2 c = stageCenter();
    return {c.x + offsetX, c.y + offsetY};
}

bool ToolsUI::isContainGPosFgui(Node* node, plat::Vec2 gPos) {
    if (!node || node->isDisposed()) return false;
    Root* r = node->root();
    // Global points are in screen pixels while width and height are in root units, so both points
    // are divided by the content scale before they are compared. At scale 2, a touch at x = 300 is
    // tested as 150. A node outside a root uses 1.
    float s = r ? r->contentScale() : 1.0f;
    plat::Vec2 g = node->localToGlobal({0, 0});
    float left = g.x / s - node->width() * node->pivotX();
    float top = g.y / s - node->height() * node->pivotY();
    float x = gPos.x / s, y = gPos.y / s;
    // The edges count as inside.
    return left <= x && x <= left + node->width() && top <= y && y <= top + node->height();
}

// Clearing comes first, so click handlers bound earlier on this node are lost, including those
// from ExportViewTool::bindClickFunc. Register touches before binding other clicks.
void ToolsUI::registerTouch(Node* node, KVTouchCallback callback) {
    if (!node || node->isDisposed()) return;
    auto ctx = std::make_shared<KVTouchEventContext>();
    // The node stores these listeners, so a strong pointer in them would keep the node alive
    // through a cycle.
    std::weak_ptr<Node> weak = node->weak_from_this();
    auto alive = [weak]() -> Node* {
        auto n = weak.lock();
        return n && !n->isDisposed() ? n.get() : nullptr;
    };
    node->onClick().clear();
    node->onTouchBegin().clear();
    node->onTouchMove().clear();
    node->onTouchEnd().clear();
    node->onClick().add([=](EventContext& e) {
        if (!alive()) return;
        ctx->curPos = e.position;
        // The event flags are raised just for the duration of the callback, which is how a single
        // callback tells a click from a begin, move or end.
        ctx->bClick = true;
        callback(*ctx);
        ctx->bClick = false;
    });
    node->onTouchBegin().add([=](EventContext& e) {
        if (!alive()) return;
        // startPos is written here alone, so later callbacks can measure the drag as curPos -
        // startPos.
        ctx->curPos = ctx->startPos = e.position;
        ctx->bBegin = ctx->bTouch = true;
        // Capturing the touch keeps move and end events coming after the finger leaves the node;
        // the inside test on release depends on that.
        e.captureTouch();
        callback(*ctx);
        ctx->bBegin = false;
    });
    node->onTouchMove().add([=](EventContext& e) {
        if (!alive()) return;
        ctx->curPos = e.position;
        ctx->bMove = true;
        callback(*ctx);
        ctx->bMove = false;
    });
    node->onTouchEnd().add([=](EventContext& e) {
        Node* n = alive();
        if (!n) return;
        ctx->curPos = e.position;
        // A release over the node reports bEnd, one outside it bCancel. bTouch is still true
        // during this callback and drops after it.
        if (isContainGPosFgui(n, e.position))
            ctx->bEnd = true;
        else
            ctx->bCancel = true;
        callback(*ctx);
        ctx->bEnd = ctx->bCancel = ctx->bTouch = false;
    });
}

// ---- Bezier flights and paths ----------------------------------------------------------------

plat::Vec3 ToolsUI::lerpPath(const std::vector<plat::Vec3>& path, float t) {
    if (path.empty()) return {};
    t = std::clamp(t, 0.0f, 1.0f);
    if (path.size() == 1 || t == 0) return path.front();
    if (t == 1) return path.back();
    // Samples are spaced evenly in t, not by distance, so wider gaps between points move faster.
    // With 5 points and t = 0.6, u is 2.4, so the result lies 0.4 of the way from path[2] to
    // path[3].
    const float u = t * static_cast<float>(path.size() - 1);
    const auto a = static_cast<size_t>(std::floor(u));
    const auto b = static_cast<size_t>(std::ceil(u));
    // u fell exactly on a sample, so there is nothing to blend.
    if (a == b) return path[a];
    const float k = u - static_cast<float>(a);
    return path[a] + (path[b] - path[a]) * k;
}

namespace {
ToolsUI::FloatTween pathTween(float time, std::vector<plat::Vec3> path, ToolsUI::Vec3Setter setter) {
    // The progress value is shared because the getter, the setter and the update handler outlive
    // this call. No target is set on this tween, so killTweens on a node does not reach it: keep
    // the returned tween to stop it, and let the setter check that what it moves still exists.
    auto value = std::make_shared<float>(0.0f);
    auto tw = plat::tw::to<float>([value] { return *value; }, [value](const float& v) { *value = v; }, 1.0f,
                                  time);
    tw->setFrom(0.0f);
    tw->onUpdate([value, path = std::move(path), setter = std::move(setter)] {
        if (setter) setter(ToolsUI::lerpPath(path, *value));
    });
    return tw;
}
} // namespace

ToolsUI::FloatTween ToolsUI::createBezier(float time, plat::Vec3 from, plat::Vec3 to, Vec3Setter setter,
                                          float radiusRate, int pathCount) {
    // The distance sets how far the curve swings: endpoints 500 apart with radiusRate 0.5 give a
    // control radius of 250 at a random angle. z is not random: from 10 to 20 at the same rate it
    // is 15.
    const float d = (to - from).magnitude();
    const float a = KVMath::random(0.0f, 2.0f * plat::PI);
    const plat::Vec3 ctrl{d * radiusRate * std::cos(a), d * radiusRate * std::sin(a),
                          from.z + (to.z - from.z) * radiusRate};
    return pathTween(time, BezierUtil::GetBezier2Path(from, ctrl, to, pathCount), std::move(setter));
}

ToolsUI::FloatTween ToolsUI::createBezier(float time, plat::Vec3 start, plat::Vec3 ctrl, plat::Vec3 end,
                                          Vec3Setter setter, int pathCount) {
    return pathTween(time, BezierUtil::GetBezier2Path(start, ctrl, end, pathCount), std::move(setter));
}

// ---- conversions -----------------------------------------------------------------------------

plat::Vec3 ToolsUI::worldToUIScreenPoint(plat::Vec3 worldPos, const plat::Camera* camera) {
    if (!camera) return {};
    const plat::CameraView v = camera->view();
    const plat::Vec3 p = v.worldToScreen(worldPos);
    // The result stays in screen pixels, with no content scale applied, unlike worldToLocalPoint.
    // On a screen 1080 high, a camera y of 1000 becomes 80.
    return {p.x, v.screenHeight - p.y, p.z};
}

namespace {
// A root point in the node's local space, parents first.
plat::Vec2 rootToLocal(const Node* n, plat::Vec2 p) {
    const Component* parent = n->parent();
    // The topmost node ends the recursion; its space is the one p is already in.
    if (!parent) return p;
    p = rootToLocal(parent, p);
    // p is now in the parent's space. Removing the child offset gives the coordinates in which the
    // parent places its children, and fromParent then undoes this node's own placement.
    return n->fromParent(p - parent->childOffset());
}
} // namespace

plat::Vec2 ToolsUI::worldToLocalPoint(plat::Vec3 world) {
    return worldToLocalPoint(Director::getLayer(0), world);
}

plat::Vec2 ToolsUI::worldToLocalPoint(const Node* obj, plat::Vec3 world) {
    if (!obj) return {};
    const plat::Camera* cam = plat::Camera::main();
    if (!cam) return {};
    // The toolkit's conversion (camera screen point, y flipped, content scale, then each parent
    // down to the node), walked without a scratch list so a per-frame caller allocates nothing.
    // Local points start at the node's top-left whatever its pivot, so no pivot offset is added.
    const plat::Vec3 s = cam->view().worldToScreen(world);
    const Root* r = obj->root();
    const float h = r ? r->screenSize().y : 0.0f;
    // The fallback to 1 avoids a division by zero. With a screen height of 1080 and scale 1.5, the
    // camera point (300, 780) flips to (300, 300) and becomes (200, 200) in root units.
    const float k = r && r->contentScale() != 0 ? r->contentScale() : 1.0f;
    return rootToLocal(obj, plat::Vec2{s.x, h - s.y} / k);
}

float ToolsUI::worldDirToRotation(plat::Vec3 dir) {
    const float len = dir.magnitude();
    if (len <= 0) return 0;
    // acos gives 0 to 180 degrees away from up, and the sign of x then picks the side: (1, 0, 0)
    // gives 90, (-1, 0, 0) gives -90. The clamp matters because rounding can push the ratio just
    // past 1, where acos returns NaN.
    const float r = std::acos(std::clamp(dir.y / len, -1.0f, 1.0f)) * 57.29578f;
    return dir.x < 0 ? -r : r;
}

// ---- tweens of node properties ---------------------------------------------------------------

namespace {
// Shared base of the property tweens. The node must already be owned by a shared_ptr, otherwise
// the weak pointer is empty and the tween runs without touching anything; a null node behaves the
// same way. Once the node is gone the getter yields a zero value and the setter does nothing.
template <class T, class Get, class Set>
std::shared_ptr<plat::tw::Tweener<T>> nodeTween(Node* node, Get get, Set set, T end, float duration) {
    std::weak_ptr<Node> weak = node ? node->weak_from_this() : std::weak_ptr<Node>();
    auto alive = [weak] {
        auto n = weak.lock();
        return n && !n->isDisposed() ? n : nullptr;
    };
    auto tw = plat::tw::to<T>(
        [alive, get]() -> T {
            auto n = alive();
            return n ? get(*n) : T{};
        },
        [alive, set](const T& v) {
            if (auto n = alive()) set(*n, v);
        },
        end, duration);
    // The tag is what killTweens matches, and the predicate tells the tween library whether the
    // target still lives.
    tw->setTarget(node, [alive] { return alive() != nullptr; });
    return tw;
}
} // namespace

ToolsUI::FloatTween ToolsUI::tweenAlpha(Node* node, float to, float duration) {
    return nodeTween<float>(
        node, [](Node& n) { return n.alpha(); }, [](Node& n, float v) { n.setAlpha(v); }, to, duration);
}

ToolsUI::Vec2Tween ToolsUI::tweenScale(Node* node, plat::Vec2 to, float duration) {
    return nodeTween<plat::Vec2>(
        node, [](Node& n) { return n.scale(); }, [](Node& n, plat::Vec2 v) { n.setScale(v.x, v.y); }, to,
        duration);
}

ToolsUI::FloatTween ToolsUI::tweenScaleY(Node* node, float to, float duration) {
    return nodeTween<float>(
        node, [](Node& n) { return n.scaleY(); }, [](Node& n, float v) { n.setScaleY(v); }, to, duration);
}

ToolsUI::FloatTween ToolsUI::tweenY(Node* node, float to, float duration) {
    return nodeTween<float>(
        node, [](Node& n) { return n.y(); }, [](Node& n, float v) { n.setY(v); }, to, duration);
}

ToolsUI::Vec2Tween ToolsUI::tweenXY(Node* node, plat::Vec2 to, float duration) {
    return nodeTween<plat::Vec2>(
        node, [](Node& n) { return n.xy(); }, [](Node& n, plat::Vec2 v) { n.setXY(v); }, to, duration);
}

// Reaches the property tweens above as well as sequences from keptSequence and playBreathe, since
// they carry the node as target. A null node kills nothing and returns 0.
int ToolsUI::killTweens(const Node* node, bool complete) {
    return node ? plat::tw::TweenManager::main().killByTarget(node, complete) : 0;
}

// owner must not be null: it is dereferenced at once, unlike the node in playBreathe.
std::shared_ptr<plat::tw::Sequence> ToolsUI::keptSequence(Node* owner) {
    auto s = plat::tw::TweenManager::main().sequence();
    std::weak_ptr<Node> weak = owner->weak_from_this();
    s->setAutoKill(false);
    s->setTarget(owner, [weak] {
        auto n = weak.lock();
        return n && !n->isDisposed();
    });
    return s;
}

std::shared_ptr<plat::tw::Sequence> ToolsUI::playBreathe(Node* node, float smallScale, float bigScale,
                                                         float time, int loop,
                                                         std::function<void()> callback) {
    auto seq = plat::tw::TweenManager::main().sequence();
    // setFrom makes the first half start at smallScale whatever the node's current scale is. The
    // second half has no setFrom and continues from where the first ended. One loop lasts twice
    // `time`, so 0.5 with 3 loops takes 3 seconds.
    seq->append(tweenScale(node, {bigScale, bigScale}, time)->setFrom({smallScale, smallScale}));
    seq->append(tweenScale(node, {smallScale, smallScale}, time));
    seq->setLoops(loop);
    std::weak_ptr<Node> weak = node ? node->weak_from_this() : std::weak_ptr<Node>();
    seq->setTarget(node, [weak] {
        auto n = weak.lock();
        return n && !n->isDisposed();
    });
    // With loop -1 the sequence has no end, so the callback is not reached.
    if (callback) seq->onComplete(std::move(callback));
    return seq;
}

// ---- painting --------------------------------------------------------------------------------

void ToolsUI::drawToTexture(Node* obj, float scale, std::function<void(std::shared_ptr<plat::Texture>)> callback) {
    plat::Engine* e = plat::Engine::current();
    // The object serves as a condition here; nothing is read from it.
    plat::SceneObject* mainObj = e ? e->world().findRoot("Main") : nullptr;
    if (!mainObj || !obj || obj->isDisposed()) {
        // This call happens before drawToTexture returns, while the normal path answers later, so
        // a caller must have its state ready beforehand.
        if (callback) callback(nullptr);
        return;
    }
    std::weak_ptr<Node> weak = obj->weak_from_this();
    // Painting mode now, the pixels one frame later (on real time, so a paused game still paints).
    auto step = std::make_shared<float>(0.0f);
    // A zero-length tween used as a timer: the value it moves is not read, and just its completion
    // counts.
    auto wait = plat::tw::to<float>([step] { return *step; }, [step](const float& v) { *step = v; }, 1.0f, 0.0f);
    wait->setUpdate(plat::tw::UpdateType::Unscaled);
    wait->onComplete([weak, scale, callback] {
        auto n = weak.lock();
        std::shared_ptr<plat::Texture> out;
        // The node may have been disposed during the wait. Then, or when painting yields no
        // bitmap, out stays null and the callback is still called.
        if (n && !n->isDisposed()) {
            plat::ui::UiTexturePtr t = plat::ui::paintToTexture(*n, scale);
            if (t && t->bitmap()) {
                const auto& b = *t->bitmap();
                out = plat::Texture::create(b.width, b.height, b.rgba, "drawToTexture");
            }
        }
        if (callback) callback(out);
    });
}
