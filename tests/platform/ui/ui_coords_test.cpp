#include "UiTestUtil.h"
#include "platform/render/CameraMath.h"

namespace uitest {
namespace {

class UiCoords : public UiTest {};

TEST_F(UiCoords, RootSizeAndScaleForCommonWindows) {
    struct Case {
        float w, h, scale, rootW, rootH;
    };
    for (Case c : {Case{1024, 576, 1, 1024, 576}, Case{1280, 720, 1.25f, 1024, 576},
                   Case{2400, 1080, 1.875f, 1280, 576}, Case{2340, 1080, 1.875f, 1248, 576},
                   Case{1024, 800, 1, 1024, 800}}) {
        root->setScreenSize(c.w, c.h);
        root->setDesignSize(1024, 576, Match::WidthOrHeight);
        EXPECT_FLOAT_EQ(root->contentScale(), c.scale) << c.w << "x" << c.h;
        EXPECT_NEAR(root->width(), c.rootW, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(root->height(), c.rootH, 1e-3) << c.w << "x" << c.h;
    }
}

TEST_F(UiCoords, LayoutUnderContentScale) {
    // A full-root layer with a node centred in it and one pinned to the right edge.
    for (Vec2 screen : {Vec2{1024, 576}, Vec2{1280, 720}, Vec2{2400, 1080}}) {
        root->setScreenSize(screen.x, screen.y);
        root->setDesignSize(1024, 576, Match::WidthOrHeight);
        auto layer = box("layer", 0, 0, root->width(), root->height(), false);
        root->addChild(layer);
        auto mid = box("mid", 0, 0, 100, 50);
        layer->addChild(mid);
        mid->center();
        auto right = box("right", layer->width() - 80, 0, 80, 40);
        layer->addChild(right);

        float s = root->contentScale();
        Vec2 g = mid->localToGlobal({50, 25});
        EXPECT_NEAR(g.x, screen.x / 2, 1e-3);
        EXPECT_NEAR(g.y, screen.y / 2, 1e-3);
        EXPECT_NEAR(right->localToGlobal({80, 0}).x, screen.x, 1e-3);
        // Hit tests take window pixels.
        EXPECT_EQ(root->hitTestScreen({screen.x / 2, screen.y / 2}), mid.get());
        EXPECT_EQ(root->hitTestScreen({screen.x - 2 * s, 10 * s}), right.get());
        layer->dispose();
    }
}

TEST_F(UiCoords, RoundTripsThroughRotatedAnchoredScaledNodes) {
    root->setScreenSize(2340, 1080);
    root->setDesignSize(1024, 576, Match::WidthOrHeight);
    auto a = box("a", 300, 200, 200, 100);
    a->setPivot(0.5f, 0.5f, true);
    a->setRotation(30);
    a->setScale(1.5f, -0.5f);
    auto b = box("b", 20, 10, 50, 40);
    b->setPivot(0.2f, 0.7f, false);
    b->setRotation(-75);
    b->setScale(2, 2);
    a->addChild(b);
    root->addChild(a);
    for (Vec2 p : {Vec2{0, 0}, Vec2{50, 40}, Vec2{-13.5f, 7.25f}, Vec2{100, -30}}) {
        Vec2 g = b->localToGlobal(p);
        Vec2 back = b->globalToLocal(g);
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    // With the pivot as anchor the node's xy is where its pivot lands in the parent.
    Vec2 pivotInRoot = a->localToRoot({100, 50});
    EXPECT_NEAR(pivotInRoot.x, 300, 1e-3);
    EXPECT_NEAR(pivotInRoot.y, 200, 1e-3);
    // Clockwise rotation with y down: the local +x axis turns towards +y.
    auto r = box("r", 0, 0, 10, 10);
    r->setRotation(90);
    root->addChild(r);
    Vec2 q = r->localToRoot({10, 0});
    EXPECT_NEAR(q.x, 0, 1e-4);
    EXPECT_NEAR(q.y, 10, 1e-4);
}

TEST_F(UiCoords, ToParentFormula) {
    auto n = box("n", 40, 60, 100, 50);
    n->setPivot(0.5f, 0.5f, true);
    n->setScale(2, 3);
    // topLeft = xy - P = (-10, 35); toParent(p) = topLeft + P + S (p - P)
    Vec2 t = n->toParent({0, 0});
    EXPECT_NEAR(t.x, -10 + 50 + 2 * -50, 1e-4);
    EXPECT_NEAR(t.y, 35 + 25 + 3 * -25, 1e-4);
    n->setPivot(0.5f, 0.5f, false);
    t = n->toParent({0, 0});
    EXPECT_NEAR(t.x, 40 + 50 - 100, 1e-4);
    EXPECT_NEAR(t.y, 60 + 25 - 75, 1e-4);
}

TEST_F(UiCoords, CameraScreenPointsFlipY) {
    root->setScreenSize(1280, 720);
    root->setDesignSize(1024, 576, Match::WidthOrHeight);
    auto layer = box("layer", 0, 0, root->width(), root->height(), false);
    root->addChild(layer);
    // A camera screen point has y up from the bottom of the window.
    Vec2 l = layer->cameraScreenToLocal({640, 720});
    EXPECT_NEAR(l.x, 512, 1e-3);
    EXPECT_NEAR(l.y, 0, 1e-3);
    l = layer->cameraScreenToLocal({0, 0});
    EXPECT_NEAR(l.y, 576, 1e-3);
    // Through a camera: its position lands at the centre of the root.
    plat::CameraView cam;
    cam.position = {3, 4, -10};
    cam.screenWidth = 1280;
    cam.screenHeight = 720;
    l = layer->worldToLocal({3, 4, 0}, cam);
    EXPECT_NEAR(l.x, 512, 1e-3);
    EXPECT_NEAR(l.y, 288, 1e-3);
    l = layer->worldToLocal({3, 5, 0}, cam); // one unit up is 72 px up on screen
    EXPECT_NEAR(l.y, 288 - 72 / 1.25f, 1e-3);
}

TEST_F(UiCoords, ScrolledChildrenAreOffset) {
    auto list = std::make_shared<List>();
    list->setSize(100, 100);
    list->setOverflow(Overflow::Scroll);
    for (int i = 0; i < 5; ++i) {
        auto r = box("r" + std::to_string(i), 0, i * 50.0f, 100, 50);
        list->addChild(r);
    }
    root->addChild(list);
    list->setScrollPos({0, 60});
    EXPECT_EQ(list->scrollPos().y, 60);
    EXPECT_EQ(root->hitTestScreen({10, 10}), list->getChildAt(1).get());
    EXPECT_NEAR(list->getChildAt(2)->localToGlobal({0, 0}).y, 40, 1e-4);
    list->setScrollPos({0, 1000}); // clamped to the content
    EXPECT_EQ(list->scrollPos().y, 150);
    // Clipping: nothing outside the list's box hits its rows.
    EXPECT_EQ(root->hitTestScreen({10, 150}), nullptr);
}

} // namespace
} // namespace uitest
