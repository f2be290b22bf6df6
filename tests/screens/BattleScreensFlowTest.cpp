// One scripted fixture battle whose screens are answered only by scripted touches at the buttons'
// screen positions: a level-up card, a chest opened and skipped, a free revive, an advert revive, a
// death whose revive is declined, game over and the result's OK. The pause mask is 0 whenever no
// screen is open, and two runs on the same seed give the same world and the same screens.
#include <cstdio>

#include "../ui/ScreensTestUtil.h"
#include "LvupHarness.h"
#include "platform/input/Input.h"
#include "platform/time/Random.h"
#include "progression/mgrSkill.h"
#include "screens/Panel_baoxiang.h"
#include "screens/Panel_fuhuo.h"
#include "screens/Panel_gameover.h"
#include "screens/Panel_jieguo.h"
#include "screens/Panel_shengji.h"
#include "services/mgrAdv.h"

using V2 = plat::Vec2;

namespace {

// What one run saw.
struct FlowRecord {
    std::vector<std::string> screens;
    std::vector<std::string> digests;
};

struct OpenRecorder : IEventListener {
    OpenRecorder() {
        KVEventDispatcher::RegisterEvent("MSG_OPEN_PANEL", this, [this](const std::any& d) {
            if (const auto* url = std::any_cast<std::string>(&d)) urls.push_back(*url);
        });
    }
    ~OpenRecorder() override { KVEventDispatcher::RemoveEvent(this); }
    bool isListenerValid() const override { return true; }
    std::vector<std::string> urls;
};

class BattleScreensFlow : public nwtest::EngineFixture {
  protected:
    void TearDown() override {
        shutdown();
        mgrAdv::reset();
        EngineFixture::TearDown();
    }
    // A fresh engine seeded with `seed`, the fixture battle behind its HUD, the revive video
    // offered (the SDK stand-in answers it), the coin row and the tests' skills.
    bool boot(uint64_t seed) {
        shutdown();
        resetEngine();
        engine().setRandom(std::make_unique<plat::Random>(seed));
        bf = std::make_unique<nwtest::BattleFixture>(engine());
        if (!bf->setUp()) return false;
        engine().service<plat::Renderer>();
        auto& ui = engine().service<plat::ui::UiSystem>();
        ui.root().setDesignSize(1024, 576, plat::ui::Match::WidthOrHeight);
        Director::reset();
        Director::init();
        RegisterFui::registerClass();
        plat::ui::Factory::setLoaderClass<KVGLoader>();
        PanelGame::resetClassState();
        JoyStick::reset();
        mgrAdv::reset();
        db_d::adv_db row;
        row.advName = Panel_fuhuo::ADV_NAME;
        row.advId = "nw_video_revieve";
        row.advType = "video";
        row.defaultRate = 100;
        row.tag = "1";
        db::get_adv_db_map().set(row.advName, row);
        mgrAdv::advCnf["video"] = mgrAdv::ADV_INFO{};
        mgrAdv::setFreeAdvCount(0);
        db_d::item_db coin;
        coin.id = "2";
        coin.name = "item_2_name";
        db::get_item_db_map().set("2", coin);
        nwtest::BattleFixture::useSkills(lvuptest::kSkills);
        if (!plat::ui::Package::getByName("icon") && !screentest::addPackage("icon")) return false;
        if (!bf->create(nwtest::kBattleMap, nwtest::kBattleHero) || !bf->preload()) return false;
        hud = Director::openPanel<PanelGame>();
        return bf->framesUntil([&] { return hud->isLoaded() && GameManager::isStart; });
    }
    void shutdown() {
        if (hud && !hud->isDisposed()) hud->close(true);
        hud.reset();
        Director::disposeAllPanel();
        Director::reset();
        if (bf) bf->endBattle();
        bf.reset();
    }
    // A scripted touch on the node's centre: down on the next frame, up on the one after.
    void tap(plat::ui::Node* n) {
        ASSERT_NE(n, nullptr);
        ASSERT_TRUE(n->visible());
        const V2 at = n->localToGlobal({n->width() / 2, n->height() / 2});
        const int64_t f = static_cast<int64_t>(engine().frameCount());
        char text[256];
        std::snprintf(text, sizeof text,
                      "{\"frame\": %lld, \"touch\": 1, \"phase\": \"began\", \"x\": %.1f, \"y\": %.1f}\n"
                      "{\"frame\": %lld, \"touch\": 1, \"phase\": \"ended\", \"x\": %.1f, \"y\": %.1f}\n",
                      static_cast<long long>(f + 1), static_cast<double>(at.x), static_cast<double>(at.y),
                      static_cast<long long>(f + 2), static_cast<double>(at.x), static_cast<double>(at.y));
        std::string error;
        auto s = plat::InputScript::parse(text, &error);
        ASSERT_TRUE(s) << error;
        engine().service<plat::InputService>().setScript(std::move(s));
        bf->frames(4);
    }
    void wait(float seconds) {
        const float end = engine().time().unscaledTime() + seconds;
        while (engine().time().unscaledTime() < end)
            bf->frames(1);
    }
    // No screen but the HUD: the battle runs unpaused.
    void expectRunning(const char* after) {
        bf->frames(30);
        for (int l = 0; l < PANEL_LAYER::COUNT; ++l)
            for (const auto& p : Director::stack(l))
                EXPECT_TRUE(p == hud || p->isDisposed()) << after << ": " << p->PANEL_NAME() << " is open";
        EXPECT_EQ(GameManager::pauseFlag, 0) << after;
    }
    template <class T> std::shared_ptr<T> waitFor(int frames = 240) {
        bf->framesUntil([] { auto p = Director::findPanel<T>(); return p && p->isLoaded(); }, frames);
        auto p = Director::findPanel<T>();
        EXPECT_NE(p, nullptr);
        bf->frames(40); // past the open animation and the click debounce
        return p;
    }
    Hero* hero() { return bf->hero(); }
    void killHero() {
        ASSERT_NE(hero(), nullptr);
        hero()->dead();
        ASSERT_TRUE(bf->framesUntil([] { return (GameManager::pauseFlag & PauseFlag::hero_dead) != 0; }, 120));
    }

    void runFlow(uint64_t seed, FlowRecord& rec) {
        ASSERT_TRUE(boot(seed)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        OpenRecorder opened;
        hero()->setReviveValue(1);
        ASSERT_EQ(GameManager::adRevieveCount, 2);
        bf->frames(30);

        // A level-up: the first card.
        gm().addExp(GameManager::maxExp);
        auto lvup = waitFor<Panel_shengji>();
        ASSERT_NE(lvup, nullptr);
        ASSERT_GE(lvup->listSkill->numItems(), 1);
        auto card = std::dynamic_pointer_cast<CustomSkillItem>(lvup->listSkill->getChildAt(0));
        ASSERT_TRUE(card && card->skillId);
        const std::string picked = *card->skillId;
        tap(card.get());
        EXPECT_TRUE(lvup->isDisposed());
        EXPECT_EQ(hero()->skillList.back()->skillId, picked);
        expectRunning("the level-up");
        rec.digests.push_back(bf->digest());

        // A chest: opened, skipped through, closed.
        mgrSkill::alertBox(EntityDropType::Box2);
        auto chest = waitFor<Panel_baoxiang>();
        ASSERT_NE(chest, nullptr);
        tap(chest->buttonOpen.get());
        wait(1.0f);
        ASSERT_EQ(chest->state, 1);
        tap(chest->buttonJumpNode.get());
        EXPECT_EQ(chest->state, 2);
        for (int i = 0; i < 3; ++i)
            tap(chest->buttonJumpNode.get());
        EXPECT_EQ(chest->state, 3);
        wait(0.8f);
        tap(chest->buttonOpen.get());
        EXPECT_TRUE(chest->isDisposed());
        expectRunning("the chest");
        rec.digests.push_back(bf->digest());

        // A free revive.
        killHero();
        auto revive = waitFor<Panel_fuhuo>();
        ASSERT_NE(revive, nullptr);
        tap(revive->buttonRevieve.get());
        EXPECT_TRUE(bf->framesUntil([&] { return revive->isDisposed(); }, 60));
        EXPECT_EQ(hero()->reviveValue(), 0);
        expectRunning("the free revive");

        // An advert revive, answered by the SDK stand-in.
        killHero();
        revive = waitFor<Panel_fuhuo>();
        ASSERT_NE(revive, nullptr);
        tap(revive->buttonRevieveAd.get());
        ASSERT_TRUE(bf->framesUntil([&] { return revive->isDisposed(); }, 240));
        EXPECT_EQ(GameManager::adRevieveCount, 1);
        expectRunning("the advert revive");
        rec.digests.push_back(bf->digest());

        // A death whose revive is declined: game over, then the result and its OK.
        killHero();
        revive = waitFor<Panel_fuhuo>();
        ASSERT_NE(revive, nullptr);
        tap(revive->buttonClose.get());
        auto over = waitFor<Panel_gameover>();
        ASSERT_NE(over, nullptr);
        EXPECT_FALSE(over->success);
        tap(over->buttonClose.get());
        auto result = waitFor<Panel_jieguo>();
        ASSERT_NE(result, nullptr);
        rec.digests.push_back(bf->digest());
        tap(result->buttonOk.get());
        EXPECT_TRUE(bf->framesUntil([&] { return result->isDisposed(); }, 60));
        EXPECT_EQ(GameManager::Inst, nullptr);
        rec.screens = opened.urls;
    }

    GameManager& gm() { return *GameManager::Inst; }
    std::unique_ptr<nwtest::BattleFixture> bf;
    std::shared_ptr<PanelGame> hud;
};

TEST_F(BattleScreensFlow, AScriptedBattleThroughEveryScreenRepeatsExactly) {
    FlowRecord first, second;
    runFlow(77, first);
    ASSERT_FALSE(HasFatalFailure());
    runFlow(77, second);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> expected = {Panel_shengji::URL, Panel_baoxiang::URL, Panel_fuhuo::URL,
                                               Panel_fuhuo::URL,   Panel_fuhuo::URL,    Panel_gameover::URL,
                                               Panel_jieguo::URL,  "ui://main/Panel_zhuejiemian"};
    EXPECT_EQ(first.screens, expected);
    EXPECT_EQ(second.screens, first.screens);
    ASSERT_EQ(first.digests.size(), 4u);
    EXPECT_EQ(second.digests, first.digests);
}

} // namespace
