/*
 * Gives a toolkit node a press effect and passes visibility, position and alpha through to it.
 * setGuiNode attaches the touch listeners, which lead to onPress and onRelease. Without a node the
 * getters answer false or 0 and the setters do nothing.
 */
#include "ui/ScaleButton.h"

#include "platform/ui/Tween.h"

using namespace plat::ui;

ScaleButton* ScaleButton::setGuiNode(Node* node) {
    _guiNode = node ? NodeRef<>(node->shared_from_this()) : NodeRef<>();
    if (!node) return this;
    // The listeners stay with the node and may outlast this button, so they look it up through a
    // reference at each event instead of capturing this.
    plat::CompRef<ScaleButton> ref = refAs<ScaleButton>();
    node->onTouchBegin().add([ref](EventContext&) {
        if (ScaleButton* s = ref.get()) s->onPress();
    });
    node->onTouchEnd().add([ref](EventContext&) {
        if (ScaleButton* s = ref.get()) s->onRelease();
    });
    node->onRollOut().add([ref](EventContext&) {
        if (ScaleButton* s = ref.get()) s->onRelease();
    });
    return this;
}

void ScaleButton::onPress() {
    bTouchBegin = true;
    if (bTween && _guiNode) UiTween::scale(_guiNode.get(), {1.1f, 1.1f}, 0.05f);
}

void ScaleButton::onRelease() {
    // Rolling out and lifting the finger can both follow one press, and a roll-out can come
    // without any press. The flag lets the scale go back once for each press.
    if (!bTouchBegin) return;
    bTouchBegin = false;
    if (bTween && _guiNode) UiTween::scale(_guiNode.get(), {1, 1}, 0.05f)->setEase(Ease::OutBack);
}

bool ScaleButton::visible() const {
    return _guiNode ? _guiNode->visible() : false;
}
void ScaleButton::setVisible(bool v) {
    if (_guiNode) _guiNode->setVisible(v);
}
float ScaleButton::x() const {
    return _guiNode ? _guiNode->x() : 0.0f;
}
void ScaleButton::setX(float v) {
    if (_guiNode) _guiNode->setX(v);
}
float ScaleButton::y() const {
    return _guiNode ? _guiNode->y() : 0.0f;
}
void ScaleButton::setY(float v) {
    if (_guiNode) _guiNode->setY(v);
}
float ScaleButton::alpha() const {
    return _guiNode ? _guiNode->alpha() : 0.0f;
}
void ScaleButton::setAlpha(float v) {
    if (_guiNode) _guiNode->setAlpha(v);
}
