#include "ui/ToolsUI.h"

#include <memory>

#include "platform/ui/Root.h"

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
    float s = r ? r->contentScale() : 1.0f;
    plat::Vec2 g = node->localToGlobal({0, 0});
    float left = g.x / s - node->width() * node->pivotX();
    float top = g.y / s - node->height() * node->pivotY();
    float x = gPos.x / s, y = gPos.y / s;
    return left <= x && x <= left + node->width() && top <= y && y <= top + node->height();
}

void ToolsUI::registerTouch(Node* node, KVTouchCallback callback) {
    if (!node || node->isDisposed()) return;
    auto ctx = std::make_shared<KVTouchEventContext>();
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
        ctx->bClick = true;
        callback(*ctx);
        ctx->bClick = false;
    });
    node->onTouchBegin().add([=](EventContext& e) {
        if (!alive()) return;
        ctx->curPos = ctx->startPos = e.position;
        ctx->bBegin = ctx->bTouch = true;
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
        if (isContainGPosFgui(n, e.position))
            ctx->bEnd = true;
        else
            ctx->bCancel = true;
        callback(*ctx);
        ctx->bEnd = ctx->bCancel = ctx->bTouch = false;
    });
}
