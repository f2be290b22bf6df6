// The bullet's hit rules in a running battle with real physics and monsters: lives and piercing,
// what the struck role answers, one hit per role, explosions, bounces, splits, sub-splits and their
// link lines, follow-ups, the area clock, contacts without a role and rows naming missing bullets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CombatHarness.h"
#include "battle/BehaviourScript.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityBulletLine.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

using namespace nwtest;

namespace {

// Rows of tests/data/battle/Game/cfg/overlays/base.json.
constexpr const char* kLives3 = "9101";
constexpr const char* kBoomer = "9102";
constexpr const char* kBoom = "9103";
constexpr const char* kBouncer = "9104";
constexpr const char* kWithFollowUp = "9105";
constexpr const char* kFollowUp = "9106";
constexpr const char* kSplitter = "9107";
constexpr const char* kSplitChild = "9108";
constexpr const char* kLine = "9109";
constexpr const char* kArea = "9110";
constexpr const char* kBroken = "9111";

using Tweak = std::function<void(DataBullet&)>;

// A role that notes, at each hit it is asked about, how many explosions exist.
class OrderProbe : public ProbeRole {
  public:
    std::function<size_t()> count;
    std::vector<size_t> seen;
    BulletAttackBefore onHurtBefore(EntityBullet* b) override {
        if (count) seen.push_back(count());
        return ProbeRole::onHurtBefore(b);
    }
};

class BulletHitRules : public CombatTest {
  protected:
    // The plain weapon on a turret at the left, firing nothing by itself.
    EntityWeapon* weapon() {
        ProbeRole* r = role({-3, 0});
        EntityWeapon* w = r->addWeapon("8201");
        if (w) w->isShotEnable = false;
        return w;
    }

    // A bullet of row `id` from the weapon's template, reset to that row and tweaked, at `at` along `dir`.
    EntityBullet* fire(EntityWeapon* w, const std::string& id, plat::Vec2 at, plat::Vec2 dir,
                       const Tweak& tweak = {}) {
        w->bulletTemplateData->resetFromDb(id);
        if (tweak) tweak(*w->bulletTemplateData);
        w->resetBulletBaseAtk(id);
        auto* b = dynamic_cast<EntityBullet*>(gm().createBullet(id, w, w->bulletTemplateData.get(), w->attacker,
                                                                BulletDataResetMode::FromTemplate));
        if (!b) return nullptr;
        b->setBornPosition(at);
        b->resetDirection(dir);
        return b;
    }

    std::vector<EntityBullet*> bulletsOf(const std::string& id) {
        std::vector<EntityBullet*> out;
        for (EntityBullet* b : bullets())
            if (b->bulletId == id) out.push_back(b);
        return out;
    }

    static bool gone(EntityBullet* b) { return b->isDead || b->objectId == -1; }

    // Monsters of 100 hit points that take 15 a hit, nothing else.
    std::vector<EntityRole*> row(std::vector<plat::Vec2> at) {
        std::vector<EntityRole*> out;
        for (plat::Vec2 p : at)
            out.push_back(monster(kImmuneTarget, p));
        return out;
    }

    void clearField(const std::vector<EntityRole*>& ms) {
        for (EntityRole* m : ms)
            if (!m->isDead) m->dead();
        gm().bulletList.RemoveAll();
        // Dead monsters keep their colliders until they go back to their pool.
        bf().framesUntil(
            [&] { return std::all_of(ms.begin(), ms.end(), [](EntityRole* m) { return m->objectId == -1; }); },
            60);
        bf().frames(1);
    }
};

} // namespace

TEST_F(BulletHitRules, LivesAndPiercingDecideWhenHitsEndABullet) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    struct Case {
        const char* name;
        Tweak tweak;
        int hits;
        bool ends;
    };
    const Case cases[] = {
        {"three lives end on the third", {}, 3, true},
        {"one piercing life never ends by hits",
         [](DataBullet& d) {
             d.lifeCount = 1;
             d.bThrough = true;
         },
         4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ms = row({{0, 2}, {0.8f, 2}, {1.6f, 2}, {2.4f, 2}});
        EntityBullet* b = fire(w, kLives3, {-1, 2}, {1, 0}, c.tweak);
        ASSERT_TRUE(b);
        bf().frames(50);
        int hit = 0;
        for (EntityRole* m : ms) {
            EXPECT_TRUE(m->curHp() == 100 || m->curHp() == 85) << m->curHp();
            if (m->curHp() < 100) ++hit;
        }
        EXPECT_EQ(hit, c.hits);
        EXPECT_EQ(gone(b), c.ends);
        if (!c.ends) {
            // Spent, it keeps flying straight on.
            EXPECT_LE(b->curLifeCount, 0);
            EXPECT_GT(b->position().x, 3.0f);
            EXPECT_NEAR(b->position().y, 2.0f, 1e-4f);
        }
        clearField(ms);
    }
}

TEST_F(BulletHitRules, TheStruckRolesAnswerDecidesDamageAndLives) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    // In a row along the flight: Ignore, Fail, then Success.
    ProbeRole* ignore = role({0, 2}, kTarget);
    ProbeRole* fail = role({0.8f, 2}, kTarget);
    ProbeRole* hit = role({1.6f, 2}, kTarget);
    ignore->answer = BulletAttackBefore::Ignore;
    fail->answer = BulletAttackBefore::Fail;
    EntityBullet* b = fire(w, kLives3, {-1, 2}, {1, 0});
    ASSERT_TRUE(b);
    bf().frames(40);
    EXPECT_FLOAT_EQ(ignore->curHp(), 30);
    EXPECT_FLOAT_EQ(fail->curHp(), 30);
    EXPECT_FLOAT_EQ(hit->curHp(), 15);
    // Ignore spends no life, Fail and Success one each; the first two are forgotten.
    EXPECT_EQ(b->curLifeCount, 1);
    EXPECT_FALSE(gone(b));
    EXPECT_EQ(b->triggered.count(ignore), 0u);
    EXPECT_EQ(b->triggered.count(fail), 0u);
    EXPECT_EQ(b->triggered.count(hit), 1u);
}

TEST_F(BulletHitRules, ARoleIsHitOncePerBulletEvenWhenItComesBack) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    const auto ms = row({{0, 2}});
    EntityBullet* b = fire(w, kLives3, {-1, 2}, {1, 0}, [](DataBullet& d) { d.lifeCount = 5; });
    ASSERT_TRUE(b);
    bf().frames(30);
    EXPECT_FLOAT_EQ(ms[0]->curHp(), 85);
    // The bullet has passed it; the role steps in front of it again, twice.
    for (int i = 0; i < 2; ++i) {
        ms[0]->setPosition(b->position() + plat::Vec2{0.5f, 0});
        bf().frames(20);
    }
    EXPECT_FLOAT_EQ(ms[0]->curHp(), 85);
    EXPECT_EQ(b->curLifeCount, 4);
}

TEST_F(BulletHitRules, TheExplosionComesBeforeTheHitOncePerNewRole) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    struct Case {
        BulletAttackBefore answer;
        bool ends;
        float y;
    };
    const Case cases[] = {{BulletAttackBefore::Success, true, -2}, {BulletAttackBefore::Ignore, false, -3.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        auto* p = new OrderProbe();
        p->poolId = "probe";
        p->poolKey = kTarget;
        p->setBornPosition({0, c.y});
        p->init();
        roles.push_back(p);
        gm().buildingList.push_back(p);
        ASSERT_TRUE(bf().framesUntil([p] { return p->bLoaded; }, 120));
        p->answer = c.answer;
        p->count = [this] { return bulletsOf(kBoom).size(); };
        EntityBullet* b = fire(w, kBoomer, {-1, c.y}, {1, 0});
        ASSERT_TRUE(b);
        ASSERT_TRUE(bf().framesUntil([p] { return !p->seen.empty(); }, 40));
        // The bullet's own hit is the first the role hears of; the explosion already exists.
        EXPECT_EQ(p->seen.front(), 1u);
        const auto booms = bulletsOf(kBoom);
        ASSERT_EQ(booms.size(), 1u);
        EXPECT_LT(plat::Vec2::distance(booms[0]->position(), p->position()), 0.6f);
        EXPECT_FALSE(booms[0]->bulletData.bFenLie);
        EXPECT_FALSE(booms[0]->bulletData.bTanShe);
        EXPECT_FLOAT_EQ(booms[0]->rotateTime, 0.0f);
        bf().frames(1);
        EXPECT_EQ(gone(b), c.ends);
        // No second explosion for the same role, whatever it answered.
        bf().frames(8);
        EXPECT_EQ(bulletsOf(kBoom).size(), 1u);
        p->count = nullptr;
        gm().bulletList.RemoveAll();
        bf().frames(2);
        p->dead();
        bf().frames(2);
    }
}

TEST_F(BulletHitRules, ABounceFindsTheNextEnemyAndEndsAtTheLast) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    const Tweak bounce = [](DataBullet& d) { d.bTanShe = true; };
    struct Case {
        std::vector<plat::Vec2> at;
        int hits;
        int livesLeft;
    };
    // Three lives: two enemies end it after the second hit with a life left; four end it by lives.
    const Case cases[] = {
        {{{0, 2}, {0, 3.5f}}, 2, 1},
        {{{0, 2}, {0, 3.5f}, {1.5f, 3.5f}, {3, 3.5f}}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.size());
        const auto ms = row(c.at);
        EntityBullet* b = fire(w, kBouncer, {-1, 2}, {1, 0}, bounce);
        ASSERT_TRUE(b);
        ASSERT_TRUE(bf().framesUntil([b] { return b->isDead; }, 200));
        int hit = 0;
        for (EntityRole* m : ms)
            if (m->curHp() < 100) ++hit;
        EXPECT_EQ(hit, c.hits);
        EXPECT_EQ(b->curLifeCount, c.livesLeft);
        clearField(ms);
    }
}

TEST_F(BulletHitRules, ASplitAimsAtAnotherMonsterAndNeverBouncesPiercesOrPushes) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    const Tweak split = [](DataBullet& d) {
        d.bFenLie = true;
        d.lifeCount = 1;
        d.repelForce = 3;
    };
    // The struck monster, one near it and one farther.
    const auto ms = row({{0, 2}, {1, 3.5f}, {3, 3.5f}});
    EntityBullet* b = fire(w, kLives3, {-1, 2}, {1, 0}, split);
    ASSERT_TRUE(b);
    ASSERT_TRUE(bf().framesUntil([&] { return ms[0]->curHp() < 100; }, 40));
    const auto kids = bulletsOf(kLives3);
    ASSERT_EQ(kids.size(), 1u);
    EntityBullet* kid = kids[0];
    EXPECT_NE(kid, b);
    EXPECT_EQ(kid->triggered.count(ms[0]), 1u);
    ASSERT_TRUE(kid->targetPos.enable);
    EXPECT_TRUE(plat::approxEqual(kid->targetPos.value, {1, 3.5f}, 1e-4f));
    EXPECT_FALSE(kid->bulletData.bFenLie);
    EXPECT_FALSE(kid->bulletData.bTanShe);
    EXPECT_FALSE(kid->bulletData.bThrough);
    EXPECT_FLOAT_EQ(kid->bulletData.repelForce, 0);
    EXPECT_EQ(kid->curLifeCount, 1);
    // Set to 0, and counting since its first update.
    EXPECT_LE(kid->rotateTime, 0);
    EXPECT_FLOAT_EQ(kid->bornScale(), b->bornScale() * 0.8f);
    ASSERT_TRUE(bf().framesUntil([&] { return ms[1]->curHp() < 100; }, 60));
    bf().frames(30);
    // Each monster once; the child does not split again.
    EXPECT_FLOAT_EQ(ms[0]->curHp(), 85);
    EXPECT_FLOAT_EQ(ms[1]->curHp(), 85);
    EXPECT_FLOAT_EQ(ms[2]->curHp(), 100);
    EXPECT_TRUE(bulletsOf(kLives3).empty());
    clearField(ms);

    // Nobody else in reach: no child.
    const auto alone = row({{0, 2}});
    fire(w, kLives3, {-1, 2}, {1, 0}, split);
    ASSERT_TRUE(bf().framesUntil([&] { return alone[0]->curHp() < 100; }, 40));
    EXPECT_TRUE(bulletsOf(kLives3).empty());
}

TEST_F(BulletHitRules, SubSplitsLeaveAtZeroMinusThirtyMinusSixty) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    // The children take the template's data: 3 units a second, 20 s of which they keep 0.08.
    EntityBullet* parent = fire(w, kSplitter, {0, -2}, {1, 0}, [](DataBullet& d) {
        d.moveSpeed = 3;
        d.lifeTime = 20;
        d.bZiFenLie = true;
        d.ziFenLieDeltaTime = 0.1f;
        d.bFenLieLinkParent = true; // not linkable: no links
    });
    ASSERT_TRUE(parent);
    // The first comes at once, drawn at 9999 until its own order applies.
    parent->updateZiFenLie(0);
    auto kids = bulletsOf(kSplitChild);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0]->animPlayer->render->sortingOrder, 9999);
    bf().frames(1);
    EXPECT_EQ(kids[0]->animPlayer->render->sortingOrder, 7);
    ASSERT_TRUE(bf().framesUntil([&] { return bulletsOf(kSplitChild).size() >= 3; }, 20));
    kids = bulletsOf(kSplitChild);
    const float expected[] = {90, 60, 30};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EntityBullet* k = kids[i];
        EXPECT_NEAR(angleOf(k->direction), expected[i], 1e-3f);
        EXPECT_TRUE(k->bulletData.bThrough);
        EXPECT_FALSE(k->bulletData.bZiFenLie || k->bulletData.bFenLie || k->bulletData.bTanShe ||
                     k->bulletData.bFenLieLinkParent);
        EXPECT_EQ(k->curLifeCount, 1);
        EXPECT_FLOAT_EQ(k->bulletData.repelForce, 0);
        EXPECT_FALSE(k->bLinkParent);
    }
    // Its lifetime is the template's times 0.08.
    EntityBullet* last = kids.back();
    EXPECT_NEAR(last->curLeftLifeTime, 1.6f, 1.0f / 60.0f + 1e-4f);
    EXPECT_EQ(parent->curZiFenLieDeg, -30 * static_cast<int>(kids.size()));
}

TEST_F(BulletHitRules, LinkLinesJoinASubSplitToItsLivingParent) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    // Raised before firing: a line that did not record it would end on its first update.
    w->currentUpFlag = 5;
    EntityBullet* parent = fire(w, kSplitter, {-1, -2}, {1, 0}, [](DataBullet& d) {
        d.lifeTime = 20;
        d.bZiFenLie = true;
        d.ziFenLieDeltaTime = 10;
        d.bFenLieLinkParent = true;
        d.linkDamageTypeMask = 1 << d.damageType;
        d.fenLieLinkDeltaTime = 0.25f;
    });
    ASSERT_TRUE(parent);
    bf().frames(1);
    auto kids = bulletsOf(kSplitChild);
    ASSERT_EQ(kids.size(), 1u);
    EntityBullet* kid = kids[0];
    EXPECT_TRUE(kid->bLinkParent);
    EXPECT_EQ(kid->linkBulletId, kLine);
    EXPECT_FLOAT_EQ(kid->linkDeltaTime, 0.25f);
    EXPECT_TRUE(bulletsOf(kLine).empty());
    ASSERT_TRUE(bf().framesUntil([this] { return !bulletsOf(kLine).empty(); }, 20));
    auto* line = dynamic_cast<EntityBulletLine*>(bulletsOf(kLine)[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->from.inst(), kid);
    EXPECT_EQ(line->to.inst(), parent);
    EXPECT_EQ(line->shooterUpFlag, 5);
    EXPECT_TRUE(line->bCycleAtk);
    // The chain: one more line every 0.25 s while both live.
    bf().frames(16);
    EXPECT_EQ(bulletsOf(kLine).size(), 2u);
    // An area line lives its lifetime (1 s) and ends by it.
    ASSERT_TRUE(bf().framesUntil([line] { return line->isDead; }, 90));
    EXPECT_NEAR(line->getTotalTime(), 1.0f, 0.05f);

    // The parent ends: the lines end with it and no new one comes.
    parent->dead();
    bf().frames(20);
    EXPECT_TRUE(bulletsOf(kLine).empty());
    EXPECT_FALSE(kid->bLinkParent);
}

TEST_F(BulletHitRules, AFollowUpComesOnceAfterItsDelay) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    EntityBullet* b = fire(w, kWithFollowUp, {1, -1}, {1, 0});
    ASSERT_TRUE(b);
    bf().frames(11);
    EXPECT_TRUE(bulletsOf(kFollowUp).empty());
    bf().frames(2);
    const auto next = bulletsOf(kFollowUp);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(plat::approxEqual(next[0]->position(), b->position(), 1e-4f));
    bf().frames(40);
    EXPECT_EQ(bulletsOf(kFollowUp).size(), 1u);
}

TEST_F(BulletHitRules, TheAreaClockHurtsWhoIsInsideUntilItsWeaponChanges) {
    begin();
    ProbeRole* r = role({-3, 0});
    enum class How { Leaves, ColliderOff, Upgraded, WeaponRemoved };
    for (How how : {How::Leaves, How::ColliderOff, How::Upgraded, How::WeaponRemoved}) {
        SCOPED_TRACE(static_cast<int>(how));
        EntityWeapon* w = r->addWeapon("8201");
        ASSERT_TRUE(w);
        w->isShotEnable = false;
        const auto ms = row({{0, 1.8f}, {0, 2.2f}});
        EntityBullet* area = fire(w, kArea, {0, 2}, {1, 0});
        ASSERT_TRUE(area && area->bCycleAtk);
        // Both on the update after the contact, then every 0.5 s.
        ASSERT_TRUE(bf().framesUntil([&] { return ms[0]->curHp() < 100; }, 5));
        EXPECT_FLOAT_EQ(ms[1]->curHp(), 85);
        bf().frames(31);
        EXPECT_FLOAT_EQ(ms[0]->curHp(), 70);
        EXPECT_FLOAT_EQ(ms[1]->curHp(), 70);
        switch (how) {
        case How::Leaves:
            ms[1]->setPosition({3, 2});
            break;
        case How::ColliderOff:
            for (plat::Collider2D* c : ms[1]->view()->getComponentsInChildren<plat::Collider2D>(true))
                c->setEnabled(false);
            break;
        case How::Upgraded:
            w->onWeaponUp();
            break;
        case How::WeaponRemoved:
            r->removeWeapon("8201");
            break;
        }
        bf().frames(31);
        const bool ends = how == How::Upgraded || how == How::WeaponRemoved;
        EXPECT_EQ(gone(area), ends);
        if (!ends) {
            // Forgotten by the exit, the other one still hurt.
            EXPECT_EQ(area->triggered.count(ms[1]), 0u);
            EXPECT_FLOAT_EQ(ms[0]->curHp(), 55);
            EXPECT_FLOAT_EQ(ms[1]->curHp(), 70);
        } else {
            EXPECT_FLOAT_EQ(ms[0]->curHp(), 70);
        }
        r->removeWeapon("8201");
        // The pool hands the monster out again as it is.
        for (plat::Collider2D* c : ms[1]->view()->getComponentsInChildren<plat::Collider2D>(true))
            c->setEnabled(true);
        clearField(ms);
    }
}

TEST_F(BulletHitRules, TheAreaClockHitsItsRolesInTheOrderTheyCame) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    const auto ms = row({{3, 3}, {3.6f, 3}, {4.2f, 3}, {4.8f, 3}});
    // They come against the order of their addresses: a walk by address would hit another first.
    std::vector<EntityRole*> came = ms;
    std::sort(came.begin(), came.end(), std::greater<>());
    // One life and no piercing: the first hit ends the area.
    EntityBullet* area = fire(w, kArea, {-2, -3}, {1, 0}, [](DataBullet& d) { d.lifeCount = 1; });
    ASSERT_TRUE(area && area->bCycleAtk);
    for (EntityRole* r : came)
        area->triggered.insert(r);
    EXPECT_EQ(area->triggered.values(), came);
    area->updateCycleAtk(1);
    EXPECT_TRUE(area->isDead);
    for (EntityRole* m : ms)
        EXPECT_FLOAT_EQ(m->curHp(), m == came.front() ? 85 : 100);
    clearField(ms);
}

TEST_F(BulletHitRules, AContactWithoutARoleIsLoggedAndIgnored) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    EntityBase crate;
    plat::SceneObject* o = world().createObject("crate");
    o->setLayer(plat::Layers::Body);
    o->transform().setPosition({0, -1, 0});
    o->addComponent<plat::Body2D>()->setGravityScale(0);
    o->addComponent<plat::CircleCollider>()->setRadius(0.3f);
    o->addComponent<BehaviourScript>()->setEntity(&crate);
    EntityBullet* b = fire(w, kLives3, {-1, -1}, {1, 0});
    ASSERT_TRUE(b);
    log.clear();
    bf().frames(30);
    EXPECT_EQ(mentions("Role Is None"), 1u);
    EXPECT_EQ(b->curLifeCount, 3);
    EXPECT_TRUE(b->triggered.empty());
    EXPECT_GT(b->position().x, 0.5f);
    world().destroy(o);
}

TEST_F(BulletHitRules, RowsNamingMissingBulletsAreLoggedAndMakeNothing) {
    begin();
    EntityWeapon* w = weapon();
    ASSERT_TRUE(w);
    const auto ms = row({{0, 2}});
    log.clear();
    const size_t before = gm().bulletList.getList().size();
    // Explosion (on contact), follow-up (after 0.1 s) and sub-split (at once) name no rows.
    EntityBullet* b = fire(w, kBroken, {0, 2}, {1, 0}, [](DataBullet& d) { d.bZiFenLie = true; });
    ASSERT_TRUE(b);
    bf().frames(10);
    EXPECT_GE(mentions("boomBulletId [9198]"), 1u);
    EXPECT_EQ(mentions("nextBulletId [9197]"), 1u);
    EXPECT_GE(mentions("fenLieBulletId [9196]"), 1u);
    // A link to a living parent with a missing line row stops for good.
    EntityBullet* other = fire(w, kArea, {2, -2}, {1, 0});
    b->bLinkParent = true;
    b->linkBulletId = "9195";
    b->leftLinkTime = 0;
    b->linkParent.setInst(other);
    bf().frames(2);
    EXPECT_EQ(mentions("linkBulletId [9195]"), 1u);
    EXPECT_FALSE(b->bLinkParent);
    // Only the two bullets fired exist.
    EXPECT_EQ(gm().bulletList.getList().size(), before + 2);
    EXPECT_FLOAT_EQ(ms[0]->curHp(), 85);
}
