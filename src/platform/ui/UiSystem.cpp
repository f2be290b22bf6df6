/*
 * Ties the UI tree to the engine's frame through three phase hooks. The input phase gathers
 * touches into a queue and replays them on the root, the update phase passes unscaled time to it,
 * and the render phase builds a draw list that goes to a presenter or into the renderer's own
 * list. Touches come from a custom source if one is set and otherwise from the platform input.
 */
#include "platform/ui/UiSystem.h"

#include <cmath>

#include "platform/core/DesignSize.h"
#include "platform/input/Input.h"
#include "platform/input/InputService.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Texture.h"
#include "platform/ui/Tween.h"

namespace plat::ui {

UiSystem::UiSystem(Engine& e) : engine_(e), root_(std::make_shared<Root>()) {
    root_->setName("GRoot");
    root_->setScreenSize(kDesignSize.units().x, kDesignSize.units().y);
    root_->setDesignSize(kDesignSize.units().x, kDesignSize.units().y, Match::WidthOrHeight);
    // A toolkit made after the window opened starts at the window's size, not the design size.
    if (Renderer* r = e.findService<Renderer>()) {
        Vec2i sz = r->screenSize();
        // A size of zero is ignored, which leaves the design size in force.
        if (sz.x > 0 && sz.y > 0) setScreenSize(static_cast<float>(sz.x), static_cast<float>(sz.y));
    }
    // The hooks capture this and are registered under it as owner, which is how the destructor
    // finds them.
    e.addPhaseHook(
        Phase::UiInput, [this] { inputPhase(); }, 0, this);
    e.addPhaseHook(
        Phase::UiUpdate, [this] { updatePhase(engine_.time().unscaledDeltaTime()); }, 0, this);
    e.addPhaseHook(
        Phase::Render, [this] { renderPhase(); }, 50, this);
}

UiSystem::~UiSystem() {
    // Hooks go first so that no phase can call into a system being torn down. The ticker state is
    // static and outlives this object, hence the explicit reset after the root is disposed.
    engine_.removePhaseHooks(this);
    root_->dispose();
    Ticker::reset();
}

UiSystem* UiSystem::current() {
    Engine* e = Engine::current();
    return e ? e->findService<UiSystem>() : nullptr;
}

void UiSystem::setScreenSize(float w, float h) {
    root_->setScreenSize(w, h);
    root_->setDesignSize(kDesignSize.units().x, kDesignSize.units().y, Match::WidthOrHeight);
}

void UiSystem::queueTouch(int id, TouchPhase phase, Vec2 pos) {
    queue_.push_back({id, phase, pos});
}

void UiSystem::inputPhase() {
    // A custom source replaces the whole platform branch, including the window size check, so size
    // changes must then arrive through setScreenSize.
    if (source_)
        source_(*this);
    else if (Renderer* r = engine_.findService<Renderer>(); r && engine_.findService<InputService>()) {
        Input& input = engine_.service<InputService>().state();
        Vec2i sz = r->screenSize();
        if (sz.x > 0 && sz.y > 0 && (sz.x != root_->screenSize().x || sz.y != root_->screenSize().y))
            setScreenSize(static_cast<float>(sz.x), static_cast<float>(sz.y));
        float h = static_cast<float>(input.screenSize().y);
        for (const plat::TouchEvent& ev : input.touchEvents()) {
            // Turns the platform's upward y into the toolkit's downward y: with a height of 720,
            // an event at 700 becomes 20.
            Vec2 p{ev.position.x, h - ev.position.y};
            switch (ev.phase) {
            case plat::TouchPhase::Began:
                queueTouch(ev.id, TouchPhase::Began, p);
                break;
            case plat::TouchPhase::Moved:
                queueTouch(ev.id, TouchPhase::Moved, p);
                break;
            case plat::TouchPhase::Ended:
                queueTouch(ev.id, TouchPhase::Ended, p);
                break;
            case plat::TouchPhase::Canceled:
                queueTouch(ev.id, TouchPhase::Cancelled, p);
                break;
            // Nothing changed for this touch, so nothing is queued.
            case plat::TouchPhase::Stationary:
                break;
            }
        }
    }
    // Taken out before dispatch, so touches queued by a handler wait for the next input phase. The
    // clear is needed because a moved-from vector has no guaranteed content.
    auto q = std::move(queue_);
    queue_.clear();
    for (auto& t : q) {
        switch (t.phase) {
        case TouchPhase::Began:
            root_->touchBegin(t.id, t.pos);
            break;
        case TouchPhase::Moved:
            root_->touchMove(t.id, t.pos);
            break;
        case TouchPhase::Ended:
            root_->touchEnd(t.id, t.pos);
            break;
        case TouchPhase::Cancelled:
            root_->cancelTouch(t.id);
            break;
        }
    }
}

void UiSystem::updatePhase(float dt) {
    root_->update(dt);
}

void UiSystem::renderPhase() {
    root_->buildDrawList(list_);
    // A presenter takes the place of the renderer's list; the geometry is not sent to both.
    if (presenter_)
        presenter_(list_);
    else if (Renderer* r = engine_.findService<Renderer>())
        submitToEngine(list_, r->drawList());
}

void submitToEngine(const DrawList& ui, plat::DrawList& out) {
    out.beginPass(PassKind::Ui, "ui");
    std::vector<plat::Vertex> verts;
    std::vector<int32_t> idx;
    for (const DrawCmd& c : ui.cmds) {
        // Must come before the range scan, which reads the command's first index unconditionally.
        if (c.indexCount <= 0) continue;
        // Each command's own vertex range, re-indexed from 0.
        int lo = ui.indices[c.firstIndex], hi = lo;
        for (int i = 0; i < c.indexCount; ++i) {
            lo = std::min(lo, ui.indices[c.firstIndex + i]);
            hi = std::max(hi, ui.indices[c.firstIndex + i]);
        }
        verts.clear();
        idx.clear();
        // Copies just the vertices the command spans. Indices 8, 9, 10 give lo 8 and hi 10, so
        // three vertices are copied and the indices become 0, 1, 2.
        for (int v = lo; v <= hi; ++v) {
            const UiVertex& s = ui.vertices[v];
            verts.push_back({s.pos.x, s.pos.y, toColor32(s.color), s.uv.x, s.uv.y});
        }
        for (int i = 0; i < c.indexCount; ++i)
            idx.push_back(ui.indices[c.firstIndex + i] - lo);
        if (c.clipped)
            out.pushClip(
                {static_cast<int32_t>(std::floor(c.clip.x)), static_cast<int32_t>(std::floor(c.clip.y)),
                 static_cast<int32_t>(std::ceil(c.clip.w)), static_cast<int32_t>(std::ceil(c.clip.h))});
        // An engine texture set on the command wins over the toolkit texture; with neither, the
        // mesh goes out untextured.
        TexturePtr tex = c.engineTexture ? c.engineTexture : c.texture ? c.texture->engineTexture() : nullptr;
        DrawItem& it = out.addMesh(tex, verts, idx, c.blend);
        it.grayed = c.grayed;
        // Balances the push above within the same command, so the clip does not leak into the next
        // one.
        if (c.clipped) out.popClip();
    }
}

} // namespace plat::ui
