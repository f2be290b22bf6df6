// The run's currencies: experience and levels, battle items, building-upgrade costs, potions, the
// drops that carry them, the map's drop rings and objects, the loot fires and the change notice.
#include <cmath>

#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/Tools.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/sys/Log.h"
#include "progression/mGoal.h"
#include "progression/mgrAlert.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "ui/Director.h"

namespace {

constexpr const char* kExp1 = "Assets/Game/res/prefab/Exp1.prefab";
constexpr const char* kExp2 = "Assets/Game/res/prefab/Exp2.prefab";
constexpr const char* kExpRed = "Assets/Game/res/prefab/ExpRed.prefab";
constexpr const char* kCoin = "Assets/Game/res/prefab/ItemCoin.prefab";
constexpr const char* kDiamond = "Assets/Game/res/prefab/ItemDiamond.prefab";
constexpr const char* kHp = "Assets/Game/res/prefab/ItemHp.prefab";
constexpr const char* kPickup = "Assets/Game/res/prefab/ItemPickup.prefab";
constexpr const char* kBox1 = "Assets/Game/res/prefab/ItemBox1.prefab";
constexpr const char* kBox2 = "Assets/Game/res/prefab/ItemBox2.prefab";
constexpr const char* kBox3 = "Assets/Game/res/prefab/ItemBox3.prefab";
constexpr const char* kSkill = "Assets/Game/res/prefab/ItemSkill.prefab";
// Gems stop at this many drops in use.
constexpr int kMaxDrops = 600;
// The currency change notice is sent at most this often.
constexpr float kItemChangeDelay = 0.2f;

// A function-local static is built on first use, so a potion class can register during static
// initialisation whatever order the source files initialise in.
std::map<std::string, GameManager::WaterCreaterFun>& waterClasses() {
    static std::map<std::string, GameManager::WaterCreaterFun> table;
    return table;
}

// Prefers the row already set in mapDb and looks the map id up only without one. The lookup can
// come back empty, so callers check for null.
const db_d::map_db* currentMapDb() {
    return GameManager::mapDb ? GameManager::mapDb : db::get_map_db(GameManager::mapId());
}

} // namespace

// ---- Experience ---------------------------------------------------------------------------

void GameManager::addExp(float exp) {
    curExp += exp;
    bItemDirty = true;
    // With a wall, tower-defence experience is the building currency.
    if (isTaFangMode && wall) return;
    // Outside tower defence every gain tries for a level. In tower defence without a wall that
    // happens only once the hero reports changedRole(); until then, or with no hero, the gain goes
    // to the role shop alert instead.
    if (!isTaFangMode || (hero && hero->changedRole())) {
        tryLevelUp();
        return;
    }
    mgrRole::alertRoleShopPanel();
}

void GameManager::tryLevelUp() {
    // Written as !(maxExp > 0) so that an unset threshold of 0, or a NaN, stops here; with a
    // threshold of 0 any amount of experience would count as a level.
    if (!(maxExp > 0) || curExp < maxExp) return;
    // While this panel is open no level is taken. The experience stays in curExp, and a later call
    // can still turn it into a level.
    if (Director::findPanelByName("Panel_shengji")) return;
    lastExpLevel = curExpLevel;
    curExpLevel += 1;
    // One level per call, with the surplus carried over: at maxExp 100 and curExp 130 the hero
    // gains one level and keeps 30. The old threshold must come off before the next line replaces
    // it. If the rest still covers the new threshold, it takes another call to use it.
    curExp -= maxExp;
    maxExp = mgrSkill::getExpValue(curExpLevel);
    if (hero) hero->addExpSkill(curExpLevel);
    mgrSkill::alertSkillPanel(false);
    mGoal::commit(ACTION_ID::LEVEL_ROLE, curExpLevel, heroId, GOAL_COMMIT_MODE::BIGGER);
    mGoal::commit(ACTION_ID::LEVEL_MAP, curExpLevel, mapId(), GOAL_COMMIT_MODE::BIGGER);
    KVEventDispatcher::DispatchEventImm(MSG::ROLE_LEVEL_UP);
}

bool GameManager::enoughExp(float value) const {
    return curExp >= value;
}

bool GameManager::costExp(float value) {
    // An exact match is enough to pay. On refusal the player sees a text and curExp is untouched,
    // so curExp never goes below zero through here.
    if (curExp < value) {
        mgrAlert::alertText(mgrLanguage::get("21"));
        return false;
    }
    curExp -= value;
    bItemDirty = true;
    return true;
}

// ---- Battle items -------------------------------------------------------------------------

void GameManager::addItem(const std::string& itemId, int count) {
    // Zero and negative counts are ignored, so this can't be used to take items away; spending
    // goes through costItem.
    if (count <= 0) return;
    item_date[itemId] += count;
    bItemDirty = true;
}

bool GameManager::costItem(const std::string& itemId, int count) {
    // A cost of zero or less counts as paid, even for an item the run has never held. Otherwise it
    // is all or nothing: a short stock returns false with nothing taken. An item spent to the last
    // one keeps its entry at 0.
    if (count <= 0) return true;
    auto it = item_date.find(itemId);
    if (it == item_date.end()) return false;
    bItemDirty = true;
    if (it->second < count) return false;
    it->second -= count;
    return true;
}

int GameManager::getItemCount(const std::string& itemId) const {
    // Uses find, as operator[] would add an entry for every item merely asked about and is not
    // available in a const method.
    auto it = item_date.find(itemId);
    return it == item_date.end() ? 0 : it->second;
}

bool GameManager::enoughItem(const std::string& itemId, int count) const {
    return getItemCount(itemId) >= count;
}

// ---- Building upgrades --------------------------------------------------------------------

bool GameManager::enoughLvup(const db_d::building_up_db* row, bool bTip) const {
    if (!row) return false;
    if (curExp < static_cast<float>(row->costExp)) {
        if (bTip) mgrAlert::alertText(mgrLanguage::get("21"));
        return false;
    }
    // Each cost is a pair of item id and count, as in {"3", "20"}; a list of any other length
    // means no cost in that slot. The check stops at the first shortage, so at most one tip is
    // shown.
    for (const std::vector<std::string>* cost : {&row->costItem1, &row->costItem2}) {
        if (cost->size() != 2) continue;
        const std::string& itemId = (*cost)[0];
        if (getItemCount(itemId) < Tools::safeParseInt((*cost)[1])) {
            if (bTip) mgrAlert::alertNoEnough(itemId);
            return false;
        }
    }
    return true;
}

bool GameManager::costLvup(const db_d::building_up_db* row) {
    // The whole price is checked, with tips on, before anything is taken, so a refused upgrade
    // leaves experience and items as they were.
    if (!row || !enoughLvup(row, true)) return false;
    costExp(static_cast<float>(row->costExp));
    for (const std::vector<std::string>* cost : {&row->costItem1, &row->costItem2})
        if (cost->size() == 2) costItem((*cost)[0], Tools::safeParseInt((*cost)[1]));
    return true;
}

// ---- Potions ------------------------------------------------------------------------------

void GameManager::registerWaterClass(const std::string& waterId, WaterCreaterFun fn) {
    // Registering an id again replaces its earlier function. Passing a null function removes the
    // id, after which addWater logs it as unknown.
    if (fn)
        waterClasses()[waterId] = std::move(fn);
    else
        waterClasses().erase(waterId);
}

void GameManager::addWater(const std::string& waterId) {
    // At most one potion of a kind runs through here: drinking the same kind again resets the time
    // of the running one and neither stacks it nor sends WATER_CHANGED.
    for (auto& w : waterList) {
        if (w && w->waterId() == waterId) {
            w->resetDeltaTime();
            return;
        }
    }
    if (waterId == "6") {
        // Instant: health at once, no running potion.
        const db_d::water_db* row = db::get_water_db(waterId);
        if (!row) {
            plat::Log::error("addWater: water_db has no row [{}]", waterId);
            return;
        }
        if (hero) hero->setCurHp(hero->curHp() + row->param);
        return;
    }
    auto it = waterClasses().find(waterId);
    if (it == waterClasses().end()) {
        plat::Log::error("尚未实现药水:" + waterId);
        return;
    }
    std::unique_ptr<IBattleWater> water = it->second(waterId);
    if (!water) return;
    // The raw pointer is taken first because the move leaves the unique_ptr empty. The list owns
    // the potion from then on, and start() runs with the potion already in it.
    IBattleWater* w = water.get();
    waterList.push_back(std::move(water));
    w->start();
    KVEventDispatcher::DispatchEventImm(MSG::WATER_CHANGED);
}

void GameManager::updateWater(float dt) {
    // Walks from the back so that erasing entry i - 1 shifts only entries already ticked, and none
    // is skipped or ticked twice.
    for (size_t i = waterList.size(); i > 0; --i) {
        // A potion's update or a WATER_CHANGED handler may shorten the list during the walk. If it
        // drops from 4 entries to 1, the indexes for 3 and 2 are passed over and the walk resumes
        // at the first entry.
        if (i > waterList.size()) continue;
        IBattleWater* w = waterList[i - 1].get();
        // An empty slot falls through to the erase, just like a potion that has run out.
        if (w && !w->update(dt)) continue;
        waterList.erase(waterList.begin() + static_cast<std::ptrdiff_t>(i - 1));
        KVEventDispatcher::DispatchEventImm(MSG::WATER_CHANGED);
    }
}

// ---- Drops --------------------------------------------------------------------------------

EntityDropItem* GameManager::createItem(EntityDropType type, float expCount, const std::string& param) {
    const char* key = nullptr;
    switch (type) {
    case EntityDropType::Exp:
        // Only gems are capped. The test is strict, so a gem is still made at a count of 600 and
        // refused at 601; callers must expect null.
        if (totalDropItemCount > kMaxDrops) return nullptr;
        // Any positive savedExp makes the gem red whatever its amount; the yellow threshold
        // matters only when nothing is saved.
        if (savedExp > 0)
            key = kExpRed;
        else if (expCount >= db::game_cnf::exp_yellow_view)
            key = kExp2;
        else
            key = kExp1;
        break;
    case EntityDropType::Coin:
        key = kCoin;
        break;
    case EntityDropType::Diamon:
        key = kDiamond;
        break;
    case EntityDropType::Hp:
        key = kHp;
        break;
    case EntityDropType::Pickup:
        key = kPickup;
        break;
    case EntityDropType::Box1:
        key = kBox1;
        break;
    case EntityDropType::Box2:
        key = kBox2;
        break;
    case EntityDropType::Box3:
        key = kBox3;
        break;
    case EntityDropType::Skill:
    case EntityDropType::CustomItem:
        key = kSkill;
        break;
    }
    // Reached only by a number cast to the enum that matches none of its kinds.
    if (!key) {
        plat::Log::error("createItem: unkown type:" + std::to_string(static_cast<int>(type)));
        return nullptr;
    }
    auto* drop = PoolManager::Inst().get<EntityDropItem>(PoolId::DropItem, key);
    if (!drop) return nullptr;
    // The kind and its id are set before start(), so start() can rely on them. The position and
    // the amount are left to the caller: expCount serves only to choose the gem prefab.
    drop->type = type;
    if (type == EntityDropType::CustomItem) drop->itemId = param;
    if (type == EntityDropType::Skill) drop->skillId = param;
    drop->start();
    dropItemList.Add(drop);
    return drop;
}

void GameManager::pickupAllItem() {
    // Only experience gems are sent to the hero, on screen or not; coins, boxes and other drops
    // stay where they are.
    dropItemList.Foreach([](EntityDropItem* d) {
        if (d && d->type == EntityDropType::Exp) d->gotoHero();
    });
}

void GameManager::getAllVisibleExp() {
    dropItemList.Foreach([](EntityDropItem* d) {
        if (d && d->type == EntityDropType::Exp && d->isVisible()) d->gotoHero();
    });
}

void GameManager::clearAllVisibleExp() {
    // Same choice of gems as getAllVisibleExp, but they end through dead() and are not sent to the
    // hero.
    dropItemList.Foreach([](EntityDropItem* d) {
        if (d && d->type == EntityDropType::Exp && d->isVisible()) d->dead();
    });
}

void GameManager::refreshMapDropItem() {
    const auto* rows = db::get_map_drop_item_db_map().get(mapId());
    if (!rows) return;
    // The row's position in the table is its index in drop_item_count_record, so it advances for
    // skipped rows too.
    int r = -1;
    for (const db_d::map_drop_item_db& row : *rows) {
        ++r;
        if (r >= kDropRows) {
            plat::Log::error("refreshMapDropItem: map {} has more than {} drop rows; row {} skipped", mapId(),
                             kDropRows, r);
            continue;
        }
        const std::vector<float>* ranges[kDropRings] = {&row.range1, &row.range2, &row.range3};
        const int counts[kDropRings] = {row.count1, row.count2, row.count3};
        for (int k = 0; k < kDropRings; ++k) {
            const std::vector<float>& range = *ranges[k];
            // Fewer than two radii: no ring; radii past the second are ignored.
            if (range.size() < 2) continue;
            auto& ring = drop_item_count_record[static_cast<size_t>(r)][static_cast<size_t>(k)];
            // The ring's sectors are summed so that a refresh only tops up: with a target of 5 and
            // 3 already recorded, two drops are made.
            int have = 0;
            for (int c : ring)
                have += c;
            while (have < counts[k]) {
                // The least-filled sector, visited from a random start.
                const int s0 = KVMath::random(1, kDropSectors);
                // The modulo turns a draw of 8 into sector 0. The strict comparison below keeps
                // the first of equally filled sectors, so the random start breaks ties. With
                // counts 1,0,1,1,1,1,1,0 and a start at 6, sector 7 is met before sector 1 and
                // wins.
                int s = s0 % kDropSectors;
                for (int j = 1; j < kDropSectors; ++j) {
                    const int t = (s0 + j) % kDropSectors;
                    if (ring[static_cast<size_t>(t)] < ring[static_cast<size_t>(s)]) s = t;
                }
                EntityDropItem* drop =
                    createItem(EntityDropType::CustomItem, static_cast<float>(row.eachCount), row.itemId);
                // Leaving the loop is essential: without a drop, have would not grow and the loop
                // would not end.
                if (!drop) break;
                // Row, ring and sector tie the drop to the exact cell of drop_item_count_record
                // that counts it.
                drop->customIntValue1 = r;
                drop->customIntValue2 = k;
                drop->customIntValue3 = s;
                drop->count = static_cast<float>(row.eachCount);
                // Each sector spans 45 degrees, and the random part stays within it: sector 3
                // covers 135 to 180 degrees. The resulting position is an offset from the map
                // origin, between the ring's two radii.
                const float angle = static_cast<float>(s) * plat::PI / 4 + KVMath::random(0.0f, plat::PI / 4);
                const float radius = KVMath::random(range[0], range[1]);
                drop->setBornPosition(plat::Vec2{plat::fcos(angle), plat::fsin(angle)} * radius);
                ring[static_cast<size_t>(s)] += 1;
                ++have;
            }
        }
    }
}

void GameManager::createMapObject() {
    const db_d::map_db* row = currentMapDb();
    if (!row) return;
    for (int n = 1; n <= 99; ++n) {
        const std::string name = "mapObj" + std::to_string(n);
        // The row type decides how many fields there are: the walk ends at the first name it
        // lacks, so the numbering must have no gaps.
        if (!db_d::hasField<db_d::map_db>(name)) break;
        const auto entries = db_d::getField<std::vector<std::string>>(*row, name);
        // An entry is a role id followed by x and y; any other length is treated as no object.
        if (entries.size() != 3) continue;
        const db_d::role_db* role = db::get_role_db(entries[0]);
        if (!role) {
            plat::Log::error("createMapObject: role_db has no row [{}]", entries[0]);
            continue;
        }
        // Taken straight from the pool because the prefab comes from the role row, while
        // createItem would give every skill drop the same one.
        auto* drop = PoolManager::Inst().get<EntityDropItem>(PoolId::DropItem, role->prefab);
        if (!drop) continue;
        drop->type = EntityDropType::Skill;
        drop->setBornPosition({Tools::safeParseFloat(entries[1]), Tools::safeParseFloat(entries[2])});
        drop->skillId = role->skillId;
        drop->start();
        dropItemList.Add(drop);
    }
}

// ---- Per-frame ----------------------------------------------------------------------------

void GameManager::rollLootFire(float dt) {
    leftDropTime -= dt;
    if (leftDropTime > 0) return;
    // One roll per second of dt. The timer restarts at a full second, so a long frame gives a
    // single roll and its overshoot is dropped.
    leftDropTime = 1;
    // Luck scales the chance: a fireRate of 0.1 with luck 2 passes 0.2 to the roll.
    const float luck = hero ? hero->luckValue() : 0.0f;
    if (!Tools::randomEnable(fireRate * luck)) return;
    plat::Vec2 dir;
    if (isTaFangMode) {
        dir = KVMath::randomOnUnitCircle();
    } else {
        const plat::Vec2 f = hero->heroFacing();
        // Turns the hero's facing by a whole number of degrees up to 30 either way, so the fire
        // appears roughly ahead. A facing of (1, 0) turned by 30 degrees becomes about (0.87,
        // 0.5).
        const float a = static_cast<float>(KVMath::random(-30, 30)) * plat::Deg2Rad;
        const float c = plat::fcos(a), s = plat::fsin(a);
        dir = {f.x * c - f.y * s, f.x * s + f.y * c};
    }
    IBattleMonster* fire = Seams::battle.EntityFire(fireId);
    if (!fire) return;
    totalMonsterCount += 1;
    plat::Vec2 edge = GameMap::center;
    // The 100-unit line from the view centre is cut by the screen rectangle to find the edge in
    // that direction; the fire is then placed 1.5 units further out, beyond the visible area.
    KVMath::segment_rect(GameMap::center, GameMap::center + dir * 100.0f, GameMap::screenRect, edge);
    fire->entity().setBornPosition(edge + dir * 1.5f);
    monsterList.Add(fire);
}

void GameManager::updateItemChange(float dt) {
    if (!bItemDirty) return;
    // The timer runs only while a change is pending, so several changes within 0.2 seconds share
    // one notice. At 0.016 seconds a frame, a full delay takes 13 frames.
    leftUpdateExpTime -= dt;
    if (leftUpdateExpTime > 0) return;
    leftUpdateExpTime = kItemChangeDelay;
    // Cleared before the notices go out, so a change made by one of their handlers marks the state
    // again and gets its own notice later.
    bItemDirty = false;
    Seams::battle.Panel_guanxingdianji_tryAlert();
    if (!isTaFangMode) return;
    KVEventDispatcher::DispatchEventImm(MSG::GAME_ITEM_CHANGE);
    // Without a spawner it counts as not free time. The value is read once, so all buildings in
    // this pass refresh their signs from the same answer.
    const bool isFree = monCreater && monCreater->isFreeTime();
    for (EntityBase* b : buildingList)
        Seams::battle.EntityBuilding_refreshUpSign(b, isFree);
}
