// UI tools: one touch callback per node, the stage centre, containment of global points.
#pragma once

#include <functional>

#include "platform/core/DesignSize.h"
#include "platform/core/Math.h"
#include "platform/ui/Node.h"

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
    static plat::Vec2 stageCenter();
    static plat::Vec2 getOffsetCenter(float offsetX, float offsetY);
    // Replaces the node's click and touch listeners by four that report through one context.
    static void registerTouch(plat::ui::Node* node, KVTouchCallback callback);
    static bool isContainGPosFgui(plat::ui::Node* node, plat::Vec2 gPos);
};
