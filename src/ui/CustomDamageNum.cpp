#include "ui/CustomDamageNum.h"

#include <charconv>

#include "core/Pool.h"
#include "platform/render/Camera.h"
#include "platform/sys/Log.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "progression/mgrAlert.h"
#include "ui/Director.h"
#include "ui/NodeTween.h"
#include "ui/ToolsUI.h"

using NodeTween::Prop;

// ---- damage numbers ------------------------------------------------------------------------

void CustomDamageNum::init() {
    if (centerNode) return;
    centerNode = std::make_shared<plat::ui::Component>();
    centerNode->setName(ROOT_NAME);
    if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::BOTTOM)) layer->addChild(centerNode);
    centerNode->setXY(ToolsUI::stageCenter());
}

void CustomDamageNum::resetForTest() {
    for (auto& n : itemList)
        if (n) NodeTween::kill(n.get());
    itemList.clear();
    if (centerNode) centerNode->dispose();
    centerNode.reset();
}

void CustomDamageNum::playItem(const std::string& text, plat::Vec3 worldPos, plat::Color color) {
    if (!centerNode) init();
    std::shared_ptr<CustomDamageNum> item;
    if (static_cast<int>(itemList.size()) >= max_size) {
        item = std::move(itemList.front());
        itemList.pop_front();
    } else {
        item = std::dynamic_pointer_cast<CustomDamageNum>(plat::ui::Package::createObject("main", "CustomDamageNum"));
        if (!item) {
            plat::Log::error("CustomDamageNum.playItem: ui://main/CustomDamageNum does not build its class");
            return;
        }
        centerNode->addChild(item);
    }
    itemList.push_back(item);
    if (item->textDamage) {
        item->textDamage->setText(text);
        item->textDamage->setColor(color);
    }
    item->play();
    plat::Vec2 local{};
    if (plat::Camera* cam = plat::Camera::main()) local = centerNode->worldToLocal(worldPos, cam->view());
    item->setXY(local.x, local.y - 20);
}

void CustomDamageNum::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_textDamage", textDamage); });
}

void CustomDamageNum::onCreate() {
    isDone = true;
    if (!textDamage) return;
    plat::ui::Node* t = textDamage.get();
    normalTween = NodeTween::keptSequence(this);
    auto& seq = static_cast<plat::tw::Sequence&>(*normalTween);
    seq.append(NodeTween::to(t, Prop::Y, offset_y, 0.3f, 0.0f));
    seq.join(NodeTween::to(t, Prop::Scale, 5, 0.3f, 0.0f));
    seq.append(NodeTween::to(t, Prop::Alpha, 0, 0.3f, 1.0f));
    seq.join(NodeTween::to(t, Prop::Scale, 0, 0.3f, 5.0f));
    seq.appendCallback([this] {
        setVisible(false);
        isDone = true;
    });
    normalTween->pause();
}

void CustomDamageNum::play() {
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
    return std::string(buf, r.ptr);
}
} // namespace

void CustomScoreBar::getExportNodeNames() {
    runBinding([this](NodeBinder& b) { b.node("cc_score", score); });
}

void CustomScoreBar::onCreate() {
    tween = NodeTween::keptSequence(this);
    auto& seq = static_cast<plat::tw::Sequence&>(*tween);
    seq.append(NodeTween::to(this, Prop::Scale, 1, 0.2f)->setEase(plat::tw::Ease::OutBack));
    // The x stays where the play started while y flies to the top edge.
    auto fly = NodeTween::to(this, Prop::Y, 0, 0.3f);
    fly->onUpdate([this] { setX(startX); });
    seq.insert(0.4f, fly);
    seq.appendCallback([this] {
        isPlaying = false;
        auto self = std::static_pointer_cast<plat::ui::Component>(shared_from_this());
        removeFromParent();
        auto slot = std::make_unique<mgrAlert::PooledView>();
        slot->view = self;
        Pool::Inst().putByKey(mgrAlert::POOL_NUMBER, std::move(slot));
    });
    tween->pause();
}

void CustomScoreBar::dispose() {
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
        tween->recaptureStartValue();
        tween->restart();
    }
    if (score) score->setText("+" + floatText(v));
}
