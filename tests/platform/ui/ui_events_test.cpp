/*
 * Exercises how the UI tree finds the node under a point and delivers touch, click and change
 * events. A fixture builds one small tree, and the tests feed screen points to the root, which
 * hit-tests them, calls the deepest node's listeners and then walks up the parents. Listeners
 * append strings to a log, so one comparison checks both who was called and in what order. A touch
 * id links a begin to its later moves and end. Controllers, buttons, disposal and tree editing are
 * checked as well.
 */
#include "UiTestUtil.h"

namespace uitest {
namespace {

using Log = std::vector<std::string>;

// Records every event of the given types on a node as "name:Type".
void record(Node& n, Log& log, std::initializer_list<EventType> types) {
    // Indexed by the enum's numeric value, so the order here has to follow EventType; a type added
    // in the middle of the enum would mislabel the log.
    static const char* names[] = {"Click",   "TouchBegin", "TouchMove", "TouchEnd", "RollOver",
                                  "RollOut", "Changed",    "ClickItem", "PlayEnd"};
    // The lambda holds log and n by reference, so both must be alive whenever the event fires. The
    // name is read at that moment, not here, so a node may be renamed after it was recorded.
    for (EventType t : types)
        n.on(t).add(
            [&log, &n, t](EventContext&) { log.push_back(n.name() + ":" + names[static_cast<int>(t)]); });
}

class UiEvents : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // layer > panel > button, a sibling on top of the panel's right half.
        layer = box("layer", 0, 0, 1024, 576, false);
        // Positions are relative to the parent. With the layer at the origin, the panel covers x
        // 100..500 and y 100..400 on screen, the button x 150..250 and y 150..190, and the cover x
        // 300..500 and y 100..400. The points in the tests are picked from these ranges.
        panel = box("panel", 100, 100, 400, 300);
        button = box("button", 50, 50, 100, 40);
        cover = box("cover", 300, 100, 200, 300);
        panel->addChild(button);
        layer->addChild(panel);
        layer->addChild(cover);
        root->addChild(layer);
    }
    std::shared_ptr<Component> layer, panel, button, cover;
};

TEST_F(UiEvents, HitTestIsFrontToBackAndRespectsVisibleTouchableOpaque) {
    EXPECT_EQ(root->hitTestScreen({170, 170}), button.get());
    EXPECT_EQ(root->hitTestScreen({120, 120}), panel.get());
    EXPECT_EQ(root->hitTestScreen({350, 150}), cover.get()); // the later sibling is in front
    EXPECT_EQ(root->hitTestScreen({700, 500}), nullptr);     // the layer is not opaque

    cover->setTouchable(false);
    EXPECT_EQ(root->hitTestScreen({350, 150}), panel.get());
    cover->setTouchable(true);
    cover->setVisible(false);
    EXPECT_EQ(root->hitTestScreen({350, 150}), panel.get());

    // A non-opaque component passes taps on its empty area through, but not on its children.
    panel->setOpaque(false);
    EXPECT_EQ(root->hitTestScreen({120, 120}), nullptr);
    EXPECT_EQ(root->hitTestScreen({170, 170}), button.get());
    // A hidden child of a non-opaque component hits nothing (the hidden touch area).
    button->setVisible(false);
    EXPECT_EQ(root->hitTestScreen({170, 170}), nullptr);
}

TEST_F(UiEvents, PackageComponentsAreOpaqueAndCodeComponentsAreNot) {
    ASSERT_NE(loadSample(), nullptr);
    auto btn = Package::createObject("sample", "Btn");
    auto code = std::make_shared<Component>();
    ASSERT_TRUE(btn);
    EXPECT_TRUE(std::static_pointer_cast<Component>(btn)->opaque());
    EXPECT_FALSE(code->opaque());
}

TEST_F(UiEvents, TouchBeginBubblesFromTheDeepestHitAndStopEndsIt) {
    Log log;
    for (auto* n : {button.get(), panel.get(), layer.get(), static_cast<Component*>(root.get())})
        record(*n, log, {EventType::TouchBegin});
    root->setName("root");
    root->touchBegin(0, {170, 170});
    EXPECT_EQ(log, (Log{"button:TouchBegin", "panel:TouchBegin", "layer:TouchBegin", "root:TouchBegin"}));
    root->touchEnd(0, {170, 170});

    log.clear();
    // This handler runs after the recorder already on the panel, so the panel is still logged;
    // stopping takes effect for its parents, and layer and root stay silent.
    panel->onTouchBegin().add([](EventContext& e) { e.stopPropagation(); });
    root->touchBegin(0, {170, 170});
    EXPECT_EQ(log, (Log{"button:TouchBegin", "panel:TouchBegin"}));
}

TEST_F(UiEvents, MovesGoOnlyToCapturedNodesAndEndGoesToThemThenBubbles) {
    Log log;
    for (auto* n : {button.get(), panel.get(), cover.get()})
        record(*n, log, {EventType::TouchMove, EventType::TouchEnd});
    // Capturing during the begin makes the button a receiver of later moves and of the end for
    // this touch, wherever the finger goes.
    button->onTouchBegin().add([](EventContext& e) { e.captureTouch(); });

    root->touchBegin(0, {170, 170});
    root->touchMove(0, {400, 200}); // over the cover now
    root->touchEnd(0, {400, 200});
    // The captured button gets the move and the end; the end then bubbles from the cover.
    EXPECT_EQ(log, (Log{"button:TouchMove", "button:TouchEnd", "cover:TouchEnd"}));

    log.clear();
    // The capture made in the first press does not carry over. The move has no receiver, while the
    // end still bubbles from the panel under the finger.
    root->touchBegin(0, {120, 120}); // nothing captures
    root->touchMove(0, {130, 130});
    root->touchEnd(0, {130, 130});
    EXPECT_EQ(log, (Log{"panel:TouchEnd"}));
}

TEST_F(UiEvents, ClickFollowsTouchEndAndTargetsTheDeepestCommonNode) {
    Log log;
    for (auto* n : {button.get(), panel.get()})
        record(*n, log, {EventType::TouchEnd, EventType::Click});
    tap({170, 170});
    EXPECT_EQ(log, (Log{"button:TouchEnd", "panel:TouchEnd", "button:Click", "panel:Click"}));

    // Begin on the button, end elsewhere on the panel: the click goes to the panel only.
    log.clear();
    // The begin path is button, panel, layer, root and the end path is panel, layer, root, so the
    // deepest node in both is the panel.
    root->touchBegin(0, {170, 170});
    root->touchEnd(0, {120, 120});
    EXPECT_EQ(log, (Log{"panel:TouchEnd", "panel:Click"}));
}

TEST_F(UiEvents, BeginInsideEndOutsideIsACancelForTheNode) {
    // What a per-node touch registration sees: begin, then an end outside the node and no click.
    Log log;
    bool endInside = true;
    button->onTouchBegin().add([&](EventContext& e) {
        e.captureTouch();
        log.push_back("begin");
    });
    // Thanks to the capture the button gets this end even when the finger is elsewhere, so the
    // handler itself has to test the position. Ending at (700, 500) gives (550, 350) in the
    // button's space, outside its 100 by 40 area, hence cancel; (160, 160) gives (10, 10), hence
    // end.
    button->onTouchEnd().add([&](EventContext& e) {
        Vec2 p = button->globalToLocal(e.position);
        endInside = button->containsLocal(p);
        log.push_back(endInside ? "end" : "cancel");
    });
    button->onClick().add([&](EventContext&) { log.push_back("click"); });
    root->touchBegin(0, {170, 170});
    root->touchEnd(0, {700, 500});
    EXPECT_EQ(log, (Log{"begin", "cancel"}));
    log.clear();
    tap({160, 160});
    EXPECT_EQ(log, (Log{"begin", "end", "click"}));
}

TEST_F(UiEvents, TwoTouchIdsAreTrackedApart) {
    Log log;
    auto other = box("other", 600, 100, 100, 100);
    layer->addChild(other);
    for (auto* n : {button.get(), other.get()}) {
        n->onTouchBegin().add([](EventContext& e) { e.captureTouch(); });
        n->onTouchMove().add(
            [&log, n](EventContext& e) { log.push_back(n->name() + " move " + std::to_string(e.touchId)); });
        n->onClick().add(
            [&log, n](EventContext& e) { log.push_back(n->name() + " click " + std::to_string(e.touchId)); });
    }
    root->touchBegin(1, {170, 170});
    root->touchBegin(2, {650, 150});
    EXPECT_EQ(root->touchCount(), 2);
    // The moves come in the opposite order to the begins, so a single shared touch record would
    // put the wrong id or node in the log.
    root->touchMove(2, {660, 160});
    root->touchMove(1, {175, 175});
    root->touchEnd(1, {175, 175});
    root->touchEnd(2, {660, 160});
    EXPECT_EQ(log, (Log{"other move 2", "button move 1", "button click 1", "other click 2"}));
    EXPECT_EQ(root->touchCount(), 0);
}

TEST_F(UiEvents, RollOutWhenAPressSlidesOffTheNode) {
    Log log;
    record(*button, log, {EventType::RollOver, EventType::RollOut});
    root->touchBegin(1, {170, 170});
    root->touchMove(1, {172, 172});
    root->touchMove(1, {400, 200});
    root->touchEnd(1, {400, 200});
    EXPECT_EQ(log, (Log{"button:RollOver", "button:RollOut"}));
}

TEST_F(UiEvents, ListenerKeysAddSetAndOrder) {
    Log log;
    EventListener& l = button->onClick();
    l.add([&](EventContext&) { log.push_back("a"); });
    l.add("k", [&](EventContext&) { log.push_back("k1"); });
    l.add("k", [&](EventContext&) { log.push_back("k2"); }); // same key: no-op
    // The address of a local serves as a key just as a string does; its value is never read. The
    // second add with the same address is ignored like the second "k".
    int token = 0;
    l.add(&token, [&](EventContext&) { log.push_back("p"); });
    l.add(&token, [&](EventContext&) { log.push_back("p2"); });
    tap({170, 170});
    EXPECT_EQ(log, (Log{"a", "k1", "p"}));
    log.clear();
    l.set([&](EventContext&) { log.push_back("only"); });
    tap({170, 170});
    EXPECT_EQ(log, (Log{"only"}));
    EXPECT_EQ(l.size(), 1u);
}

TEST_F(UiEvents, DebouncedClickThatIsIgnoredKeepsBubbling) {
    // The click interval is a stored slot; a handler that debounces with it and ignores a click
    // does not stop it, so the parent still sees it.
    button->clickInterval = 0.5f;
    float now = 0, nextAllowed = 0;
    int handled = 0, parentSaw = 0;
    button->onClick().add([&](EventContext& e) {
        if (button->clickInterval > 0) {
            // At 0 the click is handled and the next is allowed from 0.5; at 0.3 the handler
            // returns before stopPropagation, so the panel counts it; at 0.6 it is handled again.
            // That gives handled 2 and parentSaw 1.
            if (now < nextAllowed) return;
            nextAllowed = now + button->clickInterval;
        }
        ++handled;
        e.stopPropagation();
    });
    panel->onClick().add([&](EventContext&) { ++parentSaw; });
    tap({170, 170});
    now = 0.3f;
    tap({170, 170});
    now = 0.6f;
    tap({170, 170});
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(parentSaw, 1);
}

TEST_F(UiEvents, ControllerSetterNotifiesAndSetSelectedIndexIsSilent) {
    auto c = std::make_shared<Controller>("c1", std::vector<std::string>{"a", "b", "c"});
    panel->addController(c);
    button->ensureGear(GearType::Display)->setController(c.get());
    // pages is written directly, so the gears are applied by hand on the next line; the controller
    // is not on page 1 yet, so the button ends up hidden.
    button->gear(GearType::Display)->pages = {1};
    button->applyGears(nullptr, true);
    int changed = 0;
    c->onChanged().add([&](EventContext&) { ++changed; });

    EXPECT_FALSE(button->effectiveVisible());
    c->setSelectedIndex(1);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(button->effectiveVisible()); // gears apply either way
    // The setters without the set prefix fire Changed, the ones with it do not: selectedIndex(2)
    // and selectedPage("b") bring the count to 2, and setSelectedPage("a") leaves it there.
    c->selectedIndex(2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(c->previousIndex(), 1);
    c->selectedPage("b");
    EXPECT_EQ(changed, 2);
    c->setSelectedPage("a");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(c->selectedPage(), "a");
    EXPECT_EQ(panel->getController("c1"), c.get());
    EXPECT_EQ(panel->getController("missing"), nullptr);
}

TEST_F(UiEvents, CheckButtonFlipsOnClickAndFiresChangedButNotFromCode) {
    ASSERT_NE(loadSample(), nullptr);
    auto chk = std::dynamic_pointer_cast<Button>(Package::createObject("sample", "Check"));
    ASSERT_TRUE(chk);
    chk->setXY(600, 100);
    root->addChild(chk);
    Log log;
    chk->onChanged().add(
        [&](EventContext&) { log.push_back(chk->selected() ? "changed on" : "changed off"); });
    chk->onClick().add([&](EventContext&) { log.push_back("click"); });
    tap({610, 110});
    // Clearing from code logs nothing, and it puts the box back to off so that the second tap
    // reports on again instead of off.
    chk->setSelected(false);
    tap({610, 110});
    EXPECT_EQ(log, (Log{"changed on", "click", "changed on", "click"}));
    EXPECT_TRUE(chk->selected());
}

TEST_F(UiEvents, ButtonShowsTheDownPageWhilePressed) {
    ASSERT_NE(loadSample(), nullptr);
    auto btn = std::dynamic_pointer_cast<Button>(Package::createObject("sample", "Btn"));
    ASSERT_TRUE(btn);
    root->addChild(btn);
    EXPECT_EQ(btn->state(), "up");
    EXPECT_TRUE(btn->getChild("bgUp")->effectiveVisible());
    root->touchBegin(1, {10, 10});
    EXPECT_EQ(btn->state(), "down");
    EXPECT_FALSE(btn->getChild("bgUp")->effectiveVisible());
    EXPECT_TRUE(btn->getChild("bgDown")->effectiveVisible());
    root->touchEnd(1, {10, 10});
    EXPECT_EQ(btn->state(), "up");
}

TEST_F(UiEvents, DisposeClearsListenersAndLateHandlesReadNull) {
    int clicks = 0;
    button->onClick().add([&](EventContext&) { ++clicks; });
    // This handle reads null once the node is disposed, even though the fixture's shared pointer
    // still keeps the object in memory.
    NodeRef<Component> ref(button);
    button->dispose();
    EXPECT_TRUE(button->isDisposed());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_TRUE(button->onClick().empty());
    EXPECT_EQ(panel->numChildren(), 0);
    tap({170, 170});
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiEvents, TreeOperations) {
    auto a = box("a", 0, 0, 1, 1), b = box("b", 0, 0, 1, 1), deep = box("deep", 0, 0, 1, 1);
    panel->addChild(a);
    panel->addChild(b);
    a->addChild(deep);
    EXPECT_EQ(panel->getChildIndex(button.get()), 0);
    // Children go from button, a, b to a, b, button, so an existing child is moved rather than
    // listed twice.
    panel->addChild(button); // re-adding moves it to the top
    EXPECT_EQ(panel->getChildIndex(button.get()), 2);
    panel->setChildIndex(button.get(), 0);
    EXPECT_EQ(panel->getChildAt(0), button);
    EXPECT_EQ(panel->getChild("deep"), nullptr);
    EXPECT_EQ(panel->findDescendant("deep"), deep);
    EXPECT_EQ(layer->findDescendant("b"), b);
    EXPECT_EQ(panel->findDescendant("panel"), nullptr); // never itself
    // Pre-order: a grandchild before the next sibling of its parent.
    auto twin = box("deep", 0, 0, 1, 1);
    panel->addChild(twin);
    EXPECT_EQ(panel->findDescendant("deep"), deep);
    deep->removeFromParent();
    EXPECT_EQ(deep->parent(), nullptr);
    EXPECT_EQ(panel->findDescendant("deep"), twin);
}

} // namespace
} // namespace uitest
