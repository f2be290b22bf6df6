// Each boss from its shipped wave, fought by a scripted hero with a shipped weapon until it dies,
// the boss bar's events in order and no error line; each fight replayed from one seed gives the
// same world frame by frame; and directions of zero length that leave every boss finite.
#include "BossTest.h"
#include "SuiteTest.h"

#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>

#include "battle/GameMap.h"
#include "platform/physics/Physics2D.h"

using namespace nwtest;

namespace {

constexpr const char* kHeroWeapon = "1001";

// The scripted hero: it places itself and fires its weapon's bullets where the script says.
class BossFightCase : public BossTest {
  protected:
    EntityWeapon* weapon = nullptr;

    bool arm() {
        disarmHero();
        weapon = hero()->addWeapon(kHeroWeapon);
        if (weapon) weapon->isShotEnable = false;
        return weapon != nullptr;
    }
    // One bullet of the hero's weapon from `from` straight along `dir`.
    EntityBullet* fire(plat::Vec2 from, plat::Vec2 dir) {
        auto* b = dynamic_cast<EntityBullet*>(gm().createBullet(
            kHeroWeapon, weapon, weapon->bulletTemplateData.get(), hero(), BulletDataResetMode::FromTemplate));
        if (!b) return nullptr;
        b->setBornPosition(from);
        b->setPosition(from);
        b->resetDirection(dir.normalized());
        return b;
    }

    // The boss fights. Each runs until its boss dies or `maxSeconds` pass; `each` after every frame.
    using Each = std::function<void()>;

    // The slime's wave: the hero shoots every slime that a hit can reach, the heart last.
    bool fightSlime(float maxSeconds, const Each& each = {}) {
        auto* waves = dynamic_cast<MonsterCreater*>(gm().monCreater.get());
        if (!waves) return false;
        const int wave = waves->curWaveIdx();
        Boss_01* heart = nullptr;
        int heartAlone = 0;
        for (int f = 0; f < static_cast<int>(maxSeconds * 60); ++f) {
            heroAt({0, 0});
            bool onlyHeart = true;
            int shots = 0;
            for (Boss_01* s : living<Boss_01>()) {
                if (s->bossType() == Boss_Acid_Type::Heart) heart = s;
                else onlyHeart = false;
                const bool ready = s->onHurtBefore(nullptr) == BulletAttackBefore::Success;
                const bool mayKill = s->bossType() != Boss_Acid_Type::Heart || heartAlone > 2;
                if (ready && mayKill && f % 6 == 0 && shots < 40) {
                    fire(s->position() + plat::Vec2{-0.35f, 0}, {1, 0});
                    ++shots;
                }
            }
            heartAlone = onlyHeart && heart ? heartAlone + 1 : 0;
            frames(1);
            if (each) each();
            if (heart && heart->isDead) return waves->curWaveIdx() == wave + 1 || until([&] {
                       return waves->curWaveIdx() == wave + 1;
                   }, 2);
        }
        return false;
    }

    // The circling boss: the hero stands back and fires into its unarmoured back.
    bool fightCircler(Boss_02*& boss, float maxSeconds, const Each& each = {}) {
        for (int f = 0; f < static_cast<int>(maxSeconds * 60); ++f) {
            std::vector<Boss_02*> b = living<Boss_02>();
            if (boss && boss->isDead) return true;
            if (!b.empty()) {
                boss = b.front();
                if (f % 10 == 0 && boss->bLoaded) {
                    const plat::Vec2 face = boss->lookFacing.normalized();
                    fire(boss->position() - face * 1.0f, face);
                }
            }
            frames(1);
            if (each) each();
        }
        return boss && boss->isDead;
    }

    // The hands boss: the hero lures the left hand onto its plate, then the right, and shoots
    // the weak spot while the doors stand open.
    bool fightHands(Boss_03*& boss, float maxSeconds, const Each& each = {}) {
        const plat::Vec2 plates[2] = {{-2.6f, 6.5f}, {2.6f, 6.5f}};
        for (int f = 0; f < static_cast<int>(maxSeconds * 60); ++f) {
            std::vector<Boss_03*> b = listed<Boss_03>();
            if (!b.empty()) boss = b.front();
            if (boss && boss->isDead) return true;
            Boss_03_Anim* rig = boss ? boss->bossAnim.get() : nullptr;
            if (rig) {
                // Stand on the plate of the side still dark, off it once the hand has come.
                const bool leftFirst = !rig->leftLightState;
                const plat::Vec2 plate = plates[leftFirst ? 0 : 1];
                Boss_03_Hand_Anim* hand = (leftFirst ? rig->left_hand : rig->right_hand).get();
                const bool leaving = hand && hand->isMoving && hand->usedTime > 0.9f;
                heroAt(leaving ? plate + plat::Vec2{0, -1.6f} : plate);
                if (rig->isDoorOpen && f % 3 == 0) fire(boss->position() + plat::Vec2{0, -1.2f}, {0, 1});
            }
            frames(1);
            if (each) each();
        }
        return boss && boss->isDead;
    }

    // The world in one line: the fixture's digest and every boss rig's state.
    std::string digest() const {
        std::ostringstream out;
        out << std::fixed << std::setprecision(4) << bf->digest();
        for (IBattleMonster* m : GameManager::Inst->monsterList.getList()) {
            EntityBase& e = m->entity();
            if (auto* s = dynamic_cast<Boss_01*>(&e)) {
                out << "|S" << s->fenLieCount << static_cast<int>(s->bossType());
                if (Boss_Acid_Anim* a = s->bossAnim.get())
                    out << ':' << a->state << a->updateMove << a->autoNext << ',' << a->moveTime;
            } else if (auto* c = dynamic_cast<Boss_02*>(&e)) {
                out << "|C" << c->dirState << c->moveState << ',' << c->leftTime << ',' << c->lookFacing.x << ','
                    << c->lookFacing.y;
            } else if (auto* h = dynamic_cast<Boss_03*>(&e)) {
                if (Boss_03_Anim* a = h->bossAnim.get()) {
                    out << "|H" << a->isDoorOpen << a->leftLightState << a->rightLightState;
                    for (auto* hand : {a->left_hand.get(), a->right_hand.get()})
                        if (hand)
                            out << ':' << hand->isMoving << ',' << hand->nextMoveTime << ',' << hand->usedTime << ','
                                << hand->transform().position().x << ',' << hand->transform().position().y;
                    if (Boss_03_Ray_Anim* r = a->rayAnim.get())
                        out << ":R" << r->state << r->isShooting << ',' << r->leftTime << ','
                            << r->transform().localEulerZ();
                }
            }
        }
        return out.str();
    }

    size_t errorLines() const { return log.texts(plat::LogLevel::Error).size(); }
};

SUITE_TEST(BossFights, TheSlimesWaveEndsWithItsHeart, BossFightCase) {
    ASSERT_TRUE(begin(kLibraryMap, false));
    ASSERT_TRUE(arm());
    ASSERT_TRUE(fightSlime(90));
    const std::vector<std::string> bar = barEvents();
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), "show:1");
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "show:1"), 1);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), "show:0"), 1);
    // Only the heart's health is shown, and it falls.
    for (const std::string& e : bar)
        if (e.rfind("hp:", 0) == 0) EXPECT_LT(std::stof(e.substr(3)), 1.0f);
    EXPECT_EQ(errorLines(), 0u) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
}

SUITE_TEST(BossFights, TheCirclingBossFallsToHitsFromBehind, BossFightCase) {
    ASSERT_TRUE(begin(kLibraryMap, false));
    ASSERT_TRUE(arm());
    gm().monCreater->resetToWave(1);
    Boss_02* boss = nullptr;
    ASSERT_TRUE(fightCircler(boss, 60));
    const std::vector<std::string> bar = barEvents();
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front(), "show:1");
    EXPECT_EQ(bar[bar.size() - 2], "show:0");
    EXPECT_EQ(bar.back(), "hp:0.00");
    EXPECT_EQ(errorLines(), 0u) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
}

SUITE_TEST(BossFights, TheHandsBossFallsOnceBothHandsRestOnTheirPlates, BossFightCase) {
    ASSERT_TRUE(begin(kHallMap, false));
    ASSERT_TRUE(arm());
    Boss_03* boss = nullptr;
    bool bothLit = false;
    ASSERT_TRUE(fightHands(boss, 90, [&] {
        if (Boss_03_Anim* a = boss ? boss->bossAnim.get() : nullptr)
            bothLit = bothLit || (a->leftLightState && a->rightLightState);
    }));
    EXPECT_TRUE(bothLit);
    const std::vector<std::string> bar = barEvents();
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front(), "show:1");
    EXPECT_EQ(bar[bar.size() - 2], "show:0");
    // A run-ending boss: the run is won a second later.
    run(1.2f);
    EXPECT_TRUE(gm().gameOverRequested);
    EXPECT_EQ(listed<Boss_03>().size(), 1u);
    EXPECT_EQ(errorLines(), 0u) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
}

// The same fight twice from one seed: the world and the rigs agree frame by frame.
class BossReplayCase : public BossFightCase {
  protected:
    std::vector<std::string> record(const std::function<void(const Each&)>& fight, const std::string& map,
                                    bool secondWave) {
        std::vector<std::string> frames;
        if (!begin(map, false, 23)) return frames;
        if (!arm()) return frames;
        if (secondWave) gm().monCreater->resetToWave(1);
        fight([&] { frames.push_back(digest()); });
        return frames;
    }
    void expectSame(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "frame " << i;
    }
};

SUITE_TEST(BossReplay, TheSlimeFightReplays, BossReplayCase) {
    auto fight = [&](const Each& each) { fightSlime(12, each); };
    const auto a = record(fight, kLibraryMap, false);
    const auto b = record(fight, kLibraryMap, false);
    expectSame(a, b);
}

SUITE_TEST(BossReplay, TheCirclingFightReplays, BossReplayCase) {
    auto fight = [&](const Each& each) {
        Boss_02* boss = nullptr;
        fightCircler(boss, 12, each);
    };
    const auto a = record(fight, kLibraryMap, true);
    const auto b = record(fight, kLibraryMap, true);
    expectSame(a, b);
}

SUITE_TEST(BossReplay, TheHandsFightReplays, BossReplayCase) {
    auto fight = [&](const Each& each) {
        Boss_03* boss = nullptr;
        fightHands(boss, 14, each);
    };
    const auto a = record(fight, kHallMap, false);
    const auto b = record(fight, kHallMap, false);
    expectSame(a, b);
}

// A unit vector of a zero vector is zero: the circling boss keeps its facing with the hero on it
// and blocks a bullet at its centre, the slime's hop to its own position has no velocity, and a
// thrust with the target on the emitter keeps its last direction.
SUITE_TEST(BossFights, DirectionsOfZeroLengthLeaveEveryBossFinite, BossFightCase) {
    ASSERT_TRUE(begin(kLibraryMap));
    ASSERT_TRUE(arm());
    auto finite = [](plat::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
    // The circling boss with the hero on it.
    Boss_02* c = spawn<Boss_02>(kCircler, {0, 0});
    ASSERT_TRUE(c);
    c->setPosition({1.25f, -0.5f});
    c->lookFacing = {0, 1};
    heroAt({1.25f, -0.5f});
    c->updateRotToHero(0.016f, false);
    c->updateRotToHero(0, true);
    EXPECT_EQ(c->lookFacing, (plat::Vec2{0, 1}));
    EntityBullet* atCentre = fire({1.25f, -0.5f}, {1, 0});
    ASSERT_TRUE(atCentre);
    atCentre->setPosition({1.25f, -0.5f});
    heroAt({-3, -0.5f});
    EXPECT_EQ(c->onHurtBefore(atCentre), BulletAttackBefore::Fail);
    c->dead();
    // The slime aimed at its own position.
    Boss_01* s = spawn<Boss_01>(kSlime, {2, 2});
    ASSERT_TRUE(s);
    s->aimHop(s->position());
    EXPECT_EQ(s->dir, (plat::Vec2{0, 0}));
    s->onHopMove(0.5f);
    EXPECT_EQ(s->rigidBody.get()->velocity(), (plat::Vec2{0, 0}));
    // The ray with its target on the emitter.
    ASSERT_TRUE(begin(kHallMap));
    Boss_03* h = spawn<Boss_03>(kHands, {0, 0});
    ASSERT_TRUE(h);
    Boss_03_Ray_Anim* ray = h->bossAnim.get()->rayAnim.get();
    ASSERT_TRUE(ray);
    const plat::Vec2 emitter = ray->transform().position().xy();
    heroAt(emitter);
    frames(1);
    heroAt(emitter);
    const plat::Vec2 before = ray->lastDir;
    h->bossAnim.get()->setTarget(hero()->view()->ref());
    EXPECT_EQ(ray->lastDir, before);
    const plat::Vec3 end = ray->endNode.get()->transform().localPosition();
    EXPECT_TRUE(finite(end.xy()));
    EXPECT_NEAR(end.xy().magnitude(), Boss_03_Ray_Anim::near_distance, 1e-4f);
    run(2);
    EXPECT_EQ(digest().find("nan"), std::string::npos);
}

} // namespace
