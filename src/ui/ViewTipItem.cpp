/*
 * Puts short messages and pictures on the top UI layer. A message enters through the UI_SHOW_TIP
 * event or a direct playItem call, which either refreshes a running toast with the same text or
 * takes one from the shared itemList and restacks the rest. Toasts are kept and reused: a tween
 * ends by calling finish, which hides the toast and marks it done but leaves it in the list. Item
 * pop-ups are made per call and disposed when their transition ends. Flying icons are components
 * whose position is driven by tweens, and their per-step callbacks look the node up again before
 * moving it.
 */
#include "ui/ViewTipItem.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/ObjExtentions.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "ui/Director.h"
#include "ui/ToolsUI.h"


// ---- toasts --------------------------------------------------------------------------------

void ViewTipItem::init() {
    // centerNode doubles as the "already set up" flag, so a repeated call does not register a
    // second handler that would play each tip twice.
    if (centerNode) return;
    centerNode = std::make_shared<plat::ui::Component>();
    centerNode->setName(ROOT_NAME);
    centerNode->setBatching(true);
    if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::TOP)) layer->addChild(centerNode);
    centerNode->setXY(ToolsUI::stageCenter());
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [](const std::any& d) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. The
        // match is exact, so the payload must be a std::string or a const char*; others end in the
        // error branch.
        if (const std::string* s = std::any_cast<std::string>(&d)) {
            playItem(*s);
        } else if (const char* const* c = std::any_cast<const char*>(&d)) {
            playItem(*c ? *c : "");
        } else {
            plat::Log::error("ViewTipItem: UI_SHOW_TIP without a text");
        }
    });
}

void ViewTipItem::resetForTest() {
    for (auto& t : itemList)
        if (t) t->dispose();
    itemList.clear();
    if (centerNode) centerNode->dispose();
    centerNode.reset();
}

void ViewTipItem::playItem(const std::string& msg) {
    if (!centerNode) init();
    // A text that is still on screen is popped again in its place, so repeating a message does not
    // fill the stack. Finished toasts are skipped here.
    for (auto& t : itemList)
        if (!t->isDone && t->m_text == msg) {
            t->keepAnim();
            return;
        }
    std::shared_ptr<ViewTipItem> item;
    if (static_cast<int>(itemList.size()) >= max_size) {
        // Newest toasts are at the front, so the back holds the longest-listed one. It may still
        // be running when a fifth text arrives quickly; play() then stops its tweens. The copied
        // pointer keeps it alive across pop_back.
        item = itemList.back();
        itemList.pop_back();
    } else {
        item = std::make_shared<ViewTipItem>();
        item->create({});
        centerNode->addChild(item);
    }
    itemList.insert(itemList.begin(), item);
    item->setText(msg);
    item->play();
    // Restacks from the front: -50, -120, -190, -260 for four running toasts. This moves the toast
    // itself, while the tweens move animNode inside it, so the two do not fight over one position.
    float y = start_y;
    for (auto& t : itemList) {
        if (t->isDone) break;
        t->setY(y);
        y += delta_y;
    }
}

ViewTipItem::ViewTipItem() {
    isDone = true;
}

void ViewTipItem::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("cc_animNode", animNode);
        b.node("cc_textLabel", textLabel);
    });
}

void ViewTipItem::onCreate() {
    if (!animNode) return;
    plat::ui::Node* a = animNode.get();
    normalTween = ToolsUI::keptSequence(this);
    auto& seq = static_cast<plat::tw::Sequence&>(*normalTween);
    // The explicit start values matter because the sequence is replayed: without them a reused
    // toast would begin from where the last run ended.
    seq.append(ToolsUI::tweenY(a, offset_y, 0.2f)->setFrom(0.0f));
    seq.join(ToolsUI::tweenAlpha(a, 1, 0.15f)->setFrom(0.0f));
    seq.appendInterval(2);
    seq.append(ToolsUI::tweenAlpha(a, 0, 0.2f)->setFrom(1.0f));
    seq.appendCallback([this] { finish(); });
    normalTween->pause();
}

void ViewTipItem::finish() {
    setVisible(false);
    isDone = true;
    m_text.clear();
}

void ViewTipItem::setText(const std::string& text) {
    m_text = text;
    if (!textLabel) return;
    textLabel->setText(text);
    const plat::ui::Root* r = plat::ui::Root::inst();
    const float rootW = r ? r->width() : 0;
    const float w = textLabel->width();
    // Shrinks a label as wide as the root or wider: a root of 1000 and a label of 1250 give 0.8.
    // Without a root, rootW is 0 and the scale stays 1, which also keeps the division away from a
    // zero width.
    const float s = rootW > 0 && w >= rootW ? rootW / w : 1.0f;
    textLabel->setScale(s, s);
}

void ViewTipItem::play() {
    // Reached with isDone false when a running toast is recycled. Both tweens are paused, since
    // either could be the one in progress and would go on writing to animNode.
    if (!isDone) {
        if (normalTween) normalTween->pause();
        if (keepTween) keepTween->pause();
    }
    isDone = false;
    setVisible(true);
    if (animNode) {
        animNode->setXY(0, 0);
        animNode->setAlpha(0);
        // A toast reused in the middle of its pop keeps no part of it.
        animNode->setScale(1, 1);
    }
    if (normalTween) normalTween->restart();
}

// Replaces the rise with a pop at the final height, then holds and fades for another 2.4 s. The
// normal tween is paused first so that its finish() cannot hide the toast early.
void ViewTipItem::keepAnim() {
    if (normalTween) normalTween->pause();
    if (!animNode) return;
    plat::ui::Node* a = animNode.get();
    a->setAlpha(1);
    a->setY(offset_y);
    a->setScale(0, 0);
    // Built on the first repeat, since many toasts are not repeated, and restarted from then on.
    if (!keepTween) {
        keepTween = ToolsUI::keptSequence(this);
        auto& seq = static_cast<plat::tw::Sequence&>(*keepTween);
        seq.append(ToolsUI::tweenScale(a, {1, 1}, 0.2f)->setFrom({0.0f, 0.0f}));
        seq.appendInterval(2);
        seq.append(ToolsUI::tweenAlpha(a, 0, 0.2f)->setFrom(1.0f));
        seq.appendCallback([this] { finish(); });
    }
    keepTween->restart();
    if (textLabel) textLabel->setText(m_text);
}

// ---- item pop-ups --------------------------------------------------------------------------

void ViewTipIcon::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        b.node("CC_comNode", comNode);
        b.node("CC_loaderIcon", loaderIcon);
        b.node("CC_labelAmount", labelAmount);
    });
}

void ViewTipIcon::onCreate() {
    plat::ui::Transition* t = GetResTransition("in");
    if (!t) {
        plat::Log::error("ViewTipIcon: no transition \"in\"");
        dispose();
        return;
    }
    // The end callback goes through a NodeRef and checks it, so a pop-up that has gone before the
    // transition ends is not touched.
    plat::ui::NodeRef<ViewTipIcon> self = std::static_pointer_cast<ViewTipIcon>(shared_from_this());
    t->play([self] {
        if (ViewTipIcon* v = self.get()) v->dispose();
    });
}

void ViewTipIcon::fillData(const std::string& itemId, int amount) {
    // Widening before abs matters for the smallest int, whose magnitude does not fit an int. -5
    // gives "-5", 5 gives "+5" and 0 gives "+0".
    if (labelAmount) labelAmount->setText((amount < 0 ? "-" : "+") + std::to_string(std::abs(static_cast<long long>(amount))));
    const db_d::item_db* row = db::get_item_db(itemId);
    if (row && loaderIcon) loaderIcon->setURL(row->icon);
}

void ViewTipIcon::show(const std::string& itemId, int amount, plat::Vec2 gPos) {
    auto view = std::make_shared<ViewTipIcon>();
    plat::ui::NodeRef<ViewTipIcon> ref = view;
    view->create([ref, itemId, amount, gPos](bool suc) {
        ViewTipIcon* v = ref.get();
        if (!suc || !v) return;
        if (plat::ui::Component* layer = Director::getLayer(PANEL_LAYER::TOP)) layer->addChild(v->self());
        v->setXY(gPos);
        v->fillData(itemId, amount);
    });
}

// ---- flying icons --------------------------------------------------------------------------

IconAnim::IconAnim() {
    setSize(1, 1);
    loader = plat::ui::Factory::newLoader();
    loader->setPivot(0.5f, 0.5f, true);
    loader->setAutoSize(true);
    addChild(loader);
}

void IconAnim::setUrl(const std::string& url) {
    if (loader) loader->setURL(url);
}

void IconAnim::loadFromAA(const std::string& res) {
    ObjExtentions::loadFromAA(loader.get(), res);
}

void IconAnim::bezierTo(float time, plat::Vec3 from, plat::Vec3 to, float /*radiusRate*/,
                        std::function<void()> callback) {
    plat::ui::NodeRef<> ref = self();
    auto t = ToolsUI::createBezier(
        time, from, to,
        [ref](plat::Vec3 p) {
            if (plat::ui::Node* n = ref.get()) n->setXY(p.x, p.y);
        },
        0.5f, 10);
    if (t && callback) t->onComplete(std::move(callback));
}

void IconAnim::burstOutAndJumpTo(float time, plat::Vec2 fromPos, plat::Vec2 toPos, float scale,
                                 std::function<void()> onFinish) {
    setXY(fromPos);
    setScale(1.5f * scale, 1.5f * scale);
    const float angle = KVMath::random(0.0f, 2 * std::numbers::pi_v<float>);
    const float dist = KVMath::random(50.0f, 150.0f);
    const plat::Vec2 burst{fromPos.x + std::cos(angle) * dist, fromPos.y + std::sin(angle) * dist};
    // Varies the flight by at most 0.2 s so that icons launched together arrive apart: a time of
    // 0.8 gives 0.6 to 1.0. Callers need a time above 0.2 for the flight to stay positive.
    const float flight = time + static_cast<float>(KVMath::random(-10, 10)) * 0.02f;
    plat::ui::NodeRef<> ref = self();
    auto seq = plat::tw::TweenManager::main().sequence();
    seq->setTarget(this, [ref] { return ref.get() != nullptr; });
    seq->append(ToolsUI::tweenXY(this, burst, 0.2f)->setEase(plat::tw::Ease::OutSine));
    auto curve = ToolsUI::createBezier(
        flight, plat::Vec3{burst.x, burst.y, 0}, plat::Vec3{toPos.x, toPos.y, 0},
        [ref](plat::Vec3 p) {
            if (plat::ui::Node* n = ref.get()) n->setXY(p.x, p.y);
        },
        0.3f, 10);
    if (curve) {
        curve->setEase(plat::tw::Ease::Linear);
        seq->append(curve);
    }
    // Joined after the curve was appended, so the icon goes from 1.5 times `scale` to `scale`
    // during the flight, not during the burst.
    seq->join(ToolsUI::tweenScale(this, {scale, scale}, flight));
    if (onFinish) seq->appendCallback(std::move(onFinish));
}
