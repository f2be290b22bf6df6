// Feedback utilities on a live UI root stepped by the engine's frames (virtual clock).
#include "core/AssetBundleManager.h"
#include "core/CfgLoader.h"
#include "core/KVEventDispatcher.h"
#include "core/Pool.h"
#include "core/ResLoader.h"
#include "core/mgrLanguage.h"
#include "platform/assets/AssetService.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Package.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "progression/mItem.h"
#include "progression/mgrAlert.h"
#include "support/EngineFixture.h"
#include "ui/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Has just the two fields that the item alerts read. alertItemsByText is a template over the item
// type, so the call with a null list has to name this type.
struct Item {
    std::string itemId;
    int count = 0;
};

class AlertOps : public nwtest::EngineFixture {
  protected:
    // Much of what the alerts use is static and outlives a test, so it is reset here before use
    // and again in the destructor. The tip handler is registered after the dispatcher's reset, so
    // that it belongs to the fresh state.
    AlertOps() {
        useShippedAssets();
        engine().service<plat::ui::UiSystem>();
        CfgLoader::initFromFile(std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json");
        KVEventDispatcher::reset();
        Director::reset();
        Director::init();
        Seams::reset();
        // Tips arrive as events, and this records their text in order. The payload must hold a
        // std::string, or any_cast throws. The handler captures this, so it must not outlive the
        // fixture; the destructor resets the dispatcher.
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [this](const std::any& d) {
            tips.push_back(std::any_cast<std::string>(d));
        });
    }
    ~AlertOps() override {
        // Tests switch this global to English, so it is put back for whichever test runs next.
        mgrLanguage::language = Language::Chinese;
        Director::reset();
        KVEventDispatcher::reset();
        CfgLoader::reset();
        ResLoader::reset();
        AssetBundleManager::resetStatics();
    }
    plat::ui::Component* layer(int i) { return Director::getLayer(i); }
    // Flying icons become plain components, as the widget would be.
    void realIcons() {
        Seams::IconAnim.create = [] { return std::make_shared<plat::ui::Component>(); };
    }
    // Loads an asset into the cache; true when it arrived.
    bool loadCached(const std::string& key) {
        bool loaded = false;
        ResLoader::loadResHandle(key, {}, [&](const plat::AssetHandle& h) { loaded = h.valid(); });
        return stepUntilDone([&] { return loaded; });
    }
    std::vector<std::string> tips;
};

} // namespace

TEST_F(AlertOps, TipTextsInBothLanguages) {
    struct Case {
        Language lang;
        std::function<void()> call;
        std::vector<std::string> expected;
    };
    const std::vector<Item> two = {{"1", 3}, {"13", 5}};
    // An empty text still sends one tip, while a null list sends none.
    const Case cases[] = {
        {Language::Chinese, [] { mgrAlert::alertText(""); }, {""}},
        {Language::Chinese, [] { mgrAlert::alertNoEnough("2"); }, {"铜币不足"}},
        {Language::English, [] { mgrAlert::alertNoEnough("2"); }, {"Not enough Coins"}},
        {Language::Chinese,
         [] {
             mgrAlert::alertItemByText(Item{"13", 5}, nullptr);
         },
         {"获得月石 x5"}},
        {Language::English,
         [] {
             mgrAlert::alertItemByText(Item{"13", 5}, nullptr);
         },
         {"Received Moonstone x5"}},
        {Language::English,
         [&] { mgrAlert::alertItemsByText(&two, nullptr); },
         {"Received Night Crystal x3", "Received Moonstone x5"}},
        {Language::English, [] { mgrAlert::alertItemsByText<Item>(nullptr, nullptr); }, {}},
        {Language::English,
         [] {
             // Placeholders are chosen by number and not by order, so {1}-{0} with a and b gives
             // b-a.
             mgrAlert::alertFmtText("{1}-{0}", {"a", "b"});
         },
         {"b-a"}},
    };
    for (const Case& c : cases) {
        tips.clear();
        // The language is set before the call because the text is put together during it.
        mgrLanguage::language = c.lang;
        c.call();
        EXPECT_EQ(tips, c.expected);
    }
}

TEST_F(AlertOps, ItemWithoutRowShowsNothing) {
    bool called = false;
    mgrAlert::alertNoEnough("999");
    mgrAlert::alertItemByText("999", 4, [&] { called = true; });
    mgrAlert::alertItemByText(Item{"2", 1}, [&] { called = true; });
    // The two calls for id 999 send nothing, so the one tip comes from item "2".
    EXPECT_EQ(tips.size(), 1u) << "only the known item";
    EXPECT_FALSE(called) << "the received tip never calls back";
    EXPECT_TRUE(log.contains("can't find data in item_db by id [999]"));
}

TEST_F(AlertOps, DialogAndItemScreenGoToTheirScreens) {
    mgrAlert::alertDialog(
        "leave?", [] {}, [] {});
    mgrAlert::alertDialog("sure?", "title", nullptr, nullptr);
    mgrAlert::alertSuit("20");
    // Seams keeps each call under a name, with its arguments as std::any; a cast has to name the
    // exact type stored.
    auto dialogs = Seams::callsOf("PanelDialog");
    ASSERT_EQ(dialogs.size(), 2u);
    auto first = std::any_cast<DialogContext>(dialogs[0].args[0]);
    EXPECT_EQ(first.title, "");
    EXPECT_EQ(first.desc, "leave?");
    // Passing two empty lambdas makes both buttons' callbacks non-null, so this shows that each
    // was handed on.
    EXPECT_TRUE(first.onYes && first.onNo);
    EXPECT_EQ(std::any_cast<DialogContext>(dialogs[1].args[0]).title, "title");
    auto suit = Seams::callsOf("PanelItemGet");
    ASSERT_EQ(suit.size(), 1u);
    EXPECT_EQ(std::any_cast<ItemInfo>(suit[0].args[0]).itemId, "20");
}

TEST_F(AlertOps, FlashTimings) {
    struct Case {
        const char* name;
        std::function<void(int&)> start;
        plat::Color color;
        // Frame n is checked after n steps. For the black flash 0.3 s is frame 18, so the callback
        // is absent at 17 and present by 20; full cover lasts until 2.3 s, frame 138. The -1
        // values in the white case never match a frame.
        int fullFrom, fullUntil; // frames of 1/60 s fully covered (-1: no window)
        int callbackBefore, callbackBy;
        int goneBy;
    };
    const Case cases[] = {
        // Black, hold 2: full from 0.3 s to 2.3 s, callback at 0.3 s, gone at 2.6 s.
        {"black", [](int& n) { mgrAlert::playBlackFlash(2, [&n] { ++n; }); }, plat::Color::black(), 20, 137,
         17, 20, 158},
        // White: in over 0.08 s, out over 0.5 s, no callback.
        {"white", [](int&) { mgrAlert::playPhotoFlash(); }, plat::Color::white(), -1, -1, -1, -1, 37},
    };
    for (const Case& c : cases) {
        int called = 0;
        c.start(called);
        ASSERT_EQ(layer(PANEL_LAYER::TOP)->numChildren(), 1) << c.name;
        // The shared pointer keeps the rectangle readable after the flash has taken it off the
        // layer and disposed of it.
        auto rect = std::dynamic_pointer_cast<plat::ui::Graph>(layer(PANEL_LAYER::TOP)->getChildAt(0));
        ASSERT_TRUE(rect) << c.name;
        EXPECT_EQ(rect->alpha(), 0) << c.name;
        EXPECT_EQ(rect->width(), plat::ui::Root::inst()->width());
        float peak = 0;
        for (int frame = 0; frame <= c.goneBy; ++frame) {
            if (frame == c.callbackBefore) EXPECT_EQ(called, 0) << c.name;
            if (frame == c.callbackBy) EXPECT_EQ(called, 1) << c.name;
            if (frame >= c.fullFrom && frame <= c.fullUntil)
                EXPECT_EQ(rect->alpha(), 1) << c.name << " frame " << frame;
            // Three frames are 0.05 s, still inside the shorter fade-in of 0.08 s, so this holds
            // for both flashes.
            if (frame > 0 && frame < 4) EXPECT_LT(rect->alpha(), 1) << c.name << " fades in";
            peak = std::max(peak, rect->alpha());
            step();
        }
        // The white flash peaks at 0.08 s, between frames 4 and 5, so no frame need see an alpha
        // of exactly 1.
        EXPECT_GT(peak, 0.8f) << c.name;
        EXPECT_TRUE(rect->isDisposed()) << c.name;
        EXPECT_EQ(layer(PANEL_LAYER::TOP)->numChildren(), 0) << c.name;
    }
}

TEST_F(AlertOps, BannerRestartsAndLeaves1Point3SecondsAfterTheLastCall) {
    realIcons();
    mgrAlert::alertDownText(0);
    auto icon = mgrAlert::downTextIcon;
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->parent(), layer(PANEL_LAYER::UI_TOP));
    EXPECT_EQ(icon->x(), 512);
    // The stage centre is (512, 288), and the banner sits 200 above it.
    EXPECT_EQ(icon->y(), 288 - 200);
    step(30); // 0.5 s
    EXPECT_NE(icon->scaleX(), 1) << "punching";
    mgrAlert::alertDownText(2);
    EXPECT_EQ(mgrAlert::downTextIcon, icon) << "one icon for every banner";
    EXPECT_EQ(icon->scaleX(), 1);
    // By now 1.75 s have passed since the first call. The banner is still up, so the second call
    // must have restarted the 1.3 s wait.
    step(75); // 1.25 s after the second call
    EXPECT_EQ(icon->parent(), layer(PANEL_LAYER::UI_TOP));
    step(6); // 1.35 s
    EXPECT_EQ(icon->parent(), nullptr);
    EXPECT_EQ(mgrAlert::downTextIcon, icon) << "kept for the next banner";
    EXPECT_FALSE(mgrAlert::downTextIconTimer);
    // The banner's icon is held in downTextIcon between uses and is not given back to the shared
    // pool.
    EXPECT_EQ(Pool::Inst().countByKey(mgrAlert::POOL_ICON), 0);
    std::vector<std::string> urls;
    for (const SeamCall& c : Seams::callsOf("IconAnim.setUrl"))
        urls.push_back(std::any_cast<std::string>(c.args[1]));
    EXPECT_EQ(urls, (std::vector<std::string>{"ui://main/mark_00", "ui://main/mark_02"}));
}

TEST_F(AlertOps, CoinsFlyAsPooledIconsAndComeBack) {
    realIcons();
    std::vector<std::function<void()>> landing;
    // Replaces the flight with one that only stores its completion, so the icons stay in the air
    // and can be counted before they land.
    Seams::IconAnim.burstOutAndJumpTo = [&](const Seams::View& v, float time, plat::Vec2 from, plat::Vec2 to,
                                            float scale, Seams::Action done) {
        EXPECT_EQ(v->parent(), layer(PANEL_LAYER::UI_TOP));
        EXPECT_EQ(time, 0.8f);
        EXPECT_EQ(from.x, 100);
        EXPECT_EQ(to.x, 0) << "the currency bar position is never set";
        EXPECT_EQ(scale, 0.5f);
        landing.push_back(std::move(done));
    };
    mgrAlert::alertCoinToCurrency(0.8f, plat::Vec2{100, 50}, 3);
    ASSERT_EQ(landing.size(), 3u) << "three at once";
    EXPECT_EQ(layer(PANEL_LAYER::UI_TOP)->numChildren(), 3);
    // Running a completion is the landing: the icon leaves the layer and goes into the pool.
    for (auto& f : landing)
        f();
    EXPECT_EQ(layer(PANEL_LAYER::UI_TOP)->numChildren(), 0);
    EXPECT_EQ(Pool::Inst().countByKey(mgrAlert::POOL_ICON), 3);

    int done = 0;
    // Brings back the default seams, where the flight has no animation behind it and completes
    // inside the call.
    Seams::reset();
    mgrAlert::bezierTo("ui://icon/item_2", 0.5f, {}, {10, 10, 0}, 2, [&] { ++done; });
    EXPECT_EQ(done, 1) << "not built yet: the flight ends at once";
    // An icon taken out and not returned would leave 2 here.
    EXPECT_EQ(Pool::Inst().countByKey(mgrAlert::POOL_ICON), 3) << "the pooled icon went out and came back";
}

TEST_F(AlertOps, ItemTipAtTheStageCentreForZero) {
    mgrAlert::alertItemTipIcon("2", -5, {0, 0});
    mgrAlert::alertItemTipIcon("2", 5, {10, 20});
    auto calls = Seams::callsOf("ViewTipIcon");
    ASSERT_EQ(calls.size(), 2u);
    // A position of (0, 0) stands for no position and becomes the stage centre, half of 1024 by
    // 576. The second call shows that other positions pass through unchanged.
    EXPECT_EQ(std::any_cast<plat::Vec2>(calls[0].args[2]).x, 512);
    EXPECT_EQ(std::any_cast<plat::Vec2>(calls[0].args[2]).y, 288);
    EXPECT_EQ(std::any_cast<int>(calls[0].args[1]), -5);
    EXPECT_EQ(std::any_cast<plat::Vec2>(calls[1].args[2]).y, 20);
}

TEST_F(AlertOps, NumberPopUpNeedsAScoreBar) {
    mgrAlert::alertNumber({1, 2, 0});
    EXPECT_TRUE(Seams::callsOf("CustomScoreBar.play").empty()) << "none can be made yet";
    Seams::CustomScoreBar.create = [] { return std::make_shared<plat::ui::Component>(); };
    mgrAlert::alertNumber({30, 40, 0});
    auto play = Seams::callsOf("CustomScoreBar.play");
    ASSERT_EQ(play.size(), 1u);
    EXPECT_EQ(std::any_cast<float>(play[0].args[1]), 30);
    const float v = std::any_cast<float>(play[0].args[3]);
    // The number is not an argument of alertNumber, so only its form is checked: whole and four
    // digits long.
    EXPECT_TRUE(v >= 1000 && v <= 9999 && v == static_cast<int>(v)) << v;
    EXPECT_EQ(layer(PANEL_LAYER::TOP)->numChildren(), 1);
}

TEST_F(AlertOps, UiEffectPlaysOneSecondOnTheUiTopLayer) {
    mgrAlert::alertUiEffect("Assets/Game/res/prefab/effect/Sample.prefab", plat::Vec2{5, 6}, 9);
    auto calls = Seams::callsOf("GEffect");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(calls[0].args[2]), 3000);
    EXPECT_EQ(std::any_cast<float>(calls[0].args[3]), 1.0f) << "the time argument is not used";
}

TEST_F(AlertOps, WaitPrefabOfAMissingAssetStillHidesAndCallsBack) {
    int called = 0;
    mgrAlert::alertWaitPrefab("Assets/Game/res/prefab/effect/Absent.prefab", [&] { ++called; });
    // The wait entry is there as soon as the call returns, before the load has an outcome. It has
    // to go away on failure too, or the wait would never end.
    EXPECT_TRUE(Director::waitRouters.count("load_res"));
    ASSERT_TRUE(stepUntilDone([&] { return called > 0; }));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(Director::waitRouters.count("load_res"));
}

TEST_F(AlertOps, WorldEffectOnlyFromTheCache) {
    const std::string key = "Assets/Game/res/prefab/effect/MonsterDeath.prefab";
    mgrAlert::alertEffect(key, {1, 2, 0}, 0.5f);
    step();
    EXPECT_EQ(world().find("MonsterDeath"), nullptr);
    // Being absent from the world is not enough: this also rules out a load started in the
    // background that would show the effect late.
    EXPECT_FALSE(ResLoader::isLoading(ResLoader::getObjectCacheKey(key))) << "nothing is loaded here";

    bool loaded = false;
    ResLoader::loadResHandle(key, {}, [&](const plat::AssetHandle& h) { loaded = h.valid(); });
    ASSERT_TRUE(stepUntilDone([&] { return loaded; }));
    mgrAlert::alertEffect(key, {1, 2, 0}, 0.5f);
    plat::SceneObject* fx = world().find("MonsterDeath");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform().position().x, 1);
    // Unlike the raw pointer, the reference can be asked after the object is destroyed and then
    // gives null.
    const plat::ObjRef ref = fx->ref();
    // 33 frames are 0.55 s, just past the effect's 0.5 s.
    step(33);
    ASSERT_TRUE(ref.get()) << "kept for the next effect";
    EXPECT_FALSE(ref.get()->activeSelf()) << "put away after its time";
    // find passes over the inactive object although the reference still reaches it. Looking by
    // name therefore tells whether an effect is showing, not whether it exists.
    EXPECT_EQ(world().find("MonsterDeath"), nullptr);
}

TEST_F(AlertOps, AWorldEffectComesBackFromItsPoolPlayingFromTheStart) {
    const std::string key = "Assets/Game/res/prefab/effect/MonsterDeath.prefab";
    ASSERT_TRUE(loadCached(key));
    mgrAlert::alertEffect(key, {1, 2, 0}, 5);
    plat::SceneObject* fx = world().find("MonsterDeath");
    ASSERT_NE(fx, nullptr);
    auto* ps = fx->getComponent<plat::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    step();
    const size_t burst = ps->particleCount();
    ASSERT_GT(burst, 0u);
    // Put away once its particles are over, well before its five seconds.
    ASSERT_TRUE(stepUntil([&] { return !fx->activeSelf(); }, 120));
    EXPECT_FALSE(ps->isAlive());
    // The count includes the idle instance, so a reused effect leaves it unchanged and a new one
    // adds one.
    const size_t objects = world().objectCount();

    mgrAlert::alertEffect(key, {7, 8, 0}, 5);
    EXPECT_EQ(world().find("MonsterDeath"), fx) << "the same instance";
    EXPECT_EQ(fx->transform().position().x, 7);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->time(), 0);
    // Checked before any step: the restart itself must clear old particles. After one step the
    // count equals the first burst again.
    EXPECT_EQ(ps->particleCount(), 0u) << "nothing left from the last play";
    step();
    EXPECT_EQ(ps->particleCount(), burst);
    // The old position (1, 2) is about 8.5 units from (7, 8), so a particle left there would fail
    // the limit of 0.5.
    for (const plat::Particle& p : ps->particles())
        EXPECT_LT(plat::Vec2::distance(ps->worldPosition(p), {7, 8}), 0.5f);
    EXPECT_EQ(world().objectCount(), objects);

    // Two at once take the idle one and a new one; both come back and serve the next two.
    ASSERT_TRUE(stepUntil([&] { return !fx->activeSelf(); }, 120));
    mgrAlert::alertEffect(key, {0, 0, 0}, 5);
    mgrAlert::alertEffect(key, {0, 0, 0}, 5);
    EXPECT_EQ(world().objectCount(), objects + 1);
    step(120);
    EXPECT_EQ(world().find("MonsterDeath"), nullptr);
    mgrAlert::alertEffect(key, {0, 0, 0}, 5);
    mgrAlert::alertEffect(key, {0, 0, 0}, 5);
    // Still one more than the start: both instances were idle and were used again, so the pool
    // grows only to the largest number shown at once.
    EXPECT_EQ(world().objectCount(), objects + 1);
    // Shown for no time: put away at once.
    step(120);
    // No step follows, so with a time of 0 the effect is already put away when the call returns.
    mgrAlert::alertEffect(key, {0, 0, 0}, 0);
    EXPECT_EQ(world().find("MonsterDeath"), nullptr);
    EXPECT_EQ(world().objectCount(), objects + 1);
}

TEST_F(AlertOps, AWorldEffectWithMoreThanParticlesIsDestroyedAfterItsTime) {
    const std::string key = "Assets/Game/res/prefab/effect/hudun.prefab";
    ASSERT_TRUE(loadCached(key));
    // The second round shows that a fresh instance can be made after the first was destroyed, and
    // that it ends the same way. The name is found again only because a new object was built.
    for (int round = 0; round < 2; ++round) {
        mgrAlert::alertEffect(key, {1, 2, 0}, 0.5f);
        plat::SceneObject* fx = world().find("hudun");
        ASSERT_NE(fx, nullptr);
        const plat::ObjRef ref = fx->ref();
        step(33);
        EXPECT_FALSE(ref.get()) << "round " << round;
    }
}

TEST_F(AlertOps, BannerPicturesShipInTheMainPackage) {
    auto read = [](const std::string& path) {
        // Binary mode keeps the package bytes as they are on platforms that translate line ends. A
        // file that cannot be opened gives an empty string.
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    const std::string dir = std::string(NW_ASSETS_DIR) + "/Game/fgui/main/";
    ASSERT_TRUE(
        plat::ui::Package::addPackage(read(dir + "main_fui.bytes"), "Assets/Game/fgui/main/main",
                                      [dir](const std::string& n, const std::string& ext,
                                            plat::ui::ResourceType, plat::ui::Package::LoadDone done) {
                                          // Keeps what follows the last slash. With no slash,
                                          // rfind gives npos, and npos + 1 wraps to 0, so the
                                          // whole name is used.
                                          const std::string file = n.substr(n.rfind('/') + 1);
                                          done(plat::ui::UiTexture::fromPngFile(dir + file + ext));
                                      }));
    for (const char* url : {"ui://main/mark_00", "ui://main/mark_01", "ui://main/mark_02"}) {
        plat::ui::PackageItem* item = plat::ui::Package::getItemByURL(url);
        ASSERT_NE(item, nullptr) << url;
        // An item can be listed in the package while its picture is absent, so the texture is
        // asked for as well.
        EXPECT_TRUE(item->texture()) << url;
    }
    // Packages are registered globally, so they are removed here to keep them from the tests that
    // follow.
    plat::ui::Package::removeAllPackages();
}
