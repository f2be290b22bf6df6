/*
 * Runs the chest screen as a small state machine: 0 is the closed chest, 1 the opening, 2 the
 * presentation of skills and 3 the finished screen whose button closes it. The number of skills in
 * the context picks a row of a fixed table, which gives the coins, effect, animation and timings.
 * Timers drive the opening and then hand over to a step that shows one skill and schedules itself
 * again. Their callbacks hold the panel weakly, and disposal stops the timers before the pause is
 * lifted.
 */
#include "screens/Panel_baoxiang.h"

#include <cmath>

#include "battle/GameManager.h"
#include "core/KVMath.h"
#include "core/Seams.h"
#include "core/Timer.h"
#include "core/mgrLanguage.h"
#include "platform/effects/Animator.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Tween.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"
#include "screens/ScreenAssets.h"
#include "services/mgrAdv.h"
#include "ui/Director.h"
#include "ui/ScaleButton.h"

using namespace plat::ui;

namespace {
void setShown(Node* n, bool v) {
    if (n) n->setVisible(v);
}
void setPage(Component* c, int page) {
    if (!c) return;
    if (Controller* ctl = c->getControllerAt(0)) ctl->selectedIndex(page);
}
} // namespace

// Times are seconds from startOpening. Slots and icons count from 1 and skills from 0, so {10.0f,
// 2, 2, 0, 2} puts the first skill into slot 2 and icon 2 after ten seconds, with the slot on page
// 2.
const std::vector<Panel_baoxiang::Chest>& Panel_baoxiang::chestTable() {
    static const std::vector<Chest> table = {
        {1, ScreenAssets::kBoxEffect1, 150, 0, "in0", {{7.0f, 3, 1, 0, 3}}, 7.0f, 7.0f},
        {3,
         ScreenAssets::kBoxEffect2,
         350,
         1,
         "in1",
         {{10.0f, 2, 2, 0, 2}, {10.125f, 3, 1, 1, 3}, {10.25f, 4, 2, 2, 4}},
         10.25f,
         10.25f},
        {5,
         ScreenAssets::kBoxEffect3,
         600,
         2,
         "in2",
         {{12.0f, 1, 2, 0, 1},
          {12.0f, 5, 2, 1, 5},
          {12.458f, 2, 2, 2, 2},
          {12.458f, 4, 2, 3, 4},
          {12.917f, 3, 2, 4, 3}},
         12.917f,
         12.9f},
    };
    return table;
}

// Only an exact count matches; 0, 2 or 4 skills give null, and onLoaded then closes the screen.
const Panel_baoxiang::Chest* Panel_baoxiang::chestOf(size_t skillCount) {
    for (const Chest& c : chestTable())
        if (static_cast<size_t>(c.skills) == skillCount) return &c;
    return nullptr;
}

int Panel_baoxiang::tickCount(float time) {
    // 12.9 / 0.1 is a hair under 129 in binary; the count-up plans whole tenths.
    return static_cast<int>(std::floor(time / TICK + 1e-3f));
}

// Rounding up makes the first tick show a coin already, and tick n gives exactly the award: 150
// over 70 ticks reads 3 at tick 1 and 150 at tick 70.
int Panel_baoxiang::countAt(int award, int k, int n) {
    if (n <= 0) return award;
    return static_cast<int>(std::ceil(static_cast<double>(award) * k / n));
}

// Pausing at construction keeps the battle stopped during the preload as well; dispose lifts the
// same bit.
Panel_baoxiang::Panel_baoxiang() {
    bOpenAndCloseAnim = false;
    GameManager::pause(PAUSE_BIT);
}

// The coins are granted here, before any tap, so the later count-up is display only and skipping
// it changes no balance. A base of 350 with a factor of 1.1 pays 385. A wrong context or an
// unlisted skill count leaves the base at 0 and pays nothing.
void Panel_baoxiang::onAddPreLoadRes(TaskManager&) {
    if (const auto* list = std::any_cast<std::vector<SkillStruct::sSkill>>(&context)) {
        skills = *list;
        goodContext_ = true;
    }
    const Chest* c = chestOf(skills.size());
    effectName = c ? c->effect : "";
    const int base = c ? c->baseCoins : 0;
    const float r = KVMath::random(0.75f, 1.25f);
    awardCoinCount = static_cast<int>(std::nearbyint(static_cast<float>(base) * r));
    if (awardCoinCount <= 0) return;
    if (mItem::Inst)
        mItem::Inst->addItem("2", awardCoinCount, -1);
    else
        plat::Log::error("Panel_baoxiang: no item manager for the chest's coins");
    GameManager::totalCoin += awardCoinCount;
}

void Panel_baoxiang::getExportNodeNames() {
    runBinding(resNode.get(), [this](NodeBinder& b) {
        for (int i = 0; i < 5; ++i)
            b.node("cc_com" + std::to_string(i + 1), com[i]);
        b.button("cc_buttonOpen", buttonOpen, [this] { on_click_buttonOpen(); });
        b.node("cc_skillInfo", skillInfo);
        ad.bind(b);
        b.scaleButton("cc_buttonJump", buttonJump, [this] { on_click_buttonJump(); });
        b.node("cc_buttonJump", buttonJumpNode);
        b.node("cc_boxIdleAnim", boxIdleAnim);
        b.node("cc_boxOpenAnim", boxOpenAnim);
        b.node("cc_effectNode", effectNode);
        b.node("cc_textCoinCount", textCoinCount);
        for (int i = 0; i < 5; ++i)
            b.node("icon" + std::to_string(i + 1), icon[i]);
    });
}

void Panel_baoxiang::onLoaded() {
    setShown(boxOpenAnim.get(), false);
    // Page 3 is none of the pages 0 to 2 that startOpening selects from the chest table.
    if (Controller* ctl = GetResControllerAt(0)) ctl->selectedIndex(3);
    for (auto& i : icon)
        setShown(i.get(), false);
    // A context of the wrong type also leaves the skill list empty; the flag lets it be logged
    // apart from a wrong count.
    if (!goodContext_) {
        plat::Log::error("Panel_baoxiang: the context is not a list of skill definitions; closed");
        close(true);
        return;
    }
    if (!chestOf(skills.size())) {
        plat::Log::error(BAD_COUNT);
        close(true);
        return;
    }
    if (boxIdleAnim) boxIdleAnim->play(0, -1, 1, -1);
    if (textCoinCount) textCoinCount->setText("0");
    setShown(skillInfo.get(), false);
    showNative();
}

// An advert that is already held is kept; an inactive advert point hides its block.
void Panel_baoxiang::showNative() {
    if (ad.comAd) return;
    if (!mgrAdv::checkActive(AD_NATIVE, false)) {
        setShown(ad.comNativeAd.get(), false);
        return;
    }
    ad.setAdv(AD_NATIVE);
}

void Panel_baoxiang::on_click_buttonOpen() {
    if (state == 3) {
        close(false);
        return;
    }
    // The state stays 0 during the opening delay, so the held timer is what stops a second tap
    // from starting the opening twice.
    if (state != 0 || openTimer_) return;
    setShown(buttonOpen.get(), false);
    setShown(boxIdleAnim.get(), false);
    setShown(boxOpenAnim.get(), true);
    if (boxOpenAnim) boxOpenAnim->play(0, -1, 1, -1);
    std::weak_ptr<Node> weak = weak_from_this();
    openTimer_ = Timer::callLater(OPEN_DELAY, [weak] {
        auto self = std::static_pointer_cast<Panel_baoxiang>(weak.lock());
        if (self && !self->isDisposed()) self->startOpening();
    });
}

// Schedules the landings, the end of the opening and the count-up together, so they share one
// starting moment with the transition.
void Panel_baoxiang::startOpening() {
    const Chest* c = chestOf(skills.size());
    if (!c) return;
    state = 1;
    std::weak_ptr<Node> weak = weak_from_this();
    // The effect object arrives through a callback, so the panel may be gone by then, and
    // finishAnim has to cope with an effect that is not there.
    if (effectNode)
        addEffect(effectName, effectNode, 0, 1, [weak](plat::SceneObject* obj) {
            auto self = std::static_pointer_cast<Panel_baoxiang>(weak.lock());
            if (self && obj) self->effect = obj->ref();
        });
    if (Controller* ctl = GetResControllerAt(0)) ctl->selectedIndex(c->page);
    openAnim = GetResTransition(c->transition);
    // Wraps a step so that it runs only while the panel exists and is not disposed, without the
    // timer keeping the panel alive.
    const auto guarded = [weak](std::function<void(Panel_baoxiang&)> fn) {
        return [weak, fn] {
            auto self = std::static_pointer_cast<Panel_baoxiang>(weak.lock());
            if (self && !self->isDisposed()) fn(*self);
        };
    };
    for (const Landing& l : c->landings) {
        const Landing land = l;
        timerList.push_back(Timer::callLater(land.time, guarded([land](Panel_baoxiang& s) { s.fillIcon(land); })));
    }
    // Queued after the landings because a skip runs the list in order: the icons must be filled
    // before the presentation begins.
    timerList.push_back(Timer::callLater(c->finish, guarded([](Panel_baoxiang& s) { s.finishAnim(); })));
    startCoinTimer(c->countUp);
    if (openAnim) openAnim->play();
}

// Slot and icon numbers start at 1, hence the - 1. A skill without an icon path still shows its
// loader, with the URL left untouched.
void Panel_baoxiang::fillIcon(const Landing& l) {
    setPage(com[l.slot - 1].get(), l.page);
    Loader* node = icon[l.icon - 1].get();
    setShown(node, true);
    if (node && static_cast<size_t>(l.skill) < skills.size() && !skills[static_cast<size_t>(l.skill)].icon.empty())
        node->setURL(skills[static_cast<size_t>(l.skill)].icon);
}

// Reached by its timer or by a skip. Switching off the animators stops the effect from moving on
// behind the skill cards.
void Panel_baoxiang::finishAnim() {
    state = 2;
    if (plat::SceneObject* obj = effect.get())
        for (plat::Animator* a : obj->getComponentsInChildren<plat::Animator>(true))
            a->setEnabled(false);
    showSkillInfo();
}

// With no award the text stays at the "0" set in onLoaded.
void Panel_baoxiang::startCoinTimer(float time) {
    if (awardCoinCount <= 0) return;
    const int ticks = tickCount(time);
    if (ticks <= 0) return;
    curCount = 0;
    repeatCount = ticks;
    std::weak_ptr<Node> weak = weak_from_this();
    timerList.push_back(Timer::callLoop(TICK, ticks, [weak, ticks] {
        auto self = std::static_pointer_cast<Panel_baoxiang>(weak.lock());
        if (!self || self->isDisposed()) return;
        // Counts ticks, not coins; an award of 350 over 102 ticks reads 175 at tick 51.
        self->curCount += 1;
        const int k = static_cast<int>(self->curCount);
        if (self->textCoinCount)
            self->textCoinCount->setText(std::to_string(countAt(self->awardCoinCount, k, ticks)));
    }));
}

// Shows the skill at curIdx, moves the index on and calls itself again after SHOW_TIME. Three
// skills appear at 0, 2 and 4 seconds, and the call at 6 seconds finds none left and offers the
// close button.
void Panel_baoxiang::showSkillInfo() {
    if (isDisposed()) return;
    setShown(skillInfo.get(), true);
    // When a skip calls this early, the pending timer must go, or it would advance the list a
    // second time.
    if (showTimer) showTimer->stop();
    showTimer.reset();
    if (static_cast<size_t>(curIdx) >= skills.size()) {
        state = 3;
        setShown(skillInfo.get(), false);
        // The opening button returns as the close button: in state 3 its click handler closes the
        // panel. It starts at scale zero so that the tween can grow it.
        if (buttonOpen) {
            buttonOpen->setTitle(mgrLanguage::get(LANG_CLOSE));
            buttonOpen->setVisible(true);
            buttonOpen->setScale(0, 0);
            UiTween::scale(buttonOpen.get(), {1, 1}, 0.2f)->setDelay(0.5f).setEase(Ease::OutBack);
        }
        return;
    }
    if (skillInfo) skillInfo->setData(skills[static_cast<size_t>(curIdx)].id);
    curIdx += 1;
    std::weak_ptr<Node> weak = weak_from_this();
    showTimer = Timer::callLater(SHOW_TIME, [weak] {
        auto self = std::static_pointer_cast<Panel_baoxiang>(weak.lock());
        if (self && !self->isDisposed()) self->showSkillInfo();
    });
}

// During the presentation a skip moves to the next skill; during the opening it completes the
// opening at once. In states 0 and 3 it does nothing.
void Panel_baoxiang::on_click_buttonJump() {
    if (state == 2) {
        showSkillInfo();
        return;
    }
    if (state != 1) return;
    state = 2;
    // The timers are moved to a local list, so a callback that changes timerList cannot disturb
    // the loop below.
    std::vector<std::shared_ptr<Timer>> list = std::move(timerList);
    timerList.clear();
    // Timers that already fired are done; the rest run once now.
    for (auto& t : list)
        if (t && t->isRunning()) t->finish();
    if (openAnim) openAnim->stop();
    // Written after the timers ran, because a single count-up step would leave a partial sum on
    // display.
    if (textCoinCount) textCoinCount->setText(std::to_string(awardCoinCount));
}

void Panel_baoxiang::stopTimers() {
    for (auto& t : timerList)
        if (t) t->stop();
    timerList.clear();
    if (showTimer) showTimer->stop();
    showTimer.reset();
    if (openTimer_) openTimer_->stop();
    openTimer_.reset();
}

// The guard makes a repeated call harmless to the pause: the bit is resumed once per panel.
void Panel_baoxiang::dispose() {
    if (isDisposed()) return;
    stopTimers();
    PanelBase::dispose();
    GameManager::resume(PAUSE_BIT);
    ad.release();
}

void Panel_baoxiang::fillSeam() {
    Seams::fill([] {
        Seams::Panel_baoxiang = [](std::any ctx) {
            // The draft passes the ids it drew; the screen shows their definitions.
            if (const auto* ids = std::any_cast<std::vector<std::string>>(&ctx)) {
                std::vector<SkillStruct::sSkill> list;
                // An unknown id is left out, which shortens the list: three ids with one unknown
                // become two skills, a count without a chest, and the panel closes itself.
                for (const std::string& id : *ids)
                    if (const SkillStruct::sSkill* s = mgrSkill::getSkill(id))
                        list.push_back(*s);
                    else
                        plat::Log::error("Panel_baoxiang: no skill " + id);
                ctx = std::move(list);
            }
            Director::openPanel<Panel_baoxiang>(std::move(ctx));
        };
    });
}
