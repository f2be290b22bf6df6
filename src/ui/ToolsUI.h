// UI tools: one touch callback per node, the stage centre, containment of global points, Bezier
// flights, conversions between world, screen and UI points, arrow rotation, the breathing
// animation, tweens of node properties on the game's (scaled) tweening library, and painting a
// node into a texture.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/DesignSize.h"
#include "platform/core/Math.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tweener.h"
#include "platform/ui/Node.h"

namespace plat {
class Camera;
class Texture;
} // namespace plat

// UI constants of the design surface.
struct GConst {
    static constexpr float designWidth = plat::kDesignSize.units().x;
    static constexpr float designHeight = plat::kDesignSize.units().y;
    static constexpr float maxUiHeight = 648;
    static inline bool daren_mode = false;
};

// The touch state that a registered node's callbacks share.
struct KVTouchEventContext {
    bool bBegin = false, bMove = false, bCancel = false, bEnd = false, bClick = false;
    plat::Vec2 curPos, startPos;
    bool bTouch = false;
};

using KVTouchCallback = std::function<void(KVTouchEventContext&)>;

class ToolsUI {
  public:
    using FloatTween = std::shared_ptr<plat::tw::Tweener<float>>;
    using Vec2Tween = std::shared_ptr<plat::tw::Tweener<plat::Vec2>>;
    using Vec3Setter = std::function<void(plat::Vec3)>;

    static plat::Vec2 stageCenter();
    static plat::Vec2 getOffsetCenter(float offsetX, float offsetY);
    // Replaces the node's click and touch listeners by four that report through one context.
    static void registerTouch(plat::ui::Node* node, KVTouchCallback callback);
    static bool isContainGPosFgui(plat::ui::Node* node, plat::Vec2 gPos);

    // A tween of `time` seconds calling `setter` along a random quadratic curve from `from` to
    // `to` (`pathCount` samples); the control point is not offset from the endpoints.
    static FloatTween createBezier(float time, plat::Vec3 from, plat::Vec3 to, Vec3Setter setter,
                                   float radiusRate, int pathCount);
    // The same along the curve with the given control point.
    static FloatTween createBezier(float time, plat::Vec3 start, plat::Vec3 ctrl, plat::Vec3 end,
                                   Vec3Setter setter, int pathCount);
    // A position along a polyline at t in [0, 1]; zero for an empty path.
    static plat::Vec3 lerpPath(const std::vector<plat::Vec3>& path, float t);

    // The camera's screen point with y from the top: (x, screen height - y, z); zero without a camera.
    static plat::Vec3 worldToUIScreenPoint(plat::Vec3 worldPos, const plat::Camera* camera);
    // A world point in the bottom layer's local space.
    static plat::Vec2 worldToLocalPoint(plat::Vec3 world);
    // A world point through the main camera in the node's local space.
    static plat::Vec2 worldToLocalPoint(const plat::ui::Node* obj, plat::Vec3 world);
    // Degrees that turn an upward node towards the world direction (clockwise on screen).
    static float worldDirToRotation(plat::Vec3 dir);

    // A kept sequence: not killed when it completes, replayed by restart(); it dies with its node.
    static std::shared_ptr<plat::tw::Sequence> keptSequence(plat::ui::Node* owner);
    // smallScale -> bigScale -> smallScale, each half in `time`, `loop` times (-1 for ever).
    static std::shared_ptr<plat::tw::Sequence> playBreathe(plat::ui::Node* node, float smallScale,
                                                           float bigScale, float time, int loop,
                                                           std::function<void()> callback = {});

    // Node properties on the tweening library: the tween is tagged with the node and stops
    // touching it once the node is gone.
    static FloatTween tweenAlpha(plat::ui::Node* node, float to, float duration);
    static Vec2Tween tweenScale(plat::ui::Node* node, plat::Vec2 to, float duration);
    static FloatTween tweenScaleY(plat::ui::Node* node, float to, float duration);
    static FloatTween tweenY(plat::ui::Node* node, float to, float duration);
    static Vec2Tween tweenXY(plat::ui::Node* node, plat::Vec2 to, float duration);
    static int killTweens(const plat::ui::Node* node, bool complete = false);

    // Paints the node into a readable RGBA texture one frame later; without the persistent main
    // object (or once the node is gone) the callback gets nothing at once.
    static void drawToTexture(plat::ui::Node* obj, float scale,
                              std::function<void(std::shared_ptr<plat::Texture>)> callback);
};
