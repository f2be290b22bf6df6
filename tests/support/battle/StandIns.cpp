#include "StandIns.h"


#include "battle/GameManager.h"
#include "combat/Movers.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"

namespace nwtest {

// ---- monster ----

StandInMonster::StandInMonster() = default;
StandInMonster::~StandInMonster() = default;

void StandInMonster::init() {
    EntityRole::init();
    setUp();
}

void StandInMonster::reuse() {
    EntityRole::reuse();
    setUp();
}

void StandInMonster::setUp() {
    row = EntityRole::roleDb;
    if (!row) plat::Log::error("role_db has no row [{}] (stand-in monster)", poolKey);
    _from = MonsterCreateFrom::Wave;
    _moveType = MonsterMoveType::Follow;
    _leftRemove = _leftBurn = -1;
    waveDays.clear();
    if (bLoaded) OnEntityLoaded();
}

void StandInMonster::OnEntityLoaded() {
    EntityRole::OnEntityLoaded();
    if (!mover) mover = MoveBase::take<MoveRbFollow>();
    mover->reset(this, &moveSpeed);
}

void StandInMonster::unuse() {
    if (mover) MoveBase::recycle(std::move(mover));
    EntityRole::unuse();
}

void StandInMonster::dispose() {
    if (mover) MoveBase::recycle(std::move(mover));
    EntityRole::dispose();
}

RoleType StandInMonster::roleType() const {
    return row ? static_cast<RoleType>(row->type) : RoleType::Enemy;
}

void StandInMonster::setMoveType(MonsterMoveType type, plat::Vec2) {
    _moveType = type;
}

void StandInMonster::dead() {
    if (isDead) return;
    EntityRole::dead();
    setAutoRemove(true);
}

void StandInMonster::remove(float delay) {
    if (delay <= 0)
        setAutoRemove(true);
    else
        _leftRemove = delay;
}

void StandInMonster::burn(float delay) {
    if (delay <= 0)
        dead();
    else
        _leftBurn = delay;
}

void StandInMonster::Update(float dt) {
    StandInLog::note("monster", poolKey);
    EntityRole::Update(dt);
    if (_leftBurn >= 0 && (_leftBurn -= dt) <= 0) {
        _leftBurn = -1;
        dead();
    }
    if (_leftRemove >= 0 && (_leftRemove -= dt) <= 0) {
        _leftRemove = -1;
        setAutoRemove(true);
    }
    if (!isDead && mover && _moveType == MonsterMoveType::Follow) mover->update(dt);
}

void registerStandIns() {
    if (!GameManager::hasMonsterClass(0))
        GameManager::registerMonsterClass(0, [](const std::string& monsterId) -> IBattleMonster* {
            return PoolManager::Inst().get<StandInMonster>(PoolId::Monster, monsterId);
        });
}

} // namespace nwtest
