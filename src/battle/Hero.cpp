/*
 * Runs the player's hero: it builds the view, steps movement, timers and healing, takes damage,
 * dies and revives, and holds skills, weapons and upgrades. init registers the states, applies
 * upgrades, adds the starting skills and then fills the hit points; LoadView ends in
 * OnEntityLoaded, which creates the mover and enters Alive. From then on aliveStep does the work
 * of a frame. A hero marked _viewless, as HeroData is, shares the same numbers but skips battle
 * side effects such as pausing, goals and events. PropReader turns those numbers into texts for a
 * stat index.
 */
#include "battle/Hero.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/EntityCycle.h"
#include "battle/EntityTower.h"
#include "battle/EntitySkill.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityWeapon.h"
#include "combat/Movers.h"
#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "core/PoolManager.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/data/Fmt.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"
#include "progression/mGoal.h"
#include "progression/mgrMap.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"

namespace {

// Parsed templates of the hero's parts by key; a role template loses its root body (the
// container carries the hero's one body).
std::map<std::string, std::shared_ptr<const plat::Template>>& heroTemplates() {
    static std::map<std::string, std::shared_ptr<const plat::Template>> t;
    return t;
}

// Empties the template cache on an engine reset, so parsed templates do not outlive the engine
// they were made under.
const bool s_resetHook = [] {
    plat::Engine::addResetHook([] { heroTemplates().clear(); });
    return true;
}();

std::shared_ptr<const plat::Template> parsedTemplate(const std::string& key, bool stripRootBody) {
    // The suffix keeps the stripped and the full form of one template as separate entries.
    // Failures are not stored, so a key that arrives later can still succeed.
    const std::string cacheKey = stripRootBody ? key + "#role" : key;
    auto& cache = heroTemplates();
    if (auto it = cache.find(cacheKey); it != cache.end()) return it->second;
    plat::AssetHandle h = ResLoader::getCacheHandle(key);
    std::shared_ptr<const plat::Template> tpl = h.get<plat::Template>();
    std::string why;
    if (!tpl) {
        auto text = h.get<plat::TextAsset>();
        if (!text) {
            plat::Log::error("Hero: template [{}] is not in the resource cache", key);
            return nullptr;
        }
        tpl = plat::Template::parse(text->text(), key, &why);
        if (!tpl) {
            plat::Log::error("Hero: template [{}] does not parse ({})", key, why);
            return nullptr;
        }
    }
    if (stripRootBody) {
        plat::TplJson json = tpl->json();
        plat::TplJson& root = json["root"];
        bool changed = false;
        if (root.is_object()) {
            if (auto comps = root.find("components"); comps != root.end() && comps->is_array()) {
                // Walks backwards, so that erasing an entry does not shift those still to be
                // checked.
                for (size_t i = comps->size(); i > 0; --i) {
                    const plat::TplJson& c = (*comps)[i - 1];
                    if (c.is_object() && c.value("type", std::string()) == "Body2D") {
                        comps->erase(i - 1);
                        changed = true;
                    }
                }
            }
        }
        if (changed) {
            // A template is fixed once parsed, so the edited JSON is parsed into a new one. If
            // that fails, the unstripped template stays in use.
            auto stripped = plat::Template::parse(json.dump(), key, &why);
            if (stripped) tpl = stripped;
        }
    }
    cache.emplace(cacheKey, tpl);
    return tpl;
}

// Nested templates ("instance" nodes) of the hero's parts, from the resource cache.
class HeroTemplates : public plat::TemplateEnv {
  public:
    std::shared_ptr<void> asset(const std::string&, const std::string&) const override { return nullptr; }
    std::shared_ptr<const plat::Template> nested(const std::string& key) const override {
        // Checked first because parsedTemplate logs an error for a key that is not in the cache.
        return cached(key) ? parsedTemplate(key, false) : nullptr;
    }
    static bool cached(const std::string& key) {
        return ResLoader::cache().count(ResLoader::getObjectCacheKey(key)) != 0;
    }
};

// Loads `keys` and, at any depth, the templates they nest, then calls `done` (inside this call
// when all are cached). A key that cannot be had is left to the instantiation, which logs it.
void loadTemplates(std::vector<std::string> keys, std::set<std::string> seen, std::function<void()> done) {
    std::vector<std::string> missing;
    // An index loop, since the body appends nested keys to the same vector; iterators would not
    // survive that. The key is copied for the same reason.
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string key = keys[i];
        // The seen set drops duplicates and stops templates that nest one another from looping
        // forever.
        if (key.empty() || !seen.insert(key).second) continue;
        if (!HeroTemplates::cached(key)) {
            missing.push_back(key);
            continue;
        }
        if (auto tpl = parsedTemplate(key, false))
            for (const std::string& inner : tpl->templateRefs())
                keys.push_back(inner);
    }
    if (missing.empty()) {
        done();
        return;
    }
    // The counter is shared by the callbacks and starts at the full number, so a callback that
    // runs inside the loop below cannot end the wait early.
    auto pending = std::make_shared<size_t>(missing.size());
    for (const std::string& key : missing) {
        ResLoader::loadResHandle(key, std::string(),
                                 [missing, seen, done, pending](const plat::AssetHandle&) {
                                     if (--*pending > 0) return;
                                     // The arrived ones are looked into again; those still missing are not
                                     // asked twice.
                                     std::set<std::string> again = seen;
                                     std::vector<std::string> next;
                                     for (const std::string& k : missing) {
                                         if (HeroTemplates::cached(k))
                                             next.push_back(k);
                                         else
                                             again.insert(k);
                                     }
                                     loadTemplates(next, again, done);
                                 });
    }
}

// Ties go to the even number under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float roundHalfEven(float v) {
    return std::nearbyint(v);
}

constexpr plat::Color kHealColor{0, 1, 0, 1};

} // namespace

// ---- creation ----

Hero* Hero::make(const std::string& heroId) {
    // Checked before anything is allocated, so an unknown id costs nothing and yields null.
    if (!db::get_role_db(heroId)) {
        plat::Log::error("Hero: role_db has no row [{}]; no hero is made", heroId);
        return nullptr;
    }
    auto* h = new Hero();
    h->poolId = PoolId::Hero;
    h->poolKey = heroId;
    h->init();
    return h;
}

void Hero::registerClass() {
    // Puts the factory behind an interface, so battle code can create a hero without knowing this
    // class.
    Seams::fill([] {
        Seams::battle.Hero = [](const std::string& heroId) -> IBattleHero* { return Hero::make(heroId); };
    });
}

bool Hero::inBattle() const {
    return !_viewless;
}

void Hero::init() {
    // OnEntityLoaded switches to Alive, so the states must be registered before a view can load.
    fsm.registerState(
        HeroState::Alive, [this](const std::any&) { isMoving = false; }, [this](float dt) { aliveStep(dt); });
    // Leaving Dead lifts the pause that enterDead set, so the game does not stay frozen after a
    // revival.
    fsm.registerState(
        HeroState::Dead, [this](const std::any&) { enterDead(); }, nullptr,
        [] { GameManager::resume(PauseFlag::hero_dead); });
    fsm.registerState(HeroState::InPool);

    EntityRole::init();
    if (!roleData) {
        plat::Log::error("Hero [{}]: no role data after init", poolKey);
        return;
    }
    // Set before the upgrades, because the pick range upgrade multiplies this value.
    if (roleDb) roleData->pickRange = roleDb->pickRange;

    mgrRole::foreachUp([this](PropIndex idx, float v) { initUpValue(static_cast<int>(idx), v); });

    addExpSkill(1);

    // Adding 0 opens a slot without changing the total, and the returned id lets a later effect
    // rewrite just its own share. The ids are not members of the hero, so they name the slots of
    // the one initialised last.
    PowerValueId::Tower = powerValue.add(0);
    PowerValueId::Water = powerValue.add(0);
    SpeedValueId::Water = moveSpeed.add(0);
    SpeedValueId::Boat = moveSpeed.add(0);
    ExpValueId::Water = expValue.add(0);
    JianShangValueId::Water = roleData->jianShangValue.add(0);

    // The upgrades may have raised the maximum: the hero starts full.
    setCurHp(roleData->maxHp);
}

void Hero::reuse() {
    // The base reset still runs, but the error marks the call as wrong: a hero is made anew rather
    // than taken back from the pool.
    EntityRole::reuse();
    plat::Log::error("英雄因为某些原因不能复用!!!!!!!");
}

void Hero::dispose() {
    if (mover) mover->dispose();
    // The arrow is released together with its raw transform pointer, which would dangle otherwise.
    if (plat::SceneObject* a = arrowObject.get()) ObjExtentions::DestorySelfImm(a);
    arrowObject = {};
    arrow = nullptr;
    EntityRole::dispose();
    viewObject = {};
    shieldEffect = {};
    qipao = {};
    shadowRender = {};
}

// ---- view ----

void Hero::LoadView(const std::string& path) {
    if (bLoaded) return;
    // Kept for OnEntityLoaded, because the base loads the container prefab and not this path.
    _rolePath = path;
    // The role template and the views it nests; those outside the battle's preload (a recruited
    // hero) arrive first, and the view binds after them.
    std::weak_ptr<const void> alive = aliveToken();
    loadTemplates({path}, {}, [this, alive] {
        // The token is tested first: once it has expired the hero is gone and its members may not
        // be read. bLoaded covers a second request that finished earlier.
        if (alive.expired() || isDisposed || bLoaded) return;
        EntityBase::LoadView(kContainerPrefab);
    });
}

void Hero::OnEntityLoaded() {
    plat::SceneObject* container = view();
    if (!container) return;

    // The role's own view under the container, keeping its local placement.
    if (_rolePath.empty()) {
        plat::Log::error("Hero [{}]: the role row names no template", poolKey);
    } else if (auto tpl = parsedTemplate(_rolePath, true)) {
        // Static because it holds no state and can serve every hero.
        static const HeroTemplates env;
        plat::InstantiateOptions opt;
        opt.parent = container;
        opt.env = &env;
        if (plat::SceneObject* v = plat::instantiate(*tpl, opt)) viewObject = v->ref();
    }
    if (plat::SceneObject* v = viewObject.get()) {
        if (auto* p = v->getComponentInChildren<SpriteSheetPlayer>(true)) {
            animPlayer = p->refAs<SpriteSheetPlayer>();
            const plat::Vec3 s = p->transform().localScale();
            // The template's own scale is the base for facing and size; aliveStep flips its sign
            // and multiplies by roleScale on top.
            viewScale = {s.x, s.y};
            if (plat::SpriteRenderer* r = p->render.get()) {
                r->setEnabled(visible());
                originColor = r->color;
            }
            // Remembered as the dry-land rate, to which setInWater returns. It must be read before
            // the mover is created, as the mover receives it too.
            originFPS = p->fps;
        }
    }

    EntityRole::OnEntityLoaded();

    mover = std::make_unique<MoveCtrl>(this, &moveSpeed, originFPS);

    if (plat::SceneObject* s = ObjExtentions::FindChild(container, "Shield")) {
        shieldEffect = s->ref();
        // Hidden until aliveStep has charged the shield.
        s->setActive(false);
    }
    if (plat::SceneObject* s = ObjExtentions::FindChild(container, "shadow")) {
        if (auto* r = s->getComponent<plat::SpriteRenderer>())
            shadowRender = r->refAs<plat::SpriteRenderer>();
        // Stays hidden until the first call of setShadowAlpha.
        s->setActive(false);
        s->transform().setLocalScale({1.5f, 1.5f, 1});
    }
    if (plat::SceneObject* s = ObjExtentions::FindChild(container, "qipao")) {
        qipao = s->ref();
        s->setActive(false);
    }

    // Entered at the end of the set-up, once the mover and the child references exist for
    // aliveStep.
    fsm.setNextState(HeroState::Alive);
    GameManager::isStart = true;

    std::weak_ptr<const void> alive = aliveToken();
    ResLoader::loadResHandle(kArrowPrefab, std::string(), [this, alive](const plat::AssetHandle&) {
        // The arrow may arrive after the hero was disposed or lost its view, so both are checked
        // before it is attached.
        if (alive.expired() || isDisposed || !bLoaded) return;
        plat::SceneObject* v = view();
        auto tpl = parsedTemplate(kArrowPrefab, false);
        if (!v || !tpl) return;
        plat::InstantiateOptions opt;
        opt.parent = v;
        if (plat::SceneObject* a = plat::instantiate(*tpl, opt)) {
            arrowObject = a->ref();
            arrow = &a->transform();
        }
    });
}

plat::Transform* Hero::arrowTransform() const {
    // Asks the reference rather than the raw pointer, so a destroyed arrow gives null.
    plat::SceneObject* a = arrowObject.get();
    return a ? &a->transform() : nullptr;
}

MoveCtrl* Hero::heroMover() const {
    // Null before the view has loaded or when the mover is of another type; callers have to test
    // it.
    return dynamic_cast<MoveCtrl*>(mover.get());
}

plat::Transform* Hero::getShotPoint() {
    // Shots start from the role's own view; the base point is the fallback while there is none.
    if (plat::SceneObject* v = viewObject.get()) return &v->transform();
    return EntityRole::getShotPoint();
}

// ---- frame ----

void Hero::Update(float dt) {
    if (!bLoaded) return;
    EntityRole::Update(dt);
}

void Hero::aliveStep(float dt) {
    plat::Vec2 dir{};
    if (MoveCtrl* m = heroMover()) {
        // The mover gets the current water and hurt-hook states before it steps, so a change takes
        // effect in the same frame.
        m->inWater = inWater;
        m->hurtHook = static_cast<bool>(onHurt);
        m->update(dt);
        dir = m->direction;
    }
    isMoving = dir.x != 0 || dir.y != 0;
    if (isMoving) {
        // Only the sign of x changes. Moving straight up or down leaves it alone, so the hero
        // keeps facing the way it last went.
        if (dir.x < 0)
            viewScale.x = -std::fabs(viewScale.x);
        else if (dir.x > 0)
            viewScale.x = std::fabs(viewScale.x);
        if (SpriteSheetPlayer* p = animPlayer.get()) {
            const float rs = roleData ? roleData->roleScale : 1.0f;
            const float z = p->transform().localScale().z;
            // The role scale is applied to the output and not stored in viewScale; otherwise it
            // would compound from frame to frame.
            p->transform().setLocalScale({viewScale.x * rs, viewScale.y * rs, z});
        }
        lookFacing = dir;
        sumDir += dir;
        sumCount += 1;
        // Reached on the tenth moving frame. avgDir is thus the mean direction of ten frames and
        // ignores short jitters; standing frames are not counted.
        if (sumCount > 9) {
            avgDir = sumDir.normalized();
            sumDir = {0, 0};
            sumCount = 0;
        }
        // Skipped until the arrow has arrived.
        if (plat::Transform* a = arrowTransform()) a->setRight({lookFacing.x, lookFacing.y, 0});
    }

    if (SpriteSheetPlayer* p = animPlayer.get()) {
        // An override wins over both run and idle until it is emptied again.
        const std::string& anim = !overrideAnim.empty() ? overrideAnim : (isMoving ? kRun : kIdle);
        p->play(anim, true);
    }

    if (!roleData) return;
    DataRole& rd = *roleData;

    // hurt sets this timer when the shield breaks. Crossing 0 restores the full value once, after
    // which the condition stays false until the next break.
    if (rd.bShield && leftShieldTime > 0) {
        leftShieldTime -= dt;
        if (leftShieldTime <= 0) {
            curShieldValue = rd.shieldValue;
            if (plat::SceneObject* s = shieldEffect.get()) s->setActive(true);
        }
    }

    leftInvincibleTime_ -= dt;
    leftInvincibleCd -= dt;
    leftInvincibleCdFromHurt -= dt;
    // Periodic invincibility: each time the cooldown runs out it restarts and grants its time.
    // Taking the maximum keeps a longer protection, such as the 5 seconds after a revival, from
    // being cut short.
    if (leftInvincibleCd < 0 && invincibleCd > 0) {
        leftInvincibleCd = invincibleCd;
        leftInvincibleTime_ = std::max(leftInvincibleTime_, invincibleTime);
    }

    // Counts only while standing. Moving pauses the timer rather than resetting it, so 0.6 seconds
    // of rest still count after a step.
    if (!isMoving) {
        leftTimeStayHeal -= dt;
        if (leftTimeStayHeal <= 0) {
            leftTimeStayHeal = 1;
            heal(rd.stayHealValue);
        }
    }
    leftTimeHealPerSecHeal -= dt;
    if (leftTimeHealPerSecHeal <= 0) {
        leftTimeHealPerSecHeal = 1;
        heal(rd.perSecHealValue);
    }
    // The interval comes from the data; with a time of 0 this fires on every frame, and heal
    // ignores the call unless the value is above 0.
    leftTimeDurationHeal -= dt;
    if (leftTimeDurationHeal <= 0) {
        leftTimeDurationHeal = rd.durationHealTime;
        heal(rd.durationHealValue);
    }
    // Small heals are collected until they make about one point: three heals of 0.4 reach 1.2,
    // show 1 and clear the sum. The limit is just under 1 because float sums can fall slightly
    // short.
    if (GameManager::bDamageNumber() && healNum > 0.9999f) {
        const plat::Vec2 p = position();
        Seams::battle.CustomDamageNum_playItem(plat::Fmt::toString(roundHalfEven(healNum), "f0"),
                                               {p.x, p.y, 0}, kHealColor);
        healNum = 0;
    }

    if (bShowInvisible) {
        leftUpdateShowTime -= dt;
        if (leftUpdateShowTime <= 0) {
            // Ten refreshes a second are enough here and spare a walk through the monster list on
            // each frame.
            leftUpdateShowTime = 0.1f;
            updateShowInvisible(true);
        }
    }
}

namespace {
// How near the hero an invisible monster shows while the reveal is on.
constexpr float kShowInvisibleRadius = 5;
} // namespace

void Hero::updateShowInvisible(bool reveal) {
    // Every live invisible monster within the radius carries the Potion bit; the others lose it.
    GameManager* gm = GameManager::Inst;
    if (!gm) return;
    const plat::Vec2 me = position();
    // Squared distances are compared, so the radius 5 becomes 25 and no root is needed.
    const float r2 = kShowInvisibleRadius * kShowInvisibleRadius;
    for (IBattleMonster* m : gm->monsterList.getList()) {
        if (!m || m->entity().isDead || !m->isInvisible()) continue;
        const plat::Vec2 d = m->entity().position() - me;
        const bool near = reveal && d.x * d.x + d.y * d.y <= r2;
        const int flag = m->showInvisibleFlag();
        // Only the Potion bit is touched, so a monster revealed for another reason stays revealed.
        m->setShowInvisibleFlag(near ? flag | ShowInvisibleFlag::Potion : flag & ~ShowInvisibleFlag::Potion);
    }
}

// ---- hit points ----

void Hero::fullHp(float hpPercent) {
    EntityRole::fullHp(hpPercent);
    // Oxygen is refilled along with the hit points.
    o2Value = o2ValueMax;
}

void Hero::heal(float value) {
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!(value > 0) || !roleData) return;
    const float amount = roleData->allHealRate * value;
    setCurHp(curHp() + amount);
    // Feeds the number shown by aliveStep and counts the amount granted, even if the hero was
    // already full.
    healNum += amount;
}

void Hero::healByRate(float rate) {
    // Unlike heal this also refuses a dead hero. With 200 maximum hit points a rate of 0.25 asks
    // heal for 50.
    if (!(rate > 0) || isDead || !roleData) return;
    heal(roleData->maxHp * rate);
}

float Hero::hurt(float totalDamage, int32_t) {
    if (!roleData) return 0;
    DataRole& rd = *roleData;
    float damage = totalDamage;
    // The shield pays first. With 30 left, a hit of 50 brings it to -20: it breaks, its cooldown
    // starts and 20 goes on. A hit of exactly 30 leaves 0, which still counts as standing, so the
    // next hit breaks it.
    if (rd.bShield && curShieldValue >= 0) {
        curShieldValue -= damage;
        if (curShieldValue < 0) {
            if (plat::SceneObject* s = shieldEffect.get()) s->setActive(false);
            leftShieldTime = rd.shieldCd;
            damage = -curShieldValue;
        } else {
            damage = 0;
        }
    }
    // Tested after the shield, so a hit during invincibility still drains it.
    if (isInvincible()) return 0;
    const float d = damage - rd.jianShangValue.value();
    // A last-moment rescue: a hit that would kill is cancelled and grants invincibility, provided
    // the ability exists and its own cooldown has run below 0.
    if (d >= curHp() && invincibleCdFromHurt > 0 && leftInvincibleCdFromHurt < 0) {
        leftInvincibleCdFromHurt = invincibleCdFromHurt;
        leftInvincibleTime_ = invincibleTimeFromHurt;
        return 0;
    }
    // The flat reduction can exceed the damage; such a hit does nothing and must not heal.
    if (!(d > 0)) return 0;
    hurtRealDamage(d);
    // A short protection after a hit, so that a crowd cannot land all its blows at once. A hero
    // just killed gets none.
    if (!isDead) leftInvincibleTime_ = db::game_cnf::inv_time_from_hurt;
    return d;
}

// Skips shield, reduction and invincibility. hurt comes here after applying them, while costO2
// calls it directly.
void Hero::hurtRealDamage(float value) {
    mgrSound::playSoundIfTimeout(kLossSound, 0.2f);
    // A hook that returns true has taken the damage itself: the hero loses nothing and neither
    // shake nor hurt effect is shown.
    if (onHurt && onHurt(value)) return;
    setCurHp(curHp() - value);
    if (GameManager* gm = GameManager::Inst) gm->shake(0.1f, 0.1f, 20);
    addHurtEffect();
    // The isDead test keeps further damage from starting a second death.
    if (curHp() <= 0 && !isDead) dead();
}

void Hero::dead() {
    EntityRole::dead();
    // A viewless hero is only marked dead, since pausing and ending the game belong to the battle.
    if (_viewless) return;
    fsm.setNextState(HeroState::Dead);
}

void Hero::enterDead() {
    isMoving = false;
    GameManager::pause(PauseFlag::hero_dead);
    if (GameManager* gm = GameManager::Inst) gm->gameOver(false);
}

void Hero::revive(float hpPercent) {
    EntityRole::revive(hpPercent);
    // Set after the base call and ahead of the early return, so a viewless hero gets these 5
    // seconds too.
    leftInvincibleTime_ = 5;
    if (_viewless) return;
    fsm.setNextState(HeroState::Alive);
    GameManager::resume(PauseFlag::hero_dead);
    if (GameManager* gm = GameManager::Inst) {
        gm->killAllVisibleMonster();
        // In this mode the towers are refilled along with the hero.
        if (GameManager::isTaFangMode) Seams::battle.refullAllTower();
    }
    KVEventDispatcher::DispatchEventImm(MSG::ROLE_REVIEVE);
}

// ---- skills and weapons ----

EntitySkill* Hero::addSkill(const std::string& skillId) {
    const SkillStruct::sSkill* data = mgrSkill::getSkill(skillId);
    if (!data) return nullptr;
    // A tower skill is not added to the hero but handed to each building; the result is the last
    // building's answer, or null when there are none or outside a battle.
    if (!data->includeTower.empty()) {
        EntitySkill* last = nullptr;
        if (GameManager* gm = GameManager::Inst; gm && inBattle()) {
            // Iterates over a copy, so the loop stays valid if adding a skill changes the building
            // list.
            const std::vector<EntityBase*> buildings = gm->buildingList;
            for (EntityBase* b : buildings)
                if (b) last = Seams::battle.EntityBuilding_addSkill(b, skillId);
        }
        return last;
    }
    EntitySkill* skill = EntityRole::addSkill(skillId);
    // A stat-screen hero stops here, so looking at its numbers does not advance goals or send
    // events.
    if (!skill || !inBattle()) return skill;
    const int group = data->group;
    // Reported after the base has added the skill, so the level includes it.
    mGoal::commit(ACTION_ID::LV_UP, getSkillLevel(group), std::to_string(group), GOAL_COMMIT_MODE::BIGGER);
    mGoal::commit(ACTION_ID::GET_SKILL, 1, skillId, GOAL_COMMIT_MODE::ADD);
    mgrMap::tryAlertTowerUnlockTip(skillId);
    KVEventDispatcher::DispatchEventImm(MSG::ADD_SKILL);
    mgrSkill::useSkill(group);
    return skill;
}

void Hero::addExpSkill(int level) {
    const db_d::exp_db* row = mgrSkill::getExpDb(level);
    if (!row || !roleDb) return;
    // The role row names the column of the level table to read, which gives each role its own
    // skill list per level.
    const auto* list = db_d::fieldPtr<std::vector<std::string>>(*row, roleDb->listId);
    if (!list) {
        plat::Log::error("Hero [{}]: exp_db has no skill list [{}]", poolKey, roleDb->listId);
        return;
    }
    // Copied, so nothing that addSkill triggers can disturb the list being walked.
    const std::vector<std::string> ids = *list;
    for (const std::string& id : ids)
        addSkill(id);
}

EntityWeapon* Hero::addWeapon(const std::string& weaponId) {
    EntityWeapon* w = EntityRole::addWeapon(weaponId);
    if (!w) return nullptr;
    if (inBattle()) {
        GameManager::allWeapon.insert(w);
    } else {
        // A stat-screen hero's weapons keep their numbers only: no view now, none arriving later.
        if (plat::SceneObject* v = w->view()) ObjExtentions::DestorySelfImm(v);
        w->gameObject.reset();
        w->animPlayer.reset();
        w->bLoaded = true;
    }
    return w;
}

EntityWeapon* Hero::getWeapon(const std::string& weaponId) const {
    for (EntityWeapon* w : weaponList)
        if (w && w->weaponId == weaponId) return w;
    return nullptr;
}

EntityWeapon* Hero::getWeapon(int group) const {
    for (EntityWeapon* w : weaponList)
        if (w && w->weaponDb && w->weaponDb->skillGroup == group) return w;
    return nullptr;
}

// ---- role switch ----

void Hero::switchRole(const std::string& roleId) {
    GameManager* gm = GameManager::Inst;
    // Limited to the battle's current hero, because createRole replaces gm->hero.
    if (!gm || gm->hero != this) {
        plat::Log::error("Hero.switchRole [{}]: this is not the battle's hero", roleId);
        return;
    }
    if (!db::get_role_db(roleId)) {
        plat::Log::error("Hero.switchRole: role_db has no row [{}]; the hero stays", roleId);
        return;
    }
    // The ids and the position are saved first, as createRole retires this hero. The order of the
    // list is kept, so skills are added again in the order they were gained.
    std::vector<std::string> ids;
    ids.reserve(skillList.size());
    for (const auto& s : skillList)
        if (s) ids.push_back(s->getId());
    // A set hook means the hero is aboard a boat. It must get off before it is retired, or the
    // boat would keep a hero no longer in play.
    if (onHurt) Seams::battle.Boat_getOff(this);

    const plat::Vec2 pos = position();
    // The director retires this hero: it stays allocated, dead-marked and viewless, until the
    // battle's tear-down.
    gm->createRole(roleId);
    // From here on gm->hero is the successor, and everything below acts on it instead of this
    // object.
    auto* next = dynamic_cast<Hero*>(gm->hero);
    if (!next) return;
    next->setPosition(pos);
    next->setBornPosition(pos);
    next->changedRole_ = true;
    GameManager::heroId = roleId;
    {
        // The kept skills run again on the new hero; their coins were granted once already.
        EntitySkill::ReplayScope replay;
        for (const std::string& id : ids)
            next->addSkill(id);
    }
    // The running hero-stat potions now act on the new hero.
    EntityWater::reapplyAll(*next);
    // Power towers already powered write the new hero's slot too.
    TowerPower::updatePowerState();
}

// ---- water, oxygen, reveal, shadow ----

void Hero::setInWater(bool value) {
    // Repeated calls change nothing, so the bubbles and the callback react to real changes alone.
    if (value == inWater) return;
    inWater = value;
    if (MoveCtrl* m = heroMover()) m->setInWater(value);
    SpriteSheetPlayer* p = animPlayer.get();
    plat::SceneObject* bubble = qipao.get();
    if (value) {
        // Derived from originFPS and not from the current rate, so entering water repeatedly does
        // not slow the animation further. At 12 frames and a rate of 0.5 it plays at 6.
        if (p) p->fps = static_cast<int>(std::nearbyint(static_cast<float>(originFPS) * waterSpeedRate));
        if (bubble) {
            bubble->setActive(true);
            if (auto* ps = bubble->getComponentInChildren<plat::ParticleSystem>(true)) ps->play();
        }
    } else {
        if (p) p->fps = originFPS;
        // The particles are stopped but the object stays active.
        if (bubble)
            if (auto* ps = bubble->getComponentInChildren<plat::ParticleSystem>(true)) ps->stop();
    }
    if (onWaterStateChange) onWaterStateChange(inWater);
}

void Hero::costO2(float value) {
    // No oxygen is used while a hurt hook is set, as it is aboard a boat.
    if (isDead || onHurt || !roleData) return;
    o2Value -= value;
    // Each call at or below 0 costs one percent of the maximum, 3 points out of 300, past shield
    // and invincibility. The value may go further below 0, and addO2 then has to make up that debt
    // first.
    if (o2Value <= 0) hurtRealDamage(roleData->maxHp * 0.01f);
}

void Hero::addO2(float value) {
    o2Value = std::min(o2Value + value, o2ValueMax);
}

void Hero::setShowInvisible(bool value) {
    bShowInvisible = value;
    // Switching off clears the marks at once, because aliveStep no longer refreshes them.
    // Switching on waits for its next refresh.
    if (!value) updateShowInvisible(false);
}

void Hero::setShadowAlpha(float alpha) {
    plat::SpriteRenderer* r = shadowRender.get();
    // Handled ahead of the equality test below, so the first call shows the shadow even if alpha
    // equals the stored value.
    if (!_shadowShown) {
        _shadowShown = true;
        if (r) r->object().setActive(true);
    }
    if (alpha == shadowAlpha) return;
    shadowAlpha = alpha;
    if (r) r->color = plat::Color::lerp(hideColor, showColor, alpha);
}

// ---- permanent upgrades ----

void Hero::initUpValue(int idx, float v) {
    if (!roleData) return;
    DataRole& rd = *roleData;
    // Whole-number stats arrive as floats; rounding keeps 1.9999 from being cut to 1.
    const auto count = [v] { return static_cast<int>(roundHalfEven(v)); };
    switch (static_cast<PropIndex>(idx)) {
    case PropIndex::最大生命值:
        // Percent upgrades arrive as fractions: 0.1 turns 100 into 110. Flat ones, such as the
        // recovery below, are simply added.
        rd.maxHp *= 1 + v;
        break;
    case PropIndex::恢复:
        rd.perSecHealValue += v;
        break;
    case PropIndex::护甲:
        rd.jianShangValue.add(v);
        break;
    case PropIndex::移动速度:
        moveSpeed.mul(1 + v);
        break;
    case PropIndex::力量:
        powerValue.add(v);
        break;
    case PropIndex::范围:
        rangeValue_ += v;
        break;
    case PropIndex::弹道速度:
        bulletSpeedValue += v;
        break;
    case PropIndex::持续时间:
        timeValue += v;
        break;
    case PropIndex::数量:
        countValue += count();
        break;
    case PropIndex::冷却:
        cdValue += v;
        break;
    case PropIndex::幸运:
        luckValue_ += v;
        break;
    case PropIndex::成长:
        expValue.add(v);
        break;
    case PropIndex::贪婪:
        coinValue += v;
        break;
    case PropIndex::磁铁:
        rd.pickRange *= 1 + v;
        break;
    case PropIndex::复活:
        reviveValue_ += count();
        break;
    case PropIndex::重新选择:
        reselectValue += count();
        break;
    case PropIndex::跳过:
        jumpValue += count();
        break;
    // Wall and tower upgrades share the index but change nothing on a hero, so they are accepted
    // without an error.
    case PropIndex::墙最大生命:
    case PropIndex::塔攻击力:
        break;
    default:
        plat::Log::error("Hero.initUpValue: unknown stat index {}", idx);
        break;
    }
}

float Hero::pickRange() const {
    return roleData ? roleData->pickRange : 0.0f;
}

// ---- the view-less hero ----

HeroData::HeroData(const std::string& heroId) {
    // Must precede init, whose starting skills and weapons ask inBattle whether to touch the
    // battle.
    _viewless = true;
    poolId = PoolId::Hero;
    poolKey = heroId;
    init();
}

HeroData::~HeroData() {
    // Covers an owner that deletes the object without disposing of it; the flag prevents a second
    // run.
    if (!isDisposed) dispose();
}

// ---- stat texts ----

namespace {

// The position is the stat index used by getFromHero, so the order must not change: index 3, the
// move speed, shows Wing.
constexpr const char* kPropIcons[] = {"HeartBlack", "HeartRuby", "ArmorIron", "Wing",  "Leaf",   "Candelabra",
                                      "Gauntlet",   "EmblemEye", "Ring",      "Book2", "Clover", "Crown",
                                      "Mask",       "Vacuum1",   "Tiramisu",  "Dice",  "Skip"};
constexpr int kPropIconCount = static_cast<int>(sizeof kPropIcons / sizeof kPropIcons[0]);
constexpr const char* kIconRoot = "ui://main/";

// (value − base) / base, 0 for a base of 0.
float relative(float value, float base) {
    return base == 0 ? 0.0f : (value - base) / base;
}

} // namespace

std::string PropReader::toString(int idx) {
    // Names are texts 25 and up, so index 3 reads text 28; descriptions start at 80 and index 3
    // reads 83.
    return mgrLanguage::get(std::to_string(25 + idx));
}

std::string PropReader::getDesc(int idx) {
    if (idx >= 0 && idx <= 18) return mgrLanguage::get(std::to_string(80 + idx));
    plat::Log::error("新属性未定义:" + std::to_string(idx));
    return {};
}

std::string PropReader::getIcon(int idx) {
    if (idx >= 0 && idx < kPropIconCount) return std::string(kIconRoot) + kPropIcons[idx];
    if (idx == 17 || idx == 18) plat::Log::error("暂无icon");
    return kIconRoot;
}

std::string PropReader::getFromHero(int idx, const Hero& hero) {
    using plat::Fmt;
    // Role data or the row may be missing; the values that depend on them then read as 0 rather
    // than failing.
    const DataRole* rd = hero.roleData.get();
    const db_d::role_db* row = hero.roleDb;
    const float rowSpeed = row ? row->speed : 0.0f;
    const float rowPick = row ? row->pickRange : 0.0f;
    switch (idx) {
    case 0:
        return Fmt::toString(rd ? rd->maxHp : 0.0f, "f0");
    case 1:
        return Fmt::toString(rd ? rd->perSecHealValue : 0.0f, "f1");
    case 2:
        return Fmt::toString(rd ? rd->jianShangValue.value() : 0.0f, "f0");
    case 3:
        // Shown as a gain over the row's base speed: 6 against a base of 5 gives 0.2, formatted as
        // a percentage.
        return Fmt::toString(relative(hero.moveSpeed.value(), rowSpeed), "p0");
    case 4:
        // These multipliers count 1 as normal, so 1.25 is shown as a gain of a quarter.
        return Fmt::toString(hero.powerValue.value() - 1, "p0");
    case 5:
        return Fmt::toString(hero.rangeValue() - 1, "p0");
    case 6:
        return Fmt::toString(hero.bulletSpeedValue - 1, "p0");
    case 7:
        return Fmt::toString(hero.timeValue - 1, "p0");
    case 8:
        return std::to_string(hero.countValue);
    case 9:
        return Fmt::toString(hero.cdValue - 1, "p0");
    case 10:
        return Fmt::toString(hero.luckValue() - 1, "p0");
    case 11:
        return Fmt::toString(hero.expValue.value() - 1, "p0");
    case 12:
        return Fmt::toString(hero.coinValue - 1, "p0");
    case 13:
        return Fmt::toString(relative(rd ? rd->pickRange : 0.0f, rowPick), "p0");
    case 14:
        return std::to_string(hero.reviveValue());
    case 15:
        return std::to_string(hero.reselectValue);
    case 16:
        return std::to_string(hero.jumpValue);
    case 17:
    case 18:
        plat::Log::error("暂无");
        return "暂无";
    default:
        plat::Log::warn("未知属性:" + std::to_string(idx));
        return {};
    }
}
