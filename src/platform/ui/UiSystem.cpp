#include "platform/ui/UiSystem.h"

#include "platform/ui/Tween.h"

namespace plat::ui {

UiSystem::UiSystem(Engine& e) : engine_(e), root_(std::make_shared<Root>()) {
    root_->setName("GRoot");
    root_->setScreenSize(1024, 576);
    root_->setDesignSize(1024, 576, Match::WidthOrHeight);
    e.addPhaseHook(Phase::UiInput, [this] { inputPhase(); }, 0, this);
    e.addPhaseHook(Phase::UiUpdate, [this] { updatePhase(engine_.time().unscaledDeltaTime()); }, 0, this);
    e.addPhaseHook(Phase::Render, [this] { renderPhase(); }, 0, this);
}

UiSystem::~UiSystem() {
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
    root_->setDesignSize(1024, 576, Match::WidthOrHeight);
}

void UiSystem::queueTouch(int id, TouchPhase phase, Vec2 pos) { queue_.push_back({id, phase, pos}); }

void UiSystem::inputPhase() {
    if (source_) source_(*this);
    auto q = std::move(queue_);
    queue_.clear();
    for (auto& t : q) {
        switch (t.phase) {
        case TouchPhase::Began: root_->touchBegin(t.id, t.pos); break;
        case TouchPhase::Moved: root_->touchMove(t.id, t.pos); break;
        case TouchPhase::Ended: root_->touchEnd(t.id, t.pos); break;
        case TouchPhase::Cancelled: root_->cancelTouch(t.id); break;
        }
    }
}

void UiSystem::updatePhase(float dt) { root_->update(dt); }

void UiSystem::renderPhase() {
    root_->buildDrawList(list_);
    if (presenter_) presenter_(list_);
}

} // namespace plat::ui
