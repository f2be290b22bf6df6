/*
 * Switches a component's pages, gives nodes per-page property values and plays timed property
 * changes. A page change goes through one function that records it, tells the parent component and
 * then, on request, fires an event. A gear looks up the value for the selected page and writes it
 * to its node at once or through a tween. A transition resolves its targets when a play starts; a
 * ticker callback then advances its clock and applies the items that are due until the plays run
 * out.
 */
#include "platform/ui/Controller.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Widgets.h"

namespace plat::ui {

// ---- Controller ------------------------------------------------------------------------------

Controller::Controller(std::string n, std::vector<std::string> pages)
    : name(std::move(n)), pages_(std::move(pages)) {}

int Controller::pageIndexOf(const std::string& page) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == page) return static_cast<int>(i);
    return -1;
}

void Controller::selectedIndex(int i) {
    change(i, true);
}
void Controller::setSelectedIndex(int i) {
    change(i, false);
}

std::string Controller::selectedPage() const {
    return selected_ >= 0 && selected_ < pageCount() ? pages_[selected_] : std::string();
}

void Controller::selectedPage(const std::string& page) {
    // An unknown name gives -1, which must not reach change(): there it would clear the selection
    // instead of leaving it alone.
    int i = pageIndexOf(page);
    if (i >= 0) change(i, true);
}

void Controller::setSelectedPage(const std::string& page) {
    int i = pageIndexOf(page);
    if (i >= 0) change(i, false);
}

void Controller::change(int i, bool notify) {
    // -1 is accepted and means that no page is selected; other indices outside the page list are
    // ignored.
    if (i < -1 || i >= pageCount()) return;
    if (i == selected_) return;
    previous_ = selected_;
    selected_ = i;
    // selected_ and previous_ are already updated here, so the parent reads the new page from the
    // controller. It is told even when no event is to fire.
    if (parent) parent->onControllerChanged(this);
    if (notify) {
        EventContext ctx;
        ctx.type = EventType::Changed;
        ctx.sender = parent;
        ctx.initiator = parent;
        changed_.call(ctx);
    }
}

// ---- Gear ------------------------------------------------------------------------------------

Gear::Gear(Node* owner, GearType type) : owner_(owner), type_(type) {
    // Taken from the node as it stands now; apply() falls back on it for a page that has no entry
    // in values.
    defaultValue = capture();
}

bool Gear::showsOn(int page) const {
    // Without a controller the node shows; with one, an empty pages list hides it on every page.
    if (!controller_) return true;
    return std::find(pages.begin(), pages.end(), page) != pages.end();
}

// The slots a to d mean something else for each type, and set() has to read them back in the same
// layout. Flags travel as 0 or 1.
Gear::Value Gear::capture() const {
    Value v;
    switch (type_) {
    case GearType::Display:
        break;
    case GearType::XY:
        v.a = owner_->x();
        v.b = owner_->y();
        break;
    case GearType::Size:
        v.a = owner_->width();
        v.b = owner_->height();
        v.c = owner_->scaleX();
        v.d = owner_->scaleY();
        break;
    case GearType::Look:
        v.a = owner_->alpha();
        v.b = owner_->rotation();
        v.c = owner_->grayed() ? 1.0f : 0.0f;
        v.d = owner_->touchable() ? 1.0f : 0.0f;
        break;
    case GearType::Text:
        v.s = owner_->text();
        break;
    case GearType::Icon:
        v.s = owner_->icon();
        break;
    case GearType::Color:
        v.col = owner_->color();
        break;
    case GearType::Count:
        break;
    }
    return v;
}

void Gear::set(const Value& v) {
    owner_->gearLocked_ = true;
    switch (type_) {
    case GearType::Display:
        break;
    case GearType::XY:
        owner_->setXY(v.a, v.b);
        break;
    case GearType::Size:
        owner_->setSize(v.a, v.b);
        owner_->setScale(v.c, v.d);
        break;
    case GearType::Look:
        owner_->setAlpha(v.a);
        owner_->setRotation(v.b);
        owner_->setGrayed(v.c != 0);
        owner_->setTouchable(v.d != 0);
        break;
    case GearType::Text:
        owner_->setText(v.s);
        break;
    case GearType::Icon:
        owner_->setIcon(v.s);
        break;
    case GearType::Color:
        owner_->setColor(v.col);
        break;
    case GearType::Count:
        break;
    }
    owner_->gearLocked_ = false;
}

void Gear::apply(bool immediately) {
    if (!controller_) return;
    int page = controller_->selectedIndex();
    if (type_ == GearType::Display) {
        bool v = showsOn(page);
        if (v != owner_->gearVisible_) {
            owner_->gearVisible_ = v;
            Node::touchTree();
            owner_->syncEngineActive();
            owner_->onVisibleChanged();
        }
        return;
    }
    auto it = values.find(page);
    Value target = it == values.end() ? defaultValue : it->second;
    // The old tween is killed before either path below, or it could go on writing over the new
    // page's value. A new tween starts from capture(), so a page switch midway continues from
    // where the node stands.
    if (running_) {
        running_->kill();
        running_.reset();
    }
    bool tweenable = type_ == GearType::XY || type_ == GearType::Size || type_ == GearType::Look ||
                     type_ == GearType::Color;
    if (!tween || immediately || !tweenable || duration <= 0) {
        set(target);
        return;
    }
    Value from = capture();
    auto t = UiTween::to(0.0f, 1.0f, duration);
    t->setDelay(delay).setEase(ease).setTarget(owner_);
    t->onUpdate([this, from, target](UiTween& tw) {
        float e = tw.value();
        Value v = target;
        // For an x going from 10 to 110, e = 0.25 gives 35.
        v.a = from.a + (target.a - from.a) * e;
        v.b = from.b + (target.b - from.b) * e;
        if (type_ == GearType::Size) {
            v.c = from.c + (target.c - from.c) * e;
            v.d = from.d + (target.d - from.d) * e;
        }
        if (type_ == GearType::Color) v.col = Color::lerp(from.col, target.col, e);
        // The grayed and touchable flags cannot be blended, so they take the target's state from
        // the first update on, while alpha and rotation still move.
        if (type_ == GearType::Look) {
            v.c = target.c;
            v.d = target.d;
        }
        set(v);
    });
    t->onComplete([this] { running_.reset(); });
    running_ = t;
}

void Gear::updateState() {
    if (!controller_ || type_ == GearType::Display) return;
    // Values in the middle of a tween belong to no page, so they are not stored.
    if (running_ && !running_->isKilled()) return;
    values[controller_->selectedIndex()] = capture();
}

// ---- Transition ------------------------------------------------------------------------------

float Transition::totalDuration() const {
    float t = 0;
    // Only tweens and shakes last beyond their start time: a tween at 0.5 lasting 1 and a plain
    // item at 2 give a total of 2.
    for (auto& it : items)
        t = std::max(t, it.time + (it.tween || it.type == TransitionItemType::Shake ? it.duration : 0));
    return t;
}

void Transition::resolve() {
    for (auto& it : items) {
        it.node = nullptr;
        if (!owner) continue;
        if (it.target.empty()) {
            it.node = owner;
            continue;
        }
        // Direct children are tried first, so one of them wins over a deeper node with the same
        // name.
        auto c = owner->getChild(it.target);
        if (!c) c = owner->findDescendant(it.target);
        it.node = c.get();
    }
}

void Transition::restartLoop() {
    for (auto& it : items) {
        it.started = false;
        it.done = false;
    }
}

void Transition::play(std::function<void()> onComplete, int times, float delay) {
    // A play still running is finished on its end values, without its callback, before its state
    // is reset.
    if (playing_) stop(true, false);
    resolve();
    restartLoop();
    reversed_ = false;
    onComplete_ = std::move(onComplete);
    times_ = times == 0 ? 1 : times;
    delay_ = delay;
    elapsed_ = 0;
    playing_ = true;
    // Ties the stepper below to this play. stop() and a later play() raise the number, so an older
    // stepper sees a mismatch and ends itself.
    uint64_t session = ++session_;
    // Without a delay, items at time 0 take effect now and not at the first tick.
    if (delay_ <= 0)
        for (auto& it : items)
            applyItem(it, 0);
    std::weak_ptr<void> life = owner ? std::weak_ptr<void>(owner->weak_from_this()) : std::weak_ptr<void>();
    // The transition must be held by a shared_ptr; otherwise this pointer is empty and the stepper
    // ends at its first call.
    std::weak_ptr<Transition> self = weak_from_this();
    Ticker::addStepper(life, [self, session](float dt) {
        auto t = self.lock();
        if (!t || t->session_ != session) return false;
        return t->step(dt);
    });
}

void Transition::playReverse(std::function<void()> onComplete, int times, float delay) {
    play(std::move(onComplete), times, delay);
    reversed_ = true;
}

void Transition::stop(bool setToComplete, bool processCallback) {
    if (!playing_) return;
    playing_ = false;
    ++session_;
    if (setToComplete) {
        // One past the total lies beyond the end of each item, so tweens reach their end value and
        // shakes return to their base position in a single call.
        float end = totalDuration() + 1;
        for (auto& it : items)
            if (!it.done) applyItem(it, end);
    }
    if (processCallback && onComplete_) {
        auto fn = std::move(onComplete_);
        fn();
    }
    onComplete_ = nullptr;
}

bool Transition::step(float dt) {
    if (!playing_) return false;
    if (owner && owner->isDisposed()) {
        playing_ = false;
        return false;
    }
    elapsed_ += dt;
    // Negative while the delay is still running; items are left alone until it reaches 0.
    float t = elapsed_ - delay_;
    if (t < 0) return true;
    float total = totalDuration();
    for (auto& it : items)
        applyItem(it, reversed_ ? total - t : t);
    if (t < total) return true;
    // For 3 plays the count goes 3, 2, 1, 0 and the third pass ends the play. A negative count
    // fails the first test, so it repeats until stopped.
    if (times_ > 0 && --times_ == 0) {
        playing_ = false;
        if (onComplete_) {
            // Moved out, with playing_ already false, so that the callback may call play() again:
            // the new play keeps its own callback and stepper, while this stepper ends by
            // returning false.
            auto fn = std::move(onComplete_);
            fn();
        }
        return false;
    }
    restartLoop();
    // Puts t back to 0, so the delay comes before the first pass only.
    elapsed_ = delay_;
    return playing_;
}

void Transition::setValue(Item& it, const Value& v) {
    Node* n = it.node;
    if (!n || n->isDisposed()) return;
    switch (it.type) {
    case TransitionItemType::XY:
        // A coordinate not marked in has keeps the node's current value, so an item can move x
        // alone.
        n->setXY(v.has[0] ? v.a : n->x(), v.has[1] ? v.b : n->y());
        break;
    case TransitionItemType::Size:
        n->setSize(v.has[0] ? v.a : n->width(), v.has[1] ? v.b : n->height());
        break;
    case TransitionItemType::Scale:
        n->setScale(v.a, v.b);
        break;
    case TransitionItemType::Alpha:
        n->setAlpha(v.a);
        break;
    case TransitionItemType::Rotation:
        n->setRotation(v.a);
        break;
    case TransitionItemType::Visible:
        n->setVisible(v.flag);
        break;
    case TransitionItemType::Color:
        n->setColor(v.col);
        break;
    case TransitionItemType::Animation:
        if (auto* mc = dynamic_cast<MovieClip*>(n)) {
            mc->setPlaying(v.flag);
            // A negative frame changes only the playing state and leaves the current frame alone.
            if (v.a >= 0) mc->setFrame(static_cast<int>(v.a));
        }
        break;
    case TransitionItemType::Controller:
        if (auto* comp = dynamic_cast<Component*>(n)) {
            if (auto* c = comp->getController(v.s)) {
                // Unless flag is set, the number is first tried as a page name: 2 selects the page
                // named "2" if there is one, else the page at index 2. An index out of range is
                // ignored by the controller.
                int page = c->pageIndexOf(std::to_string(static_cast<int>(v.a)));
                c->selectedIndex(page >= 0 && !v.flag ? page : static_cast<int>(v.a));
            }
        }
        break;
    case TransitionItemType::Text:
        n->setText(v.s);
        break;
    case TransitionItemType::Shake:
        break;
    }
}

void Transition::applyItem(Item& it, float t) {
    if (it.done || t < it.time) return;
    if (it.type == TransitionItemType::Shake) {
        Node* n = it.node;
        if (!n) {
            it.done = true;
            return;
        }
        // The position at the first due step becomes the base, kept in the unused c and d slots of
        // from. The shake swings around it and ends exactly on it.
        if (!it.started) {
            it.started = true;
            it.from.c = n->x();
            it.from.d = n->y();
        }
        float local = t - it.time;
        if (local >= it.duration) {
            n->setXY(it.from.c, it.from.d);
            it.done = true;
            return;
        }
        // The swing fades linearly: an amplitude of 10 over 2 seconds is down to 7.5 after 0.5
        // seconds.
        float amp = it.to.a * (1 - local / std::max(it.duration, 1e-6f));
        n->setXY(it.from.c + amp * fsin(local * 97.0f), it.from.d + amp * fcos(local * 131.0f));
        return;
    }
    if (!it.tween) {
        setValue(it, it.to);
        it.done = true;
        return;
    }
    it.started = true;
    // A tween without a duration goes straight to its end value.
    float p = it.duration > 0 ? clamp01((t - it.time) / it.duration) : 1;
    float e = tw::ease(it.ease, p);
    // Starting from the end value means that fields not blended below, such as the text and the
    // flag, hold their final state from the first step.
    Value v = it.to;
    v.a = it.from.a + (it.to.a - it.from.a) * e;
    v.b = it.from.b + (it.to.b - it.from.b) * e;
    // An axis is driven only when both ends define it; otherwise setValue() keeps the node's own
    // coordinate.
    v.has[0] = it.from.has[0] && it.to.has[0];
    v.has[1] = it.from.has[1] && it.to.has[1];
    v.col = Color::lerp(it.from.col, it.to.col, e);
    setValue(it, v);
    if (p >= 1) it.done = true;
}

} // namespace plat::ui
