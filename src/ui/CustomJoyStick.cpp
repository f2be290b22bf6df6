/*
 * Turns one finger's gesture into JoyStick direction input and draws it with two sprites. A touch
 * starts the direction at the finger's local point, moves update it, and the end fades the sprites
 * and stops it. JoyStick::activeDir is shared with other input sources and gates each step, while
 * touchId ties the gesture to its finger.
 */
#include "ui/CustomJoyStick.h"

#include "battle/GameManager.h"
#include "core/Seams.h"
#include "ui/JoyStick.h"
#include "ui/ToolsUI.h"

using namespace plat::ui;

void CustomJoyStick::getExportNodeNames() {
    runBinding([this](NodeBinder& b) {
        b.node("cc_touchArea", touchArea);
        b.node("cc_spriteBg", spriteBg);
        b.node("cc_spriteCenter", spriteCenter);
    });
}

void CustomJoyStick::onCreate() {
    onTouchBegin().add([this](EventContext& e) { touchBegan(e); });
    onTouchMove().add([this](EventContext& e) { touchMoved(e); });
    onTouchEnd().add([this](EventContext& e) { touchEnded(e); });
    if (spriteBg) spriteBg->setAlpha(0);
    if (spriteCenter) spriteCenter->setAlpha(0);
    if (touchArea) touchArea->setVisible(false);
    JoyStick::isUiMode = true;
}

void CustomJoyStick::fade(float to) {
    for (Node* n : {static_cast<Node*>(spriteBg.get()), static_cast<Node*>(spriteCenter.get())}) {
        if (!n) continue;
        // A running fade is stopped first, or two tweens would write the same alpha.
        ToolsUI::killTweens(n);
        ToolsUI::tweenAlpha(n, to, kFadeTime);
    }
}

void CustomJoyStick::touchBegan(EventContext& e) {
    // A gesture of another finger or of the keys is running.
    if (JoyStick::activeDir) return;
    touchId = e.touchId;
    const plat::Vec2 p = globalToLocal(e.position);
    touchStart = p;
    JoyStick::startDir(p);
    if (spriteBg) spriteBg->setXY(p);
    if (spriteCenter) spriteCenter->setXY(p);
    e.captureTouch();
    // Only the drawing depends on this setting; the direction input has already started.
    if (GameManager::bJoyStick()) fade(1);
}

void CustomJoyStick::touchMoved(EventContext& e) {
    if (!JoyStick::activeDir || e.touchId != touchId) return;
    JoyStick::moveDir(globalToLocal(e.position));
    // The centre follows the computed direction from the start point, not the finger itself.
    if (spriteCenter) spriteCenter->setXY(touchStart + JoyStick::uiDirection * JoyStick::offset);
}

void CustomJoyStick::touchEnded(EventContext& e) {
    if (e.touchId != touchId || !JoyStick::activeDir) return;
    Seams::battle.GameManager_updateClickBuilding();
    touchId = -1;
    fade(0);
    JoyStick::endDir();
}

// Ends the gesture without a touch event, whichever finger holds it, and skips the building click
// update.
void CustomJoyStick::endTouch() {
    touchId = -1;
    fade(0);
    JoyStick::endDir();
}

void CustomJoyStick::dispose() {
    // A repeated call stops here, so it cannot clear activeDir for a gesture begun elsewhere
    // since.
    if (isDisposed()) return;
    CustomComponent::dispose();
    // The hero stops; worldDirection keeps its value until the next gesture.
    JoyStick::activeDir = false;
}
