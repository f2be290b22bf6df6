// The director's stacks, focus, visibility, single instances, wait reasons and scene switches,
// over screens built from a small test package.
#include "ScreensTestUtil.h"
#include "core/CfgLoader.h"
#include "core/TaskManager.h"
#include "core/mgrLanguage.h"
#include "platform/time/Random.h"
#include "ui/PanelLoading.h"
#include "ui/PanelWait.h"

using namespace screentest;

namespace {

// Box has a button as a direct child and a text one level down inside Holder, so binding by name
// can be tried at both depths. Its i18n controller has page 0 for zh and page 1 for en. The 200 by
// 100 size is the base of the position checks.
const char* kPkg = R"({"format":"uipkg/1","name":"t","components":{
  "Box":{"size":[200,100],"controllers":[{"name":"i18n","pages":["zh","en"]}],"children":[
    {"type":"component","name":"CC_buttonOk","src":"Btn","xy":[10,10]},
    {"type":"component","name":"inner","src":"Holder","xy":[50,50]}]},
  "Holder":{"size":[50,50],"children":[{"type":"text","name":"cc_labelDeep","text":{"text":"x"}}]},
  "Btn":{"size":[40,20],"extension":"button","button":{"mode":"common"}}}})";

struct Counts {
    int loaded = 0, focusOn = 0, focusOff = 0, clicks = 0;
};

template <int Layer, PANEL_STYLE Style> struct TestPanel : PanelBase {
    TestPanel() {
        panelLayer = Layer;
        panelStyle = Style;
    }
    std::string getSourceName() override { return "ui://t/Box"; }
    std::string PANEL_NAME() const override { return "test"; }
    void getExportNodeNames() override {
        // The binding looks names up under resNode, which therefore has to exist by now. The click
        // handler captures this, so the counter it raises belongs to this one screen.
        runBinding(resNode.get(), [this](NodeBinder& b) {
            b.button("CC_buttonOk", buttonOk, [this] { ++counts.clicks; });
            b.node("cc_labelDeep", labelDeep);
        });
    }
    void onLoaded() override { ++counts.loaded; }
    void onFocus(bool f) override {
        // The base call has to stay: the tests read isFocus as well as the counters, and this
        // class does not set isFocus itself.
        PanelBase::onFocus(f);
        ++(f ? counts.focusOn : counts.focusOff);
    }
    std::shared_ptr<plat::ui::Button> buttonOk;
    std::shared_ptr<plat::ui::TextField> labelDeep;
    Counts counts;
};
using Dialog = TestPanel<1, PANEL_STYLE::DIALOG>;
using Full = TestPanel<1, PANEL_STYLE::FULL>;
// Same layer and style as Full but a different type, so two full screens can be open as separate
// kinds.
struct Full2 : Full {};
using Special = TestPanel<1, PANEL_STYLE::SPECIAL>;
using Top = TestPanel<5, PANEL_STYLE::DIALOG>;

class DirectorTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Every test screen takes its layout from package t, so the package is added before a test
        // opens one.
        ASSERT_NE(plat::ui::Package::addPackage(kPkg, "Assets/Game/fgui/t/t", {}), nullptr);
    }
};

TEST_F(DirectorTest, LayersAreNamedAndOrdered) {
    ASSERT_EQ(Director::layers2D.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Director::getLayer(i)->name(), "Layer" + std::to_string(i));
        // The child index equals the layer number. The touch test further down relies on this when
        // it turns a child index back into a layer.
        EXPECT_EQ(root->getChildIndex(Director::getLayer(i)), i);
    }
    EXPECT_EQ(Director::getDialogLayer(), Director::getLayer(1));
    // Valid layers run from 0 to 6; a number on either side gives null instead of reading outside
    // the list.
    EXPECT_EQ(Director::getLayer(-1), nullptr);
    EXPECT_EQ(Director::getLayer(7), nullptr);
}

TEST_F(DirectorTest, AScreenOnAHigherLayerCoversOneBelowWhateverTheOpeningOrder) {
    // Opened from the top down, all at the same place: the highest open layer takes the touch.
    std::vector<std::pair<int, std::shared_ptr<PanelBase>>> open = {
        {PANEL_LAYER::TOP, Director::openPanel<TestPanel<PANEL_LAYER::TOP, PANEL_STYLE::DIALOG>>()},
        {PANEL_LAYER::UI_TOP, Director::openPanel<TestPanel<PANEL_LAYER::UI_TOP, PANEL_STYLE::DIALOG>>()},
        {PANEL_LAYER::BOTTOM, Director::openPanel<TestPanel<PANEL_LAYER::BOTTOM, PANEL_STYLE::DIALOG>>()},
    };
    for (auto& [layer, p] : open)
        ASSERT_TRUE(p && p->isLoaded()) << layer;
    // (100, 50) is the middle of the 200 by 100 Box. The screens all lie at the same place, so
    // this one point tests each of them.
    const plat::Vec2 centre = open[0].second->localToGlobal({100, 50});
    // The layer of the node under the centre, -1 for none.
    auto layerHit = [&] {
        // Climbs from the node that was hit to the ancestor directly under the root, which is the
        // layer. If nothing was hit, or the climb runs out of parents, n ends as null and the
        // result is -1.
        plat::ui::Node* n = root->hitTestScreen(centre);
        while (n && n->parent() != root.get())
            n = n->parent();
        return n ? root->getChildIndex(n) : -1;
    };
    // The list runs from the highest layer to the lowest, so each close uncovers the next entry.
    // No frame passes between, so the close has to take effect at once.
    for (auto& [layer, p] : open) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(layerHit(), layer);
        p->close(true);
    }
    EXPECT_EQ(layerHit(), -1);
}

TEST_F(DirectorTest, LayersFollowTheRootSoFullScreensStayCentred) {
    root->setScreenSize(2400, 1080); // the window turned or resized after start-up
    for (int i = 0; i < 7; ++i) {
        // 2400 by 1080 divided by a scale of 1.875 gives 1280 by 576. The layers were made before
        // the resize, so they have to follow the root.
        EXPECT_FLOAT_EQ(Director::getLayer(i)->width(), 1280);
        EXPECT_FLOAT_EQ(Director::getLayer(i)->height(), 576);
    }
    auto p = std::make_shared<Full>();
    Director::openPanelInstance<Full>(p, {});
    ASSERT_TRUE(p->isLoaded());
    // The position is the middle of the screen, half of 1280 by 576, while local (0, 0) is the
    // left top corner of the Box. That corner lies at (1280 - 200) / 2 = 540 units, turned into
    // screen pixels by the content scale.
    EXPECT_FLOAT_EQ(p->x(), 640);
    EXPECT_FLOAT_EQ(p->y(), 288);
    plat::Vec2 tl = p->localToGlobal({0, 0});
    EXPECT_NEAR(tl.x, (1280 - 200) / 2.0f * root->contentScale(), 1e-3);
}

TEST_F(DirectorTest, CreationCompletesInsideOpenWithBindingAndQueuedCalls) {
    std::vector<std::string> order;
    auto p = std::make_shared<Dialog>();
    // Called before the layout exists, so the function is stored and runs once loading is done.
    // The expected order puts the opener's callback ahead of it.
    p->callIfLoaded([&] { order.push_back("queued"); });
    Director::openPanelInstance<Dialog>(p, [&](bool r) { order.push_back(r ? "cb:true" : "cb:false"); });
    EXPECT_EQ(order, (std::vector<std::string>{"cb:true", "queued"}));
    EXPECT_EQ(p->counts.loaded, 1);
    ASSERT_NE(p->buttonOk, nullptr);
    ASSERT_NE(p->labelDeep, nullptr) << "recursive search finds grandchildren";
    EXPECT_EQ(p->viewName, "Box");
    // again starts as true, so only a callback that reports false can satisfy the check. A second
    // create() must refuse and must not run onLoaded again.
    bool again = true;
    p->create([&](bool r) { again = r; });
    EXPECT_FALSE(again);
    EXPECT_EQ(p->counts.loaded, 1);
}

TEST_F(DirectorTest, DialogOverFullThenSecondFullHidesBelow) {
    auto special = Director::openPanel<Special>(std::any());
    auto full = Director::openPanel<Full>(std::any());
    auto dialog = Director::openPanel<Dialog>(std::any());
    auto top = Director::openPanel<Top>(std::any());
    // A dialog leaves the full screen under it visible and only takes its focus.
    EXPECT_TRUE(full->visible());
    EXPECT_TRUE(dialog->visible());
    EXPECT_TRUE(dialog->isFocus);
    EXPECT_FALSE(full->isFocus);
    // A second full screen hides both the first one and the dialog on layer 1. The SPECIAL screen
    // on the same layer is exempt, and layer 5 is a separate stack that is not touched.
    auto full2 = Director::openPanel<Full2>(std::any());
    EXPECT_FALSE(full->visible());
    EXPECT_FALSE(dialog->visible());
    EXPECT_TRUE(special->visible());
    EXPECT_TRUE(top->visible());
    EXPECT_TRUE(top->isFocus) << "other layers keep their focus";
    // Closing it undoes the hiding for everything down to the next full screen, and the focus goes
    // to the dialog, the topmost of those left.
    full2->close(false);
    EXPECT_TRUE(dialog->visible());
    EXPECT_TRUE(full->visible());
    EXPECT_TRUE(dialog->isFocus);
    EXPECT_EQ(Director::peekStack(1), dialog.get());
}

TEST_F(DirectorTest, SingletonReusesTheOpenScreenUntilClosed) {
    int cbs = 0;
    Director::openPanelWithSingleton<Dialog>(std::any(1), [&](bool r) { cbs += r; });
    auto first = Director::findPanel<Dialog>();
    // Full now covers the first dialog, so the next singleton call has to bring that dialog back
    // to the top of the stack as well as reuse it.
    Director::openPanel<Full>(std::any());
    Director::openPanelWithSingleton<Dialog>(std::any(2), [&](bool r) { cbs += r; });
    EXPECT_EQ(cbs, 2);
    // Reuse means no second load, but the new argument still replaces the context: 1 becomes 2.
    EXPECT_EQ(first->counts.loaded, 1);
    EXPECT_EQ(std::any_cast<int>(first->context), 2);
    EXPECT_EQ(Director::peekStack(1), first.get());
    first->close(false);
    EXPECT_FALSE(Director::isOpened<Dialog>());
    Director::openPanelWithSingleton<Dialog>(std::any(3));
    // first still holds the closed screen, so the new one cannot get the same address and the
    // comparison is meaningful.
    EXPECT_NE(Director::findPanel<Dialog>(), first);
}

TEST_F(DirectorTest, WaitReasonsOpenAndCloseTheOverlay) {
    ASSERT_NE(addPackage("load"), nullptr);
    Director::showWait("a");
    Director::showWait("b");
    // Reasons are kept as a set, not counted: "a" is shown twice, yet one hide removes it. After
    // that "b" alone holds the overlay open, the unknown "zzz" changes nothing, and hiding "b"
    // closes it.
    Director::showWait("a");
    ASSERT_TRUE(Director::isOpening<PanelWait>(5));
    Director::hideWait("a");
    EXPECT_TRUE(Director::isOpening<PanelWait>(5));
    Director::hideWait("zzz");
    Director::hideWait("b");
    EXPECT_FALSE(Director::isOpening<PanelWait>(-1));
}

TEST_F(DirectorTest, CloseTopTakesTheHighestLayer) {
    auto d = Director::openPanel<Dialog>(std::any());
    auto t = Director::openPanel<Top>(std::any());
    Director::closeTop(-1);
    EXPECT_TRUE(t->isDisposed());
    EXPECT_FALSE(d->isDisposed());
}

TEST_F(DirectorTest, MaskCloseOnTapAndClosedEvent) {
    struct Tap : Dialog {
        Tap() { bMaskClose = true; }
    };
    int closed = 0;
    KVEventDispatcher::RegisterCommonEvent("UI_PANEL_CLOSED", [&](const std::any&) { ++closed; });
    auto p = Director::openPanel<Tap>(std::any());
    ASSERT_NE(p->panelMask, nullptr);
    // The mask is child 0 and so lies beneath the content. A click on the button therefore belongs
    // to the button, and only a click beside the content reaches the mask and closes the screen.
    EXPECT_EQ(p->getChildIndex(p->panelMask.get()), 0);
    p->buttonOk->dispatch(plat::ui::EventType::Click);
    EXPECT_FALSE(p->isDisposed());
    p->panelMask->dispatch(plat::ui::EventType::Click);
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(closed, 1);
    p->close(false);
    EXPECT_EQ(closed, 1) << "a disposed screen sends nothing";
}

TEST_F(DirectorTest, AnimatedCloseRemovesAfterTheAnimation) {
    struct Anim : Dialog {
        Anim() { bOpenAndCloseAnim = true; }
    };
    auto p = Director::openPanel<Anim>(std::any());
    // The opening animation gets time to finish first, so the frames counted below belong to the
    // closing one. The screen is still there after 6 frames and gone after 16.
    frames(40);
    p->close(false);
    EXPECT_FALSE(p->isDisposed());
    frames(6);
    EXPECT_FALSE(p->isDisposed());
    frames(10);
    EXPECT_TRUE(p->isDisposed());
    EXPECT_EQ(Director::peekStack(1), nullptr);
}

TEST_F(DirectorTest, ClickDebounceSoundAndPropagation) {
    std::vector<std::string> sounds;
    // The recorder captures a local vector by reference and is installed globally, so it has to be
    // taken out again before the test returns.
    ExportViewTool::playSound = [&](const std::string& s) { sounds.push_back(s); };
    ExportViewTool::setDefaultClickSound("btn.ogg");
    auto p = Director::openPanel<Dialog>(std::any());
    int parentClicks = 0;
    p->resNode->onClick().add([&](plat::ui::EventContext&) { ++parentClicks; });
    plat::ui::EventContext ctx;
    ctx.type = plat::ui::EventType::Click;
    // bubble() lets the click travel up through the parents, which dispatch() on the button would
    // not show. The parent's counter staying at 0 proves that the button's handler stops it.
    p->buttonOk->bubble(ctx);
    EXPECT_EQ(p->counts.clicks, 1);
    EXPECT_EQ(parentClicks, 0);
    // The marker silences this one button, so the second click counts but adds no sound and the
    // list keeps its single entry.
    p->buttonOk->clickSound = ExportViewTool::NO_CLICK_SOUND;
    p->buttonOk->dispatch(plat::ui::EventType::Click);
    EXPECT_EQ(sounds, (std::vector<std::string>{"btn.ogg"}));
    EXPECT_EQ(p->counts.clicks, 2);
    ExportViewTool::playSound = {};
    ExportViewTool::setDefaultClickSound("click");
}

TEST_F(DirectorTest, LanguageControllerFollowsTheLanguage) {
    // The language is set before the screen opens, because the controller page is checked right
    // after opening. Page 1 is "en" in the test package.
    mgrLanguage::language = Language::English;
    auto p = Director::openPanel<Dialog>(std::any());
    EXPECT_EQ(p->GetResController("i18n")->selectedIndex(), 1);
    mgrLanguage::language = Language::Chinese;
}

// --- scenes ---------------------------------------------------------------------------------

struct FakeTask {
    // The task keeps the two callbacks it is given, so the test itself decides when progress is
    // reported and when the load ends.
    SuccessCallback done;
    std::function<void(float)> progress;
    void setLoadingCallback(SuccessCallback d, std::function<void(float)> p) {
        done = std::move(d);
        progress = std::move(p);
    }
    // Empty on purpose for the tests: the load stays pending until one of them calls done.
    void loadAll() {}
};
// Scenes are made inside the Director, so the newest task is left here for the test to reach. Both
// globals outlive a test, which is why tests clear the log first.
std::shared_ptr<FakeTask> g_task;
std::vector<std::string> g_sceneLog;

struct SceneA : IScene {
    // This is not a virtual method, as its return type is known only here. The switch has to call
    // it on the scene's concrete type, or SceneB's version returning null would be missed.
    std::shared_ptr<FakeTask> getTaskManager() { return g_task = std::make_shared<FakeTask>(); }
    void onEnter(std::any) override { g_sceneLog.push_back("enter A"); }
    void onExit() override { g_sceneLog.push_back("exit A"); }
    void dispose() override { g_sceneLog.push_back("dispose A"); }
};
// SceneB has nothing to load and is entered without waiting. It inherits onExit and dispose, so
// leaving it is logged as "exit A" and "dispose A".
struct SceneB : SceneA {
    std::shared_ptr<FakeTask> getTaskManager() { return nullptr; }
    // The cast throws unless the argument holds exactly a std::string, so callers wrap the text in
    // std::string; a plain literal would be stored as const char*.
    void onEnter(std::any p) override { g_sceneLog.push_back("enter B " + std::any_cast<std::string>(p)); }
};
struct SceneBroken : SceneA {
    SceneBroken() { throw std::runtime_error("no scene"); }
};

TEST_F(DirectorTest, SceneSwitchBehindLoadingScreen) {
    ASSERT_NE(addPackage("load"), nullptr);
    g_sceneLog.clear();
    std::vector<float> progress;
    std::vector<int> ends;
    KVEventDispatcher::RegisterCommonEvent(
        BASE_MSG::RES_LOAD_PROGRESS, [&](const std::any& d) { progress.push_back(std::any_cast<float>(d)); });
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::RES_LOAD_END,
                                           [&](const std::any& d) { ends.push_back(std::any_cast<int>(d)); });
    Director::runScene<SceneA, PanelLoading>();
    auto loading = Director::findPanel<PanelLoading>();
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(g_task, nullptr);
    // The first switch is still waiting for its task. The second is refused without using up a
    // number, so the open id stays 1.
    Director::runScene<SceneA, PanelLoading>();
    EXPECT_EQ(Director::sceneOpenId(), 1) << "busy: refused";
    g_task->progress(0.5f);
    // The shown percentage moves towards the reported one over time, so it gets 60 frames to reach
    // 0.5.
    frames(60);
    EXPECT_FLOAT_EQ(loading->curPercent, 0.5f);
    g_task->done(true);
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_TRUE(loading->isDisposed());
    EXPECT_FALSE(Director::isSceneOpening());
    Director::runScene<SceneB>(std::any(std::string("p")));
    // The old scene is left and disposed before the new one is entered, so the two never overlap.
    EXPECT_EQ(g_sceneLog, (std::vector<std::string>{"enter A", "exit A", "dispose A", "enter B p"}));
    EXPECT_EQ(progress, std::vector<float>{0.5f});
}

TEST_F(DirectorTest, FailedSceneSwitchLeavesTheDirectorReady) {
    g_sceneLog.clear();
    Director::runScene<SceneBroken>();
    EXPECT_FALSE(Director::isSceneOpening());
    Director::runScene<SceneA>();
    // SceneA was made but its load failed, so it is not entered. The final log holds only "enter B
    // q": a scene that was not entered gets no exit or dispose call either.
    g_task->done(false);
    EXPECT_FALSE(Director::isSceneOpening());
    EXPECT_EQ(Director::getRunningScene(), nullptr);
    Director::runScene<SceneB>(std::any(std::string("q")));
    EXPECT_EQ(g_sceneLog, (std::vector<std::string>{"enter B q"}));
}

TEST_F(DirectorTest, WaitScreenClosesAfterFadeInAndSceneEnd) {
    ASSERT_NE(addPackage("load"), nullptr);
    bool opened = false;
    auto w = Director::openPanel<PanelWait>(std::any(4), [&](bool) { opened = true; });
    EXPECT_FALSE(opened);
    frames(5);
    // The end event with the screen's own id, 4, arrives after 5 frames, while the fade-in still
    // runs. The screen must remember it: it is open after 19 frames, has finished fading in by 27,
    // is transparent by 43 and is gone by 47.
    KVEventDispatcher::DispatchEventImm(BASE_MSG::RES_LOAD_END, 4);
    frames(14);
    EXPECT_FALSE(w->isDisposed());
    frames(8);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(w->bAnimPlayEnd);
    frames(16);
    EXPECT_FLOAT_EQ(w->imageLoading->alpha(), 0);
    frames(4);
    EXPECT_TRUE(w->isDisposed());
}

TEST_F(DirectorTest, OneBannerWatcherPerScreen) {
    CfgLoader::loaded = true;
    auto a = Director::openPanel<Dialog>(std::any());
    auto b = Director::openPanel<Dialog>(std::any());
    b->close(false);
    auto c = Director::openPanel<Dialog>(std::any());
    // a has been covered, uncovered and covered again, and c asks for its bottom a second time by
    // hand. Neither may gather a second watcher from that.
    c->setBottom();
    EXPECT_EQ(a->bannerWatcherCount(), 1);
    EXPECT_EQ(c->bannerWatcherCount(), 1);
    CfgLoader::loaded = false;
}

// A switch behind a transition screen whose scene fails (cannot be made, or its task fails):
// the screen closes, the failure is logged, nothing is entered and the next switch is accepted.
TEST_F(DirectorTest, FailedSceneSwitchClosesItsLoadingScreen) {
    ASSERT_NE(addPackage("load"), nullptr);
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* logged;
    };
    // The first case fails before a task exists, the second after the loading screen has opened
    // and the task has started, so both ways out are covered.
    const Case cases[] = {
        {"scene cannot be made", [] { Director::runScene<SceneBroken, PanelLoading>(); },
         "mgrScene.runScene:no scene"},
        {"task fails",
         [] {
             Director::runScene<SceneA, PanelLoading>();
             // An ASSERT inside a lambda leaves only the lambda. It prevents the null call, but
             // the checks after c.run() still run.
             ASSERT_NE(g_task, nullptr);
             g_task->done(false);
         },
         "mgrSceen.onResComplete error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Log, task and messages are emptied on each turn, so a case cannot pass on what the one
        // before it left behind.
        g_sceneLog.clear();
        g_task.reset();
        std::vector<int> ends;
        KVEventDispatcher::RegisterCommonEvent(
            BASE_MSG::RES_LOAD_END, [&](const std::any& d) { ends.push_back(std::any_cast<int>(d)); });
        log.clear();
        c.run();
        auto loading = Director::findPanel<PanelLoading>();
        frames(30);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(Director::findPanel<PanelLoading>(), nullptr);
        if (loading) EXPECT_TRUE(loading->isDisposed());
        // A failed load sends no end event, so the loading screen has to be closed in another way.
        EXPECT_TRUE(ends.empty());
        EXPECT_EQ(Director::getRunningScene(), nullptr);
        EXPECT_FALSE(Director::isSceneOpening());
        Director::runScene<SceneB>(std::any(std::string("next")));
        EXPECT_EQ(g_sceneLog.back(), "enter B next");
        Director::runScene<SceneB>(std::any(std::string("again"))); // leaves B for the next case
        // The handler refers to this turn's ends, which is about to go out of scope, so it must be
        // removed before the next turn sends events.
        KVEventDispatcher::reset();
    }
}

struct Target : TestPanel<1, PANEL_STYLE::FULL> {};

// The load id of a screen opened behind a loading screen is drawn from 10000 to 99999; the
// loading screen carries it and "RES_LOAD_END" carries it once the task is done.
TEST_F(DirectorTest, LoadingScreenIdsSpanTheirRange) {
    ASSERT_NE(addPackage("load"), nullptr);
    // The two draws are the limits of the random source. A draw of 1 must still give 99999 and not
    // step over to 100000.
    const std::pair<float, int> cases[] = {{0.0f, 10000}, {1.0f, 99999}};
    for (auto [draw, id] : cases) {
        SCOPED_TRACE(id);
        // The scripted source has to be in place before the open, because the id is drawn during
        // it.
        engine().setRandom(std::make_unique<plat::ScriptedRandom>(std::vector<float>{draw}));
        std::vector<int> ends;
        KVEventDispatcher::RegisterCommonEvent(
            BASE_MSG::RES_LOAD_END, [&](const std::any& d) { ends.push_back(std::any_cast<int>(d)); });
        auto task = std::make_shared<FakeTask>();
        Director::openPanelWithLoading<Target, PanelLoading>(task);
        auto loading = Director::findPanel<PanelLoading>();
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(std::any_cast<int>(loading->context), id);
        frames(2);
        task->done(true);
        EXPECT_EQ(ends, std::vector<int>{id});
        frames(30);
        EXPECT_TRUE(loading->isDisposed()) << "closes on its own end event";
        Director::closePanel<Target>();
        KVEventDispatcher::reset();
    }
}

// The task's progress reaches the loading screen as "RES_LOAD_PROGRESS"; the target screen opens
// only when the task is done, and "RES_LOAD_END" follows its creation, before the opener's callback.
TEST_F(DirectorTest, LoadingScreenFollowsTheTaskThenEndsAfterTheTargetExists) {
    ASSERT_NE(addPackage("load"), nullptr);
    engine().setRandom(std::make_unique<plat::Random>(7));
    std::vector<std::string> order;
    std::vector<float> progress;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::RES_LOAD_PROGRESS, [&](const std::any& d) {
        progress.push_back(std::any_cast<float>(d));
        order.push_back("progress");
    });
    int endId = 0;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::RES_LOAD_END, [&](const std::any& d) {
        endId = std::any_cast<int>(d);
        auto target = Director::findPanel<Target>();
        // Checks resNode as well as the screen, since the event must come after the target's
        // layout is built and not just after the object exists.
        order.push_back(target && target->resNode ? "end after target" : "end before target");
    });
    SuccessCallback finishSecond;
    auto task = TaskManager::create("(t)");
    // Two calls of weight 1 make progress go 0/2, 1/2, 2/2. The first finishes at once; the second
    // hands its callback to finishSecond and so holds the task at one half until the test lets it
    // go.
    task->addCall([](SuccessCallback cb) { cb(true); }, 1);
    task->addCall([&](SuccessCallback cb) { finishSecond = std::move(cb); }, 1);
    Director::openPanelWithLoading<Target, PanelLoading>(
        task, [&](bool r) { order.push_back(r ? "callback" : "callback failed"); });
    auto loading = Director::findPanel<PanelLoading>();
    ASSERT_NE(loading, nullptr);
    const int id = std::any_cast<int>(loading->context);
    ASSERT_TRUE(stepUntil([&] { return static_cast<bool>(finishSecond); }, 30));
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f}));
    // destPercent is the value the screen is moving towards, so unlike curPercent it can be
    // checked without waiting.
    EXPECT_FLOAT_EQ(loading->destPercent, 0.5f);
    frames(10);
    EXPECT_EQ(Director::findPanel<Target>(), nullptr) << "not before the task is done";
    EXPECT_EQ(order.size(), 2u);
    finishSecond(true);
    frames(10);
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(order,
              (std::vector<std::string>{"progress", "progress", "progress", "end after target", "callback"}));
    EXPECT_EQ(endId, id);
    frames(30);
    EXPECT_TRUE(loading->isDisposed());
    EXPECT_NE(Director::findPanel<Target>(), nullptr);
}

// A load with nothing to do ends inside the open, before the loading screen's layout has loaded:
// the screen still closes, once, and a later load is not taken for it.
TEST_F(DirectorTest, LoadsThatEndBeforeTheirScreenLoadedStillCloseIt) {
    ASSERT_NE(addPackage("load"), nullptr);
    engine().setRandom(std::make_unique<plat::Random>(3));
    // In each case there is nothing to wait for: a null task, a task without calls, or SceneB,
    // whose task is null. The last two run the same scene behind the two kinds of transition
    // screen.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"screen behind loading, no task",
         [] { Director::openPanelWithLoading<Target, PanelLoading>(std::shared_ptr<FakeTask>()); }},
        {"screen behind loading, empty task",
         [] { Director::openPanelWithLoading<Target, PanelLoading>(TaskManager::create("(empty)")); }},
        {"scene without task behind loading",
         [] { Director::runScene<SceneB, PanelLoading>(std::any(std::string("x"))); }},
        {"scene without task behind wait",
         [] { Director::runScene<SceneB, PanelWait>(std::any(std::string("y"))); }},
    };
    for (const auto& [name, open] : cases) {
        SCOPED_TRACE(name);
        int ends = 0;
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::RES_LOAD_END, [&](const std::any&) { ++ends; });
        open();
        // Waits until neither kind of screen is found, so one check fits every case. The limit of
        // 120 makes a screen that stays open a failure instead of an endless loop.
        EXPECT_TRUE(stepUntil(
            [] { return !Director::findPanel<PanelLoading>() && !Director::findPanel<PanelWait>(); }, 120))
            << "the transition screen closes";
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(Director::isSceneOpening());
        EXPECT_TRUE(Director::endedLoads.empty()) << "the screen took its end";
        Director::closePanel<Target>();
        // Removes the handler that refers to this turn's ends before that variable goes away.
        KVEventDispatcher::reset();
    }
}

} // namespace
