// The director's factories (bullets, monsters, extra waves, the weekly-quest monster) and the
// target searches of weapons, bullets, towers and skills.
#include <algorithm>
#include <cmath>
#include <string>

#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "combat/EntityBullet.h"
#include "combat/EntityBulletLine.h"
#include "combat/EntityRole.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/sys/Log.h"

namespace {

// Each bucket of the nearest search covers 0.01 of distance.
constexpr float kBucketsPerUnit = 100.0f;

// The first two numbers of a position list; a shorter list is empty.
bool readPos(const std::vector<float>& list, plat::Vec2& out) {
    if (list.size() < 2) return false;
    out = {list[0], list[1]};
    return true;
}

plat::Vec2 heroPosition(const GameManager& gm) {
    return gm.hero ? gm.hero->entity().position() : plat::Vec2{0, 0};
}

// A searchable monster: alive, an enemy, not hidden and not excluded.
bool targetable(IBattleMonster* m, const MonsterSet* except) {
    // Null and dead are tested first because the calls after them go through m.
    if (!m || m->entity().isDead) return false;
    if (m->roleType() != RoleType::Enemy) return false;
    if (m->hidden()) return false;
    return !(except && !except->empty() && except->contains(m));
}

} // namespace

// Builds a bullet in a fixed order: the database row gives the class id, the class id picks a
// slot, then shooter, attacker and data are filled in before start runs. An id without a row
// returns null.
EntityBase* GameManager::createBullet(const std::string& bulletId, EntityBase* shooter,
                                      const DataBullet* data, EntityBase* attacker,
                                      BulletDataResetMode mode) {
    const db_d::bullet_db* row = db::get_bullet_db(bulletId);
    if (!row) return nullptr;
    const int classId = row->classId;
    EntityBase* e = nullptr;
    // The range test comes first, so a class id outside 0 to kBulletSlots - 1 does not reach the
    // slot lookup and falls to the plain bullet below.
    if (classId >= 0 && classId < kBulletSlots) e = bulletFromSlot(classId, bulletId);
    if (!e) {
        // An unknown class id, or a kind not built yet: the plain bullet under the bullet id.
        plat::Log::error("未知子弹class Id" + std::to_string(classId));
        // Class id 0 has just tried slot 0, so it is not tried again; e then stays null, the cast
        // below gives null and the function returns null.
        if (classId != 0) e = bulletFromSlot(0, bulletId);
    }
    auto* b = dynamic_cast<EntityBullet*>(e);
    // A class that is no bullet entity is handed back as it was made.
    if (!b) return e;
    // Stays null when the shooter is missing or is no EntityShooter; the shot direction then
    // defaults to Target and the upgrade counter to 0.
    auto* from = dynamic_cast<EntityShooter*>(shooter);
    b->shooter = from;
    b->attacker = dynamic_cast<EntityRole*>(attacker);
    b->resetData(data, mode);
    b->shotDir = from && from->shooterData ? from->shooterData->shotDir : WeaponShotDir::Target;
    b->shooterUpFlag = from ? from->currentUpFlag : 0;
    // Without passed data the scale comes from the bullet's own data, so this has to stay after
    // resetData.
    const float scale = data ? data->bulletScale : b->bulletData.bulletScale;
    // The hero's range value multiplies the size: a scale of 2 with a range value of 1.5 is born
    // at 3. Without a hero the factor is 1.
    b->setBornScale(scale * (hero ? hero->rangeValue() : 1.0f));
    b->start();
    bulletList.Add(b);
    return b;
}

// Follows createBullet with two differences: the row is only checked for existence, its class id
// playing no part, and the object comes from the link pool under the bullet id.
EntityBase* GameManager::createBulletLink(const std::string& bulletId, EntityBase* shooter, const DataBullet* data,
                                          EntityBase* attacker, BulletDataResetMode mode) {
    if (!db::get_bullet_db(bulletId)) return nullptr;
    auto* line = PoolManager::Inst().get<EntityBulletLine>(PoolId::BulletLink, bulletId);
    if (!line) return nullptr;
    auto* from = dynamic_cast<EntityShooter*>(shooter);
    line->shooter = from;
    line->attacker = dynamic_cast<EntityRole*>(attacker);
    line->resetData(data, mode);
    line->shotDir = from && from->shooterData ? from->shooterData->shotDir : WeaponShotDir::Target;
    // A line keeps its template's scale, but records its weapon's upgrade counter like any bullet,
    // so an area line lives its lifetime.
    line->shooterUpFlag = from ? from->currentUpFlag : 0;
    line->start();
    bulletList.Add(line);
    return line;
}

// Turns the row's class id into a slot and always passes the original monster id on, so a monster
// made through slot 0 is still created under its own id.
IBattleMonster* GameManager::newMonster(const std::string& monsterId) {
    const db_d::role_db* row = db::get_role_db(monsterId);
    if (!row) return nullptr;
    const int classId = row->classId;
    int slot = classId;
    // Ids past the last slot go to slot 0 without a log line. Testing them first also means
    // hasMonsterClass is asked only about ids from 0 to kMonsterSlots - 1.
    if (classId >= kMonsterSlots) {
        slot = 0;
    } else if (classId < 0 || !hasMonsterClass(classId)) {
        // An empty slot or a negative id: a plain monster, with one line.
        plat::Log::warn("role_db " + monsterId + ": class id " + std::to_string(classId) +
                        " has no class, a plain monster is made");
        slot = 0;
    }
    return monsterFromSlot(slot, monsterId);
}

// Makes one monster, places it, sets its movement and only then adds it to monsterList and the
// total. How startPos is read depends on the move type: absolute for Origin, an offset from the
// hero for Follow and the default case, unused for RandLine.
void GameManager::createMonster(const CreateItem& item, MonsterCreateFrom from) {
    IBattleMonster* m = newMonster(item.monsterId);
    if (!m) return;
    m->setCreateFrom(from);
    EntityBase& e = m->entity();
    plat::Vec2 pos{0, 0};
    const bool hasStart = readPos(item.startPos, pos);
    switch (item.monsterType) {
    // data1 is the angle of the outward direction and data2 the scatter radius. With dir (1, 0), a
    // crossing at (10, 0), data2 of 2 and no scatter, the monster is born at (12, 0) and its line
    // is aimed at (9, 0), back towards the centre.
    case MonsterMoveType::RandLine: {
        const plat::Vec2 dir{plat::fcos(item.data1), plat::fsin(item.data1)};
        // No crossing leaves the origin.
        plat::Vec2 p0{0, 0};
        // The segment is 100 long, so a border farther from the centre than that counts as no
        // crossing.
        if (!KVMath::segment_rect(GameMap::center, GameMap::center + dir * 100.0f,
                                  GameMap::screenMonsterCreateOutSide, p0))
            p0 = {0, 0};
        const plat::Vec2 around = KVMath::randomOnUnitCircle();
        const plat::Vec2 p = p0 + around * KVMath::random(0.0f, item.data2);
        e.setBornPosition(p + dir * item.data2);
        m->setMoveType(MonsterMoveType::Line, p - dir);
        break;
    }
    case MonsterMoveType::Origin:
        e.setBornPosition(pos);
        m->setMoveType(MonsterMoveType::Origin, {});
        break;
    // A given start is an offset from the hero. Without one the spawner picks a random point, and
    // without a spawner the monster starts on the hero.
    case MonsterMoveType::Follow:
        if (hasStart)
            e.setBornPosition(heroPosition(*this) + pos);
        else
            e.setBornPosition(monCreater ? monCreater->getRandomCreataPoint() : heroPosition(*this));
        m->setMoveType(MonsterMoveType::Follow, {});
        break;
    // Start and destination are both offsets from where the hero stands now. With the hero at (3,
    // 4), a start of (5, 0) and a destination of (-5, 0), the monster is born at (8, 4) and aimed
    // at (-2, 4).
    default: {
        plat::Vec2 dest{0, 0};
        readPos(item.destPos, dest);
        const plat::Vec2 heroPos = heroPosition(*this);
        e.setBornPosition(heroPos + pos);
        m->setMoveType(item.monsterType, heroPos + dest);
        break;
    }
    }
    if (item.bArrow) KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, &e);
    monsterList.Add(m);
    ++totalMonsterCount;
    // The wave index counts from 0 and checkMonsterWave takes a day counted from 1, as onDayTime
    // also passes it.
    if (monCreaterDayNight) m->checkMonsterWave(monCreaterDayNight->curWaveIdx() + 1);
}

// The callback of the extra waves. Unlike createMonster it takes startPos as an absolute point,
// makes every monster a follower whatever the item's move type, and sends no arrow or day check.
void GameManager::createWaveMonster(const CreateItem& item, MonsterCreateFrom from) {
    IBattleMonster* m = newMonster(item.monsterId);
    if (!m) return;
    m->setCreateFrom(from);
    plat::Vec2 pos{0, 0};
    readPos(item.startPos, pos);
    m->entity().setBornPosition(pos);
    m->setMoveType(MonsterMoveType::Follow, {});
    monsterList.Add(m);
    ++totalMonsterCount;
}

// Sets no birth position and no movement; the monster is returned so that the caller can do so. It
// counts as a Wave monster, so an enemy made here dies in onFreeTime unless it has become an
// Origin mover.
IBattleMonster* GameManager::createBoss(const std::string& monsterId) {
    IBattleMonster* m = newMonster(monsterId);
    if (!m) return nullptr;
    m->setCreateFrom(MonsterCreateFrom::Wave);
    m->setMoveType(MonsterMoveType::None, {});
    monsterList.Add(m);
    ++totalMonsterCount;
    return m;
}

void GameManager::addMonsterWave(const std::string& waveId, EntityBase* owner) {
    // The callback holds a bare this, so a wave must not outlive the director; it is kept in the
    // director's own list.
    auto wave = Seams::battle.MonsterCreaterWave(
        waveId, owner,
        [this](const CreateItem& item, MonsterCreateFrom from) { createWaveMonster(item, from); });
    if (wave) monWaveList.push_back(std::move(wave));
}

// Counts the quest monster down, warns once when less than 5 is left and creates it at zero. A
// large dt can do both in one call.
void GameManager::updateQuestMonster(float dt) {
    if (!questMonster) return;
    questMonster->time -= dt;
    if (!questMonster->bTip && questMonster->time < 5) {
        questMonster->bTip = true;
        KVEventDispatcher::DispatchEventImm(MSG::GAME_TIP, mgrLanguage::get("1072"));
    }
    if (questMonster->time > 0) return;
    CreateItem item;
    item.createTime = 0;
    item.monsterId = questMonster->monsterId;
    item.count = 1;
    item.monsterType = MonsterMoveType::Follow;
    item.bArrow = false;
    // Cleared after its id has been copied into the item and before the monster is made, so the
    // next update returns at the top and one quest yields one monster.
    questMonster.reset();
    createMonster(item, MonsterCreateFrom::MonsterWave);
}

// Finds up to count monsters, nearest first, by dropping each into a distance bucket instead of
// sorting. A bucket holds one monster, so a crowd at nearly equal distance can yield fewer than
// count. _foundAt is filled in step with outList and holds the positions the search used.
void GameManager::findNearestMonster(plat::Vec2 center, float radius, int count,
                                     std::vector<IBattleMonster*>& outList, const MonsterSet* except) {
    outList.clear();
    _foundAt.clear();
    if (count <= 0) return;
    // A new stamp marks this search's buckets; the others read as empty.
    if (++searchStamp == 0) {
        sortStamp.fill(0);
        searchStamp = 1;
    }
    const uint32_t stamp = searchStamp;
    int lowest = maxArrLen;
    // Of two monsters in one bucket, the one nearer the front of the list stays.
    auto consider = [&](IBattleMonster* m, uint32_t index, plat::Vec2 at) {
        const plat::Vec2 d = at - center;
        const float dist = plat::fsqrt(d.x * d.x + d.y * d.y);
        // Written as a negation so that a NaN distance is rejected too.
        if (!(dist <= radius)) return;
        const float scaled = dist * kBucketsPerUnit;
        // Tested as a float before the cast, since the index must stay inside the table. This also
        // caps the search distance at maxArrLen / 100, however large the radius is.
        if (scaled >= static_cast<float>(maxArrLen)) return;
        // A distance of 2.347 gives bucket 234, and so does 2.341; the list index then decides
        // between the two.
        const auto i = static_cast<size_t>(scaled);
        // Comparing list indexes makes the winner independent of the order in which the grid
        // visits monsters.
        if (sortStamp[i] == stamp && sortIndex[i] < index) return;
        if (!targetable(m, except)) return;
        sortMonsterList[i] = m;
        sortIndex[i] = index;
        sortPosition[i] = at;
        sortStamp[i] = stamp;
        if (static_cast<int>(i) < lowest) lowest = static_cast<int>(i);
    };
    const std::vector<IBattleMonster*>& list = monsterList.getList();
    // Loose entries and grid entries carry indexes into this list, so the grid is rebuilt when the
    // list's change counter or size no longer matches.
    if (!monsterGrid.current(monsterList.changes(), list.size())) monsterGrid.build(list, monsterList.changes());
    for (uint32_t k : monsterGrid.loose())
        if (IBattleMonster* m = list[k]) consider(m, k, m->entity().position());
    // A negative radius or a centre that is not finite can match nothing, so the rings are not
    // walked.
    if (radius >= 0 && std::isfinite(center.x) && std::isfinite(center.y)) {
        const float reach = std::min(radius, static_cast<float>(maxArrLen) / kBucketsPerUnit);
        monsterGrid.rings(
            center, reach, [&](const MonsterGrid::Entry& e) { consider(e.monster, e.index, e.position); },
            // Done once `count` buckets are filled below any bucket a monster not visited could fill.
            [&](float unseen) {
                // Only buckets whose upper edge is within the unseen distance are final. At 1.5
                // that means buckets up to 149; bucket 150 could still receive a monster with a
                // lower index.
                const float unseenBucket = unseen * kBucketsPerUnit;
                int filled = 0;
                for (int i = lowest; i < maxArrLen && static_cast<float>(i + 1) <= unseenBucket; ++i)
                    if (sortStamp[static_cast<size_t>(i)] == stamp && ++filled >= count) return true;
                return false;
            });
    }
    for (int i = lowest; i < maxArrLen; ++i) {
        if (sortStamp[static_cast<size_t>(i)] != stamp) continue;
        outList.push_back(sortMonsterList[static_cast<size_t>(i)]);
        _foundAt.push_back(sortPosition[static_cast<size_t>(i)]);
        if (static_cast<int>(outList.size()) >= count) return;
    }
}

void GameManager::findNearestMonster(plat::Vec3 center, float radius, int count,
                                     std::vector<IBattleMonster*>& outList, const IBattleMonster* except) {
    // The set is a reused member, overwritten by each call. With no exclusion it stays empty,
    // which targetable treats as excluding nobody.
    _tempSet.reserve(4);
    _tempSet.clear();
    if (except) _tempSet.insert(except);
    findNearestMonster(center.xy(), radius, count, outList, &_tempSet);
}

IBattleMonster* GameManager::findRndOneMonsterInMap(const MonsterSet* except) {
    const std::vector<IBattleMonster*>& list = monsterList.getList();
    const int n = static_cast<int>(list.size());
    // Has to come before random(n) and the modulo by n.
    if (n == 0) return nullptr;
    // A random start, then once round the list.
    const int r = KVMath::random(n);
    for (int k = 1; k <= n; ++k) {
        // With 5 monsters and r = 3 the order is 3, 4, 0, 1, 2, so each index is tried once.
        const int idx = (r + k - 1) % n;
        if (idx >= static_cast<int>(list.size())) continue;
        IBattleMonster* m = list[static_cast<size_t>(idx)];
        if (!targetable(m, except)) continue;
        if (!GameMap::screenRect.contains(m->entity().position())) continue;
        return m;
    }
    return nullptr;
}

void GameManager::removeAllMonster() {
    const std::vector<IBattleMonster*>& list = monsterList.getList();
    // Walks backwards and checks the size again at each step, because remove may shorten the list
    // during the loop.
    for (size_t k = list.size(); k > 0; --k) {
        if (k > list.size()) continue;
        IBattleMonster* m = list[k - 1];
        if (m && m->roleType() == RoleType::Enemy && !m->entity().isDead) m->remove(0);
    }
}

// Differs from removeAllMonster in calling dead instead of remove, and in sparing monsters that
// are not visible or whose row lacks bKill.
void GameManager::killAllVisibleMonster() {
    const std::vector<IBattleMonster*>& list = monsterList.getList();
    for (size_t k = list.size(); k > 0; --k) {
        if (k > list.size()) continue;
        IBattleMonster* m = list[k - 1];
        if (!m || m->roleType() != RoleType::Enemy || m->entity().isDead) continue;
        const db_d::role_db* row = m->roleDb();
        if (row && row->bKill && m->entity().isVisible()) m->dead();
    }
}
