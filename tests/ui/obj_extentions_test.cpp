// Edge anchoring on screens larger than the design, and the touch registration.
#include "ScreensTestUtil.h"
#include "core/ObjExtentions.h"
#include "ui/ToolsUI.h"

using namespace screentest;
using plat::ui::Component;
using plat::ui::Node;

namespace {

// Checks how ObjExtentions shifts widgets into the margins of a screen larger than the 1024x576
// design, and how ToolsUI turns a component's touches into callbacks. The anchor tests restart or
// resize the fixture's screen first, because the expected margins follow from its size, and then
// move bare nodes that need no parent. The touch tests add one box to the root and feed it touches
// in root coordinates, recording what the callback gets.
class AnchorTest : public ScreenTest {};

TEST_F(AnchorTest, MarginsAndAnchoringByScreenSize) {
    struct Case {
        float w, h;       // screen pixels
        float offX, offY; // expected margins
    };
    // 1024x800 and 1280x1000 keep the design height; 1024x800 with width match is a taller root.
    for (Case c : {Case{1024, 576, 0, 0}, Case{1280, 576, 128, 0}, Case{2400, 1080, 128, 0}}) {
        SCOPED_TRACE(c.w);
        stop();
        // 2400x1080 is 1080 / 576 = 1.875 times the design height, so the root is 2400 / 1.875 =
        // 1280 wide and each side margin is (1280 - 1024) / 2 = 128, as for 1280x576.
        start(c.w, c.h);
        EXPECT_FLOAT_EQ(ObjExtentions::uiOffsetX(), c.offX);
        EXPECT_FLOAT_EQ(ObjExtentions::uiOffsetY(), c.offY);
        auto lt = std::make_shared<Node>(), rb = std::make_shared<Node>(), l = std::make_shared<Node>();
        for (auto& n : {lt, rb, l})
            n->setXY(100, 200);
        ObjExtentions::WidgetLeftTop(lt.get());
        ObjExtentions::WidgetRightBottom(rb.get());
        ObjExtentions::WidgetRightBottom(rb.get());
        ObjExtentions::WidgetLeft(l.get());
        EXPECT_FLOAT_EQ(lt->x(), 100 - c.offX);
        // The shift is taken from the node's starting x: 100 + 128 = 228, where a shift from the
        // current x would give 356 after two calls.
        EXPECT_FLOAT_EQ(rb->x(), 100 + c.offX) << "a second call never moves twice";
        EXPECT_FLOAT_EQ(rb->y(), 200 + c.offY);
        EXPECT_FLOAT_EQ(l->y(), 200);
    }
}

TEST_F(AnchorTest, VerticalMarginIsCapped) {
    root->setScreenSize(1024, 800);
    root->setDesignSize(1024, 576, plat::ui::Match::Width);
    ASSERT_FLOAT_EQ(root->height(), 800);
    // Half the spare height is (800 - 576) / 2 = 112, so 36 is the cap and not the real margin.
    EXPECT_FLOAT_EQ(ObjExtentions::uiOffsetY(), 36);
    auto n = std::make_shared<Node>();
    n->setXY(10, 50);
    // The flags skip x and keep y: 50 + 36 = 86.
    ObjExtentions::WidgetLeftBottom(n.get(), true, false);
    EXPECT_FLOAT_EQ(n->x(), 10);
    EXPECT_FLOAT_EQ(n->y(), 86);
    n->setX(3);
    ObjExtentions::WidgetLeftTop(n.get(), true, false);
    EXPECT_FLOAT_EQ(n->x(), 3) << "a skipped axis is not written";
    // Counted from the first y again: 50 - 36 = 14, not 86 - 36 = 50.
    EXPECT_FLOAT_EQ(n->y(), 14);
}

TEST_F(AnchorTest, CollectionsShortcuts) {
    std::vector<int> v{3, 5, 3};
    EXPECT_EQ(ObjExtentions::IndexOf(v, 3), 0);
    EXPECT_EQ(ObjExtentions::IndexOf(v, 9), -1);
    EXPECT_TRUE(ObjExtentions::Contains(v, 5));
    std::map<std::string, int> m{{"a", 1}, {"b", 2}};
    EXPECT_EQ(ObjExtentions::GetKeys(m), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ObjExtentions::GetValues(m), (std::vector<int>{1, 2}));
}

class TouchTest : public ScreenTest {
  protected:
    // Covers x 100 to 300 and y 100 to 200, so (150, 150) hits it and (600, 500) misses.
    std::shared_ptr<Component> box() {
        auto b = std::make_shared<Component>();
        b->setXY(100, 100);
        b->setSize(200, 100);
        b->setOpaque(true);
        root->addChild(b);
        return b;
    }
};

TEST_F(TouchTest, TapReportsBeginEndAndClickDragOffReportsCancel) {
    auto b = box();
    std::vector<std::string> seen;
    ToolsUI::registerTouch(b.get(), [&](KVTouchEventContext& c) {
        if (c.bBegin) seen.push_back("begin");
        if (c.bMove) seen.push_back("move");
        if (c.bEnd) seen.push_back("end");
        if (c.bCancel) seen.push_back("cancel");
        if (c.bClick) seen.push_back("click");
    });
    root->touchBegin(0, {150, 150});
    root->touchEnd(0, {150, 150});
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "end", "click"}));
    seen.clear();
    root->touchBegin(0, {150, 150});
    root->touchMove(0, {600, 500});
    root->touchEnd(0, {600, 500});
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "move", "cancel"}));
}

TEST_F(TouchTest, SecondRegistrationReplacesTheFirst) {
    auto b = box();
    int first = 0, second = 0;
    ToolsUI::registerTouch(b.get(), [&](KVTouchEventContext&) { ++first; });
    ToolsUI::registerTouch(b.get(), [&](KVTouchEventContext&) { ++second; });
    root->touchBegin(0, {150, 150});
    root->touchEnd(0, {150, 150});
    EXPECT_EQ(first, 0);
    // One tap makes three calls, since begin, end and click arrive separately.
    EXPECT_EQ(second, 3);
}

TEST_F(TouchTest, ContainmentIncludesEdgesAndUsesThePivot) {
    auto b = box();
    EXPECT_TRUE(ToolsUI::isContainGPosFgui(b.get(), {100, 100}));
    EXPECT_TRUE(ToolsUI::isContainGPosFgui(b.get(), {300, 200}));
    EXPECT_FALSE(ToolsUI::isContainGPosFgui(b.get(), {301, 150}));
    EXPECT_FLOAT_EQ(ToolsUI::stageCenter().x, 512);
    // The stage centre is (512, 288), and 288 - 6 = 282.
    EXPECT_FLOAT_EQ(ToolsUI::getOffsetCenter(10, -6).y, 282);
}

} // namespace
