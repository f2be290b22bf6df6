// A view's preload task: its work runs before the layout is shown, and a failed preload (a step
// that throws as it starts) ends the creation with false so that a later create starts over.
#include "EngineFixture.h"
#include "ScreensTestUtil.h"
#include "core/TaskManager.h"
#include "platform/ui/Root.h"

namespace {

// Drives a panel with a single preload step through a create that fails and then one that succeeds
// on the same object. The step counts its run and then throws or reports success, as a static flag
// tells it; the test sets flag and counter before it starts. The fixture supplies the layout as a
// one-component package given in the code.
struct Preloading : PanelBase {
    static inline bool fail = false;
    static inline int calls = 0;
    std::string getSourceName() override { return "ui://p/Box"; }
    std::string PANEL_NAME() const override { return "preload"; }
    void getExportNodeNames() override {}
    void onAddPreLoadRes(TaskManager& task) override {
        task.addCall(
            [](SuccessCallback done) {
                // Counted before the throw, so the failed run counts too and the final total is 1
                // + 1 = 2.
                ++calls;
                if (fail) throw std::runtime_error("preload broke");
                done(true);
            },
            1);
    }
};

class PreloadTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        plat::ui::Package::removeAllPackages();
        KVEventDispatcher::reset();
        Director::reset();
        root = std::make_shared<plat::ui::Root>();
        Director::init();
        ASSERT_NE(plat::ui::Package::addPackage(
                      R"({"format":"uipkg/1","name":"p","components":{"Box":{"size":[10,10]}}})",
                      "Assets/Game/fgui/p/p", {}),
                  nullptr);
    }
    void TearDown() override {
        // Panels go while the root still exists, and the base fixture is torn down last.
        Director::disposeAllPanel();
        Director::reset();
        root->dispose();
        root.reset();
        plat::ui::Package::removeAllPackages();
        EngineFixture::TearDown();
    }
    std::shared_ptr<plat::ui::Root> root;
};

TEST_F(PreloadTest, FailedPreloadReportsFalseAndALaterCreateRetries) {
    Preloading::fail = true;
    Preloading::calls = 0;
    // -1 means the callback has not run yet; a bool can store just 0 or 1, so the wait ends on
    // either outcome.
    int result = -1;
    auto p = std::make_shared<Preloading>();
    p->setContext(std::any());
    p->ViewBase::create([&](bool r) { result = r; });
    ASSERT_TRUE(stepUntil([&] { return result != -1; }, 120));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(p->isLoading());
    EXPECT_FALSE(p->isLoaded());
    Preloading::fail = false;
    // Without this reset the old 0 would end the next wait at once.
    result = -1;
    p->ViewBase::create([&](bool r) { result = r; });
    ASSERT_TRUE(stepUntil([&] { return result != -1; }, 120));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(p->isLoaded());
    EXPECT_EQ(Preloading::calls, 2);
}

} // namespace
