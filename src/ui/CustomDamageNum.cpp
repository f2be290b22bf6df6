/*
 * Draws two kinds of short-lived battle numbers and reuses their widgets. Damage numbers live in a
 * static list under one shared root; playItem takes a new or the oldest widget, sets its text,
 * restarts its tween and places it. The score pop-up runs a kept sequence and, at its end, leaves
 * its parent and puts itself into the pool. Both build their tween paused in onCreate, and play
 * restarts it.
 */
#include "ui/CustomDamageNum.h"

#include <algorithm>
#include <charconv>

#include "core/Pool.h"
#include "platform/render/Camera.h"
#include "platform/sys/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "progression/mgrAlert.h"
#include "ui/Director.h"
#include "ui/ToolsUI.h"


// ---- damage numbers ------------------------------------------------------------------------

void CustomDamageNum::init() {
    // Repeat calls keep the existing root, so playItem can call this on demand.
    if (centerNode) return;
    centerNode = std::make_shared<plat::ui::Component>();
    centerNode->setName(ROOT_NAME);
    if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::BOTTOM)) layer->addChild(centerNode);
    centerNode->setXY(ToolsUI::stageCenter());
}

void CustomDamageNum::resetForTest() {
    for (auto& n : itemList)
        if (n) ToolsUI::killTweens(n.get());
    itemList.clear();
    if (centerNode) centerNode->dispose();
    centerNode.reset();
}

void CustomDamageNum::playItem(const std::string& text, plat::Vec3 worldPos, plat::Color color) {
    if (!centerNode) init();
    std::shared_ptr<CustomDamageNum> item;
    if (static_cast<int>(itemList.size()) >= max_size) {
        // The oldest goes to the back in place: a full list never allocates.
        item = std::move(itemList.front());
        // The front slot is empty after the move, and shifting the others down fills it. With 200
        // entries, entry 1 becomes 0 and entry 199 becomes 198, which leaves slot 199 for the
        // reused widget.
        std::move(itemList.begin() + 1, itemList.end(), itemList.begin());
        itemList.back() = item;
    } else {
        item = std::dynamic_pointer_cast<CustomDamageNum>(plat::ui::Package::createObject("main", "CustomDamageNum"));
        if (!item) {
            plat::Log::error("CustomDamageNum.playItem: ui://main/CustomDamageNum does not build its class");
            return;
        }
        centerNode->addChild(item);
        itemList.push_back(item);
    }
    if (item->textDamage) {
        item->textDamage->setText(text);
        item->textDamage->setColor(color);
    }
    item->play();
    plat::Vec2 local{};
    if (plat::Camera* cam = plat::Camera::main()) local = centerNode->worldToLocal(worldPos, cam->view());
    // The tween moves the inner text, so the widget's own position is free to hold the world
    // point. Without a camera, local stays 0, 0 and the number appears at the root's origin,
    // shifted by -20.
    item->setXY(local.x, local.y - 20);
}

void CustomDamageNum::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_textDamage", textDamage); });
}

void CustomDamageNum::onCreate() {
    isDone = true;
    if (!textDamage) return;
    // One kept tween over the whole 0.6 s: 0.3 s rising and growing, then 0.3 s fading and
    // shrinking, each half on the default easing.
    plat::ui::NodeRef<plat::ui::TextField> ref = textDamage;
    // The value runs from 0 to 0.6 in 0.6 s, so it equals the elapsed seconds and picks the half
    // to draw.
    auto t = plat::tw::TweenManager::main().to<float>(
        [] { return 0.0f; },
        [ref](const float& v) {
            plat::ui::TextField* n = ref.get();
            if (!n) return;
            if (v < 0.3f) {
                // Maps the first half to 0..1: at v = 0.15 the easing receives 0.5.
                const float u = plat::tw::ease(plat::tw::kDefaultEase, v / 0.3f);
                n->setY(offset_y * u);
                n->setScale(5 * u, 5 * u);
            } else {
                // The clamp keeps rounding near v = 0.6 from pushing the ratio past 1.
                const float u = plat::tw::ease(plat::tw::kDefaultEase, std::min(1.0f, (v - 0.3f) / 0.3f));
                n->setY(offset_y);
                n->setAlpha(1 - u);
                n->setScale(5 * (1 - u), 5 * (1 - u));
            }
        },
        0.6f, 0.6f);
    t->setFrom(0.0f);
    // The clock must be linear, because each half applies the easing itself.
    t->setEase(plat::tw::Ease::Linear);
    // A finished tween has to survive, since play restarts it for the next number.
    t->setAutoKill(false);
    std::weak_ptr<plat::ui::Node> weak = weak_from_this();
    // The check holds a weak pointer: the widget owns the tween, so a strong one would form a
    // cycle and keep both alive.
    t->setTarget(this, [weak] {
        auto n = weak.lock();
        return n && !n->isDisposed();
    });
    t->onComplete([this] {
        setVisible(false);
        isDone = true;
    });
    t->pause();
    normalTween = t;
}

void CustomDamageNum::play() {
    // With a full list the oldest widget can still be running when it is reused, so its tween is
    // stopped first.
    if (!isDone && normalTween) {
        normalTween->pause();
        if (textDamage) {
            textDamage->setXY(0, 0);
            textDamage->setAlpha(0);
        }
    }
    isDone = false;
    setVisible(true);
    if (normalTween) normalTween->restart();
}

// ---- score pop-up --------------------------------------------------------------------------

namespace {
// The shortest text that reads back as the same float, without a trailing ".0".
std::string floatText(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so the length comes from r.ptr; 3.0f gives "3" and 2.5f gives
    // "2.5".
    return std::string(buf, r.ptr);
}
} // namespace

void CustomScoreBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_score", score); });
}

void CustomScoreBar::onCreate() {
    tween = ToolsUI::keptSequence(this);
    auto& seq = static_cast<plat::tw::Sequence&>(*tween);
    seq.append(ToolsUI::tweenScale(this, {1, 1}, 0.2f)->setEase(plat::tw::Ease::OutBack));
    // The x stays where the play started while y flies to the top edge.
    auto fly = ToolsUI::tweenY(this, 0, 0.3f);
    fly->onUpdate([this] { setX(startX); });
    // Growth ends at 0.2 s, the number rests until 0.4 s, and the flight ends at 0.7 s, where the
    // callback follows.
    seq.insert(0.4f, fly);
    seq.appendCallback([this] {
        isPlaying = false;
        // A strong reference is taken before leaving the parent, whose reference may be the last
        // one.
        auto self = std::static_pointer_cast<plat::ui::Component>(shared_from_this());
        removeFromParent();
        auto slot = std::make_unique<mgrAlert::PooledView>();
        slot->view = self;
        Pool::Inst().putByKey(mgrAlert::POOL_NUMBER, std::move(slot));
    });
    tween->pause();
}

void CustomScoreBar::dispose() {
    // Killed before the base disposal, so the end callback cannot put a disposed widget into the
    // pool.
    if (tween) tween->kill();
    tween.reset();
    CustomComponent::dispose();
}

void CustomScoreBar::play(float x, float y, float v) {
    if (isPlaying) {
        plat::Log::warn("number is playing");
        return;
    }
    startX = x;
    startY = y;
    if (tween) tween->pause();
    setXY(x, y);
    setScale(0, 0);
    setAlpha(1);
    isPlaying = true;
    if (tween) {
        // Position and scale are set above first, so the recaptured start is this call's y and
        // scale 0.
        tween->recaptureStartValue();
        tween->restart();
    }
    if (score) score->setText("+" + floatText(v));
}
