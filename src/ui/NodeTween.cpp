/*
 * Builds tweens that reach their node through a checked reference, so a step that runs after the
 * node has gone reads zero and writes nothing. The raw node pointer serves as the tag on each
 * tween or sequence, and kill() looks tweens up by it. The liveness test passed with the tag tells
 * the tween manager when the node no longer exists.
 */
#include "ui/NodeTween.h"

namespace NodeTween {

namespace {
// Scale reads the x axis alone, since set() writes one value to both axes.
float get(plat::ui::Node* n, Prop p) {
    switch (p) {
    case Prop::X: return n->x();
    case Prop::Y: return n->y();
    case Prop::Alpha: return n->alpha();
    case Prop::Scale: return n->scaleX();
    case Prop::Rotation: return n->rotation();
    }
    return 0;
}
void set(plat::ui::Node* n, Prop p, float v) {
    switch (p) {
    case Prop::X: n->setX(v); break;
    case Prop::Y: n->setY(v); break;
    case Prop::Alpha: n->setAlpha(v); break;
    case Prop::Scale: n->setScale(v, v); break;
    case Prop::Rotation: n->setRotation(v); break;
    }
}
} // namespace

std::shared_ptr<plat::tw::Tweener<float>> to(plat::ui::Node* node, Prop prop, float end, float duration,
                                              std::optional<float> from) {
    // A null node gives an empty reference, so the liveness test is false from the start.
    plat::ui::NodeRef<> ref = node ? node->weak_from_this().lock() : nullptr;
    auto t = plat::tw::TweenManager::main().to<float>(
        [ref, prop]() -> float {
            plat::ui::Node* n = ref.get();
            return n ? get(n, prop) : 0.0f;
        },
        [ref, prop](const float& v) {
            if (plat::ui::Node* n = ref.get()) set(n, prop, v);
        },
        end, duration);
    if (from) t->setFrom(*from);
    t->setTarget(node, [ref] { return ref.get() != nullptr; });
    return t;
}

std::shared_ptr<plat::tw::Tweener<plat::Vec2>> moveTo(plat::ui::Node* node, plat::Vec2 end, float duration) {
    plat::ui::NodeRef<> ref = node ? node->weak_from_this().lock() : nullptr;
    auto t = plat::tw::TweenManager::main().to<plat::Vec2>(
        [ref]() -> plat::Vec2 {
            plat::ui::Node* n = ref.get();
            return n ? n->xy() : plat::Vec2{};
        },
        [ref](const plat::Vec2& v) {
            if (plat::ui::Node* n = ref.get()) n->setXY(v);
        },
        end, duration);
    t->setTarget(node, [ref] { return ref.get() != nullptr; });
    return t;
}

std::shared_ptr<plat::tw::Sequence> keptSequence(plat::ui::Node* owner) {
    auto s = plat::tw::TweenManager::main().sequence();
    plat::ui::NodeRef<> ref = owner ? owner->weak_from_this().lock() : nullptr;
    s->setAutoKill(false);
    s->setTarget(owner, [ref] { return ref.get() != nullptr; });
    return s;
}

// Sequences from keptSequence() carry the same tag, so they end here too, although they survive
// their own completion.
void kill(plat::ui::Node* node) {
    if (node) plat::tw::TweenManager::main().killByTarget(node);
}

} // namespace NodeTween
