// Shared set-up of the economy and drop tests: the battle world with a built map, the drop rows of
// the drops overlay merged into the configuration, a director and a hero to fly to.
#pragma once

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleWorldTest.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "core/CfgLoader.h"
#include "core/KVEventDispatcher.h"
#include "core/PoolManager.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "platform/scene/SceneObject.h"

namespace nwtest {

// The hero the drops fly to: a plain entity without a view, so its position is its born position.
class DropsHero : public IBattleHero {
  public:
    EntityBase body;
    float range = 1.5f;
    float luck = 1;
    plat::Vec2 facing{1, 0};
    float hp = 50;
    bool switched = false;
    std::vector<std::string> skills;
    std::vector<float> heals;
    int expSkills = 0;

    EntityBase& entity() override { return body; }
    float pickRange() const override { return range; }
    float luckValue() const override { return luck; }
    float rangeValue() const override { return 1; }
    plat::Vec2 lookFacing() const override { return facing; }
    int reviveValue() const override { return 0; }
    void setReviveValue(int) override {}
    float leftInvincibleTime() const override { return 0; }
    void setLeftInvincibleTime(float) override {}
    void healByRate(float rate) override { heals.push_back(rate); }
    float curHp() const override { return hp; }
    void setCurHp(float value) override { hp = value; }
    void addSkill(const std::string& skillId) override { skills.push_back(skillId); }
    void addExpSkill() override { ++expSkills; }
    bool changedRole() const override { return switched; }
    void addWeapon(const std::string&) override {}
};

class DropsTest : public BattleMapTest {
  protected:
    static constexpr const char* kMap = "d1";

    void SetUp() override {
        BattleMapTest::SetUp();
        if (HasFatalFailure()) return;
        resetEconomy();
        mergeOverlay();
        build("3");
        if (HasFatalFailure()) return;
        preloadDropViews();
        GameManager::setMapId(kMap);
        GameManager::mapDb = db::get_map_db(kMap);
        director_ = world().createObject("GameManager");
        gm_ = director_->addComponent<GameManager>();
        GameManager::Inst = gm_;
        gm_->hero = &hero;
        gm_->fireId = GameManager::mapDb->fireId;
        gm_->fireRate = GameManager::mapDb->fireRate;
        hero.body.setBornPosition({0, 0});
        KVEventDispatcher::RegisterCommonEvent(MSG::WATER_CHANGED,
                                               [this](const std::any&) { ++waterChanged; });
        KVEventDispatcher::RegisterCommonEvent(MSG::ROLE_LEVEL_UP, [this](const std::any&) { ++levelUps; });
        KVEventDispatcher::RegisterCommonEvent(MSG::GAME_ITEM_CHANGE,
                                               [this](const std::any&) { ++itemChanges; });
        KVEventDispatcher::RegisterCommonEvent(MSG::ADD_ARROW_ITEM, [this](const std::any& d) {
            if (auto* p = std::any_cast<EntityDropItem*>(&d)) arrows.push_back(*p);
        });
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [this](const std::any& d) {
            if (auto* p = std::any_cast<std::string>(&d)) tips.push_back(*p);
        });
    }

    void TearDown() override {
        if (gm_) {
            gm_->dropItemList.RemoveAll();
            for (EntityDropItem* d : made_)
                if (!d->flagInPool) PoolManager::Inst().put(d);
        }
        GameManager::Inst = nullptr;
        GameManager::mapDb = nullptr;
        BattleMapTest::TearDown();
    }

    static void resetEconomy() {
        GameManager::curExp = 0;
        GameManager::maxExp = 0;
        GameManager::curExpLevel = GameManager::lastExpLevel = 1;
        GameManager::totalCoin = 0;
        GameManager::savedExp = 0;
        GameManager::leftAutoPickTime = 0;
        GameManager::isTaFangMode = false;
        GameManager::bItemDirty = false;
        GameManager::totalDropItemCount = 0;
        GameManager::totalMonsterCount = 0;
        GameManager::heroId = "1001";
    }

    // The rows of the drops overlay on top of the fixture's configuration.
    static void mergeOverlay() {
        const auto path = std::filesystem::path(NW_TEST_DATA) / "battle/Game/cfg/drops_overlay.json";
        const std::string text = Tools::ReadAllText(path.string());
        db::AllDbType extra;
        db_d::CfgLoadCtx ctx;
        ctx.file = path.string();
        ASSERT_TRUE(CfgLoader::parse(text, extra, ctx)) << path;
        auto& all = db::allDbs();
        for (auto& e : extra.item_db)
            all.item_db.set(e.key, e.value);
        for (auto& e : extra.water_db)
            all.water_db.set(e.key, e.value);
        for (auto& e : extra.role_db)
            all.role_db.set(e.key, e.value);
        for (auto& e : extra.map_db)
            all.map_db.set(e.key, e.value);
        for (auto& e : extra.map_drop_item_db)
            all.map_drop_item_db.set(e.key, e.value);
        for (auto& e : extra.building_up_db)
            all.building_up_db.set(e.key, e.value);
        for (auto& e : extra.language_db)
            all.language_db.set(e.key, e.value);
    }

    // The drop templates in the cache, as the battle preload leaves them: views bind at once.
    void preloadDropViews() {
        static const char* keys[] = {
            "Assets/Game/res/prefab/Exp1.prefab",        "Assets/Game/res/prefab/Exp2.prefab",
            "Assets/Game/res/prefab/ExpRed.prefab",      "Assets/Game/res/prefab/ItemCoin.prefab",
            "Assets/Game/res/prefab/ItemDiamond.prefab", "Assets/Game/res/prefab/ItemHp.prefab",
            "Assets/Game/res/prefab/ItemPickup.prefab",  "Assets/Game/res/prefab/ItemBox1.prefab",
            "Assets/Game/res/prefab/ItemBox2.prefab",    "Assets/Game/res/prefab/ItemBox3.prefab",
            "Assets/Game/res/prefab/ItemSkill.prefab"};
        int pending = 0;
        for (const char* k : keys) {
            ++pending;
            ResLoader::loadResHandle(k, std::string(), [&pending](const plat::AssetHandle&) { --pending; });
        }
        ASSERT_TRUE(bw().stepUntil([&] { return pending == 0; }, 120));
    }

    GameManager& gm() { return *gm_; }

    // A drop made by the director and placed, once its view is bound.
    EntityDropItem* drop(EntityDropType type, plat::Vec2 at, float count = 1, const std::string& param = {}) {
        EntityDropItem* d = gm().createItem(type, count, param);
        if (!d) return nullptr;
        d->setBornPosition(at);
        d->count = count;
        track(d);
        EXPECT_TRUE(bw().stepUntil([&] { return d->bLoaded; }));
        return d;
    }
    void track(EntityDropItem* d) {
        for (EntityDropItem* m : made_)
            if (m == d) return;
        made_.push_back(d);
    }

    // One battle frame of the drops: the director's drop pass (removal pools the drop).
    void dropFrame(float dt = BattleWorld::kDt) {
        GameManager::deltaTime = dt;
        auto& list = gm().dropItemList;
        if (!list.onRemove) list.onRemove = [](EntityDropItem* d) { PoolManager::Inst().put(d); };
        if (!list.onForeach) list.onForeach = [](EntityDropItem* d) { d->Update(GameManager::deltaTime); };
        list.DoForeach();
    }
    void dropFrames(int n, float dt = BattleWorld::kDt) {
        for (int i = 0; i < n; ++i)
            dropFrame(dt);
    }
    // A logged line holding `part`.
    bool logHas(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    bool listed(const EntityDropItem* d) {
        for (EntityDropItem* x : gm().dropItemList.getList())
            if (x == d) return true;
        return false;
    }

    DropsHero hero;
    int waterChanged = 0;
    int levelUps = 0;
    int itemChanges = 0;
    std::vector<EntityDropItem*> arrows;
    std::vector<std::string> tips;

  private:
    plat::SceneObject* director_ = nullptr;
    GameManager* gm_ = nullptr;
    std::vector<EntityDropItem*> made_;
};

} // namespace nwtest
