// Shared set-up of the economy and drop tests: a fixture battle with the rows of the drops overlay
// merged into its configuration, and helpers to lay drops, move the hero and watch events.
#pragma once

#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "core/CfgLoader.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"

namespace nwtest {

class DropsTest : public BattleTest {
  protected:
    // The fixture map gets the overlay's map objects, drop rings and loot fire.
    bool withMapContent = false;
    // The tower-defence fixture map instead of the normal one.
    bool towerDefence = false;

    void SetUp() override {
        BattleTest::SetUp();
        if (HasFatalFailure()) return;
        mergeOverlay(withMapContent);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bf().startBattle(towerDefence ? kTaFangMap : kBattleMap, kBattleHero))
            << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        hero = bf().hero();
        ASSERT_TRUE(hero);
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
        // Nothing of the start-up counts: each test begins with no experience and no drops of its own.
        GameManager::curExp = 0;
        GameManager::bItemDirty = false;
    }

    // The rows of the drops overlay on top of the fixture's configuration; the map row of the
    // overlay lends its map objects and loot fire to the fixture map.
    void mergeOverlay(bool mapContent) {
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
        for (auto& e : extra.building_up_db)
            all.building_up_db.set(e.key, e.value);
        for (auto& e : extra.language_db)
            all.language_db.set(e.key, e.value);
        if (!mapContent) return;
        const db_d::map_db* lend = extra.map_db.get("drops");
        db_d::map_db* row = all.map_db.get(kBattleMap);
        ASSERT_TRUE(lend && row);
        row->fireId = lend->fireId;
        row->fireRate = lend->fireRate;
        for (int n = 1; n <= 7; ++n) {
            const std::string f = "mapObj" + std::to_string(n);
            db_d::setField(*row, f, db_d::getField<std::vector<std::string>>(*lend, f));
        }
        if (const auto* rings = extra.map_drop_item_db.get("drops"))
            all.map_drop_item_db.set(kBattleMap, *rings);
    }

    // A drop made by the director, placed and given its count, once its view is bound.
    EntityDropItem* drop(EntityDropType type, plat::Vec2 at, float count = 1, const std::string& param = {}) {
        EntityDropItem* d = gm().createItem(type, count, param);
        if (!d) return nullptr;
        d->setBornPosition(at);
        d->count = count;
        EXPECT_TRUE(bf().framesUntil([&] { return d->bLoaded; }, 120));
        return d;
    }
    void frames(int n = 1) { bf().frames(n); }
    template <class P> bool framesUntil(P pred, int maxFrames = 600) {
        return bf().framesUntil(pred, maxFrames);
    }

    void heroTo(plat::Vec2 p) { hero->setPosition(p); }
    plat::Vec2 heroAt() const { return hero->position(); }
    float distToHero(const EntityDropItem* d) const { return plat::Vec2::distance(d->position(), heroAt()); }

    // Drops of the director's list, of one kind.
    std::vector<EntityDropItem*> listedOf(EntityDropType type) {
        std::vector<EntityDropItem*> out;
        for (EntityDropItem* d : gm().dropItemList.getList())
            if (d->type == type) out.push_back(d);
        return out;
    }
    bool listed(const EntityDropItem* d) {
        for (EntityDropItem* x : gm().dropItemList.getList())
            if (x == d) return true;
        return false;
    }
    // A logged line holding `part`.
    bool logHas(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    Hero* hero = nullptr;
    int waterChanged = 0;
    int levelUps = 0;
    int itemChanges = 0;
    std::vector<EntityDropItem*> arrows;
    std::vector<std::string> tips;
};

// The fixture battle with the overlay's map objects, drop rings and loot fire.
class DropsMapTest : public DropsTest {
  protected:
    DropsMapTest() { withMapContent = true; }
};

} // namespace nwtest
