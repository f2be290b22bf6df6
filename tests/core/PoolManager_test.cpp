/*
 * Checks how PoolManager hands out, takes back and disposes pooled objects, how ReuseInst handles
 * forget them, and how the plainer Pool stacks values by type or key. Bullet is the pooled object:
 * its hooks append text to the vector behind gCalls, which the fixture points at its own list, so
 * tests can compare the exact sequence of hooks. The fixture resets the PoolManager singleton
 * before and after each test, which keeps registrations and idle objects from carrying over. The
 * Pool tests use no fixture and reset their own singleton at both ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogLines.h"
#include "core/Pool.h"
#include "core/PoolManager.h"
#include "core/ReuseInst.h"

namespace {

// Null outside a PoolManagerTest, which is why note() checks it before writing.
std::vector<std::string>* gCalls = nullptr;
// Never reset between tests, so two uses of the same Bullet always differ in objectId.
int gNextObjectId = 0;

// A pooled entity as battle entities are: a new objectId on every use, -1 while pooled.
struct Bullet : ReuseImp {
    int objectId = 0;
    int tag = 0;
    // The tag is read when the hook runs: a tag of 7 set after the first get shows up in "unuse:7"
    // but not in the earlier "init:0".
    void note(const std::string& s) {
        if (gCalls) gCalls->push_back(s + ":" + std::to_string(tag));
    }
    void init() override {
        objectId = gNextObjectId++;
        note("init");
    }
    void reuse() override {
        objectId = gNextObjectId++;
        note("reuse");
    }
    void unuse() override {
        objectId = -1;
        note("unuse");
    }
    void dispose() override {
        // Noted first, because the text reads tag and the base class then disposes the object.
        note("dispose");
        ReuseImp::dispose();
    }
};

class PoolManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PoolManager::resetInst();
        gCalls = &calls;
    }
    void TearDown() override {
        // Reset comes before gCalls is cleared, so a hook that runs during it still writes to a
        // live vector.
        PoolManager::resetInst();
        gCalls = nullptr;
    }
    std::vector<std::string> calls;
    LogLines log;
};

} // namespace

TEST_F(PoolManagerTest, FirstGetRegistersAndCreatesThenAPutObjectIsReused) {
    auto& pm = PoolManager::Inst();
    Bullet* b = pm.get<Bullet>(PoolId::Bullet, "b1");
    ASSERT_NE(b, nullptr);
    // An id that was never registered is accepted: the first get registers it and warns. The
    // second get below adds no further warning.
    EXPECT_TRUE(log.contains("PoolManager.get class is not register. poolId:bullet"));
    EXPECT_EQ(b->poolId, "bullet");
    EXPECT_EQ(b->poolKey, "b1");
    b->tag = 7;
    EXPECT_TRUE(pm.put(b));
    EXPECT_TRUE(b->flagInPool);
    Bullet* again = pm.get<Bullet>(PoolId::Bullet, "b1");
    EXPECT_EQ(again, b);
    EXPECT_FALSE(again->flagInPool);
    EXPECT_EQ(calls, (std::vector<std::string>{"init:0", "unuse:7", "reuse:7"}));
    EXPECT_EQ(log.count("class is not register"), 1);
    pm.put(again);
}

// Idle objects are reused first in, first out. A last-in, first-out stack would hand back object 1
// first here, not object 2.
TEST_F(PoolManagerTest, IdleObjectsComeBackInTheOrderTheyWereReturned) {
    auto& pm = PoolManager::Inst();
    std::vector<Bullet*> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(pm.get<Bullet>(PoolId::Bullet, "k"));
    for (int i : {2, 0, 3, 1})
        pm.put(out[static_cast<size_t>(i)]);
    for (int i : {2, 0, 3, 1})
        EXPECT_EQ(pm.get<Bullet>(PoolId::Bullet, "k"), out[static_cast<size_t>(i)]);
    for (auto* b : out)
        pm.put(b);
}

// A stack holds up to its configured count or the most objects it had out at once, whichever is
// more; an object returned past that is disposed.
TEST_F(PoolManagerTest, AFullStackDisposesTheReturnedObject) {
    auto& pm = PoolManager::Inst();
    pm.registerPool("small", 2, true);
    Bullet* a = pm.get<Bullet>("small", "k");
    Bullet* b = pm.get<Bullet>("small", "k");
    // Made outside the pool: the key's stack never had it out.
    auto* stray = new Bullet();
    // put() finds the stack through these two fields and refuses an object that lacks either, so
    // the stray needs both to reach the full stack.
    stray->poolId = "small";
    stray->poolKey = "k";
    stray->tag = 7;
    EXPECT_TRUE(pm.put(a));
    EXPECT_TRUE(pm.put(b));
    EXPECT_FALSE(log.contains("is full!"));
    // The result is true although the object was disposed and not kept: false is for refused puts
    // only.
    EXPECT_TRUE(pm.put(stray));
    EXPECT_TRUE(log.contains("PoolManager.put pool:[small] key:[k] is full!"));
    EXPECT_EQ(calls.back(), "dispose:7");
    const auto* stack = pm.findStack("small", "k");
    ASSERT_NE(stack, nullptr);
    // length() counts idle objects, here a and b.
    EXPECT_EQ(stack->length(), 2);
}

// Under a steady state of many objects ending and taken again, nothing is made again: a key that
// had more than its configured count out at once keeps them all idle.
TEST_F(PoolManagerTest, AStackKeepsAsManyIdleObjectsAsItHadOut) {
    auto& pm = PoolManager::Inst();
    pm.registerPool("small", 2, true);
    // The first round makes five objects and the later rounds reuse them. The limit is the larger
    // of 2 configured and 5 out at once, so all five stay idle.
    for (int round = 0; round < 3; ++round) {
        std::vector<Bullet*> out;
        for (int i = 0; i < 5; ++i)
            out.push_back(pm.get<Bullet>("small", "k"));
        for (auto* b : out)
            EXPECT_TRUE(pm.put(b));
        EXPECT_EQ(pm.findStack("small", "k")->length(), 5);
    }
    EXPECT_FALSE(log.contains("is full!"));
    // rfind with position 0 matches only at the start of the text, so this counts init calls: 5
    // over three rounds, where making them anew each time would give 15.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("init", 0) == 0; }), 5);
    EXPECT_EQ(pm.findStack("small", "k")->peakReferenceCount(), 5);
    // The unregistered default keeps 1000 idle even when fewer were out.
    Bullet* m = pm.get<Bullet>(PoolId::Monster, "m");
    EXPECT_TRUE(pm.put(m));
    EXPECT_EQ(pm.findStack(PoolId::Monster, "m")->length(), 1);
}

// The limit follows the peak: with 1001 out at once it is the larger of 1000 and 1001, so the last
// return still fits and nothing is disposed.
TEST_F(PoolManagerTest, ThousandAndFirstIdleObjectIsKeptWhenAllWereOutAtOnce) {
    auto& pm = PoolManager::Inst();
    std::vector<Bullet*> out;
    for (int i = 0; i < 1001; ++i)
        out.push_back(pm.get<Bullet>(PoolId::Monster, "m"));
    for (auto* b : out)
        pm.put(b);
    EXPECT_EQ(log.count("is full!"), 0);
    EXPECT_EQ(pm.findStack(PoolId::Monster, "m")->length(), 1001);
}

TEST_F(PoolManagerTest, WithoutOverloadGetStopsAtMaxCount) {
    auto& pm = PoolManager::Inst();
    pm.registerPool("fixed", 2, false);
    Bullet* a = pm.get<Bullet>("fixed");
    Bullet* b = pm.get<Bullet>("fixed");
    // With overload off, the configured 2 limits the objects that are out, and the caller must
    // expect null. Returning one makes room again.
    EXPECT_EQ(pm.get<Bullet>("fixed"), nullptr);
    pm.put(a);
    EXPECT_EQ(pm.get<Bullet>("fixed"), a);
    pm.put(a);
    pm.put(b);
}

// The checks run in a fixed order: null, poolId, poolKey, then the pool's configuration. Each step
// fills in the field the previous refusal named, to reach the next check. The loose object lives
// on the stack of this test, so a put that kept or disposed it would be an error.
TEST_F(PoolManagerTest, RefusedPutsLeaveTheObjectUntouched) {
    auto& pm = PoolManager::Inst();
    EXPECT_FALSE(pm.put(nullptr));
    EXPECT_TRUE(log.contains("PoolManager.put node is nil!"));

    Bullet loose;
    EXPECT_FALSE(pm.put(&loose));
    EXPECT_TRUE(log.contains("PoolManager.put poolId not found!"));
    loose.poolId = "bullet";
    EXPECT_FALSE(pm.put(&loose));
    EXPECT_TRUE(log.contains("PoolManager.put poolKey not found!"));
    loose.poolId = "nowhere";
    loose.poolKey = "k";
    // Unlike get, put does not register an unknown id.
    EXPECT_FALSE(pm.put(&loose));
    EXPECT_TRUE(log.contains("PoolManager.put config not found! poolId:[nowhere] key:[k]"));

    Bullet* b = pm.get<Bullet>(PoolId::Bullet);
    // A get without a key uses this default key.
    EXPECT_EQ(b->poolKey, "__default_pool_key__");
    EXPECT_TRUE(pm.put(b));
    // Clears the init and unuse notes of the accepted put, so that anything left afterwards comes
    // from the second one.
    calls.clear();
    EXPECT_FALSE(pm.put(b));
    EXPECT_TRUE(log.contains("PoolManager.put obj is already in pool![bullet] key:[__default_pool_key__]"));
    EXPECT_TRUE(calls.empty()); // no unuse, no dispose
}

TEST_F(PoolManagerTest, RegisterTwiceKeepsTheFirstConfiguration) {
    auto& pm = PoolManager::Inst();
    pm.registerPool("p", 1, false);
    pm.registerPool("p", 50, true);
    EXPECT_TRUE(log.contains("poolId已存在:p"));
    Bullet* a = pm.get<Bullet>("p");
    // Null shows that the first limit of 1 without overload still holds; the second configuration,
    // 50 with overload, would have made another object.
    EXPECT_EQ(pm.get<Bullet>("p"), nullptr);
    pm.put(a);
}

TEST_F(PoolManagerTest, CleanDisposesIdleObjectsOnly) {
    auto& pm = PoolManager::Inst();
    Bullet* a = pm.get<Bullet>(PoolId::Bullet, "x");
    Bullet* b = pm.get<Bullet>(PoolId::Bullet, "y");
    // b is still out, so this is a second object under the same key.
    Bullet* inUse = pm.get<Bullet>(PoolId::Bullet, "y");
    a->tag = 1;
    b->tag = 2;
    inUse->tag = 3;
    pm.put(a);
    pm.put(b);
    calls.clear();
    // With an id and a key, only that key's idle objects go; the bare clean() below reaches the
    // remaining keys. Objects in use are skipped by both.
    pm.clean(PoolId::Bullet, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"dispose:1"}));
    pm.clean();
    EXPECT_EQ(calls, (std::vector<std::string>{"dispose:1", "dispose:2"}));
    EXPECT_FALSE(inUse->isDisposed);
    pm.put(inUse);
}

TEST_F(PoolManagerTest, DebugInfoListsEveryIdAndKey) {
    auto& pm = PoolManager::Inst();
    Bullet* a = pm.get<Bullet>(PoolId::Bullet, "b1");
    Bullet* b = pm.get<Bullet>(PoolId::Bullet, "b1");
    pm.put(a);
    // Removes the registration warning from the first get, so the comparison sees only the report.
    log.clear();
    pm.debugInfo();
    // One of the two objects was returned, hence one cached and one used. The class info section
    // has a heading and no rows.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"\n------ debug PoolManager ------",
                                                     "pool:bullet    key:b1    cached:1    used:1",
                                                     "\n------ debug pool class info ------"}));
    pm.put(b);
}

TEST_F(PoolManagerTest, ReuseInstForgetsARecycledEntity) {
    auto& pm = PoolManager::Inst();
    Bullet* b = pm.get<Bullet>(PoolId::Bullet, "k");
    ReuseInst<Bullet> handle;
    handle.setInst(b);
    EXPECT_EQ(handle.inst(), b);
    pm.put(b);
    EXPECT_EQ(handle.inst(), nullptr); // pooled: objectId -1
    handle.setInst(pm.get<Bullet>(PoolId::Bullet, "k"));
    ASSERT_EQ(handle.inst(), b);
    // This handle belongs to the current use of the object. The put sets objectId to -1 and the
    // next get gives a new number, so the handle stays empty even though the address is the same.
    ReuseInst<Bullet> old(b);
    pm.put(b);
    Bullet* reused = pm.get<Bullet>(PoolId::Bullet, "k");
    EXPECT_EQ(reused, b);           // same object, another use
    EXPECT_EQ(old.inst(), nullptr); // stays forgotten
    handle.setInst(nullptr);
    EXPECT_EQ(handle.inst(), nullptr);
    pm.put(reused);
}

// The entity never goes through put, so no unuse marks it with -1; the handle must still notice
// that it was deleted.
TEST_F(PoolManagerTest, ReuseInstOfADeletedEntityIsNull) {
    auto* b = new Bullet();
    ReuseInst<Bullet> handle(b);
    EXPECT_EQ(handle.inst(), b);
    delete b;
    EXPECT_EQ(handle.inst(), nullptr);
}

TEST(Pool, StacksByTypeAndKeyWithoutHooks) {
    Pool::resetInst();
    auto& pool = Pool::Inst();
    // The flag says whether to create an object when the stack is empty; with false the result is
    // null.
    EXPECT_EQ(pool.get<std::string>(false), nullptr);
    auto fresh = pool.get<std::string>(true);
    ASSERT_NE(fresh, nullptr);
    *fresh = "a";
    std::string* raw = fresh.get();
    pool.put(std::move(fresh));
    auto back = pool.get<std::string>(false);
    // The same address proves that the stored object itself came back, not a copy.
    EXPECT_EQ(back.get(), raw);

    pool.putByKey("mover", std::make_unique<int>(1));
    pool.putByKey("mover", std::make_unique<int>(2));
    EXPECT_EQ(pool.countByKey("mover"), 2);
    // Pool is last in, first out, unlike PoolManager. Taking 2 leaves 1; putting 3 on top makes
    // the clear below visit 3, then 1.
    EXPECT_EQ(*pool.getByKey<int>("mover", false), 2);
    pool.putByKey("mover", std::make_unique<int>(3));
    std::vector<int> cleared;
    pool.clearByKey<int>("mover", [&](int& v) { cleared.push_back(v); });
    EXPECT_EQ(cleared, (std::vector<int>{3, 1}));
    EXPECT_EQ(pool.getByKey<int>("mover", false), nullptr);
    Pool::resetInst();
}

// Keys taken in turn, from one reused text buffer: every key keeps its own stack.
TEST(Pool, KeysInTurnKeepTheirOwnStacks) {
    Pool::resetInst();
    auto& pool = Pool::Inst();
    std::string key;
    // The keys have at most three characters, so each assign rewrites the same buffer. A pool that
    // remembered a key by the address of its text would mix the stacks.
    key.reserve(16);
    const auto put = [&](const char* k, int v) {
        key.assign(k);
        pool.putByKey(key, std::make_unique<int>(v));
    };
    // Returns -1 for an empty or unknown stack, which cannot be confused with the stored values 1
    // to 4.
    const auto take = [&](const char* k) {
        key.assign(k);
        auto p = pool.getByKey<int>(key, false);
        return p ? *p : -1;
    };
    put("ab", 1);
    put("cd", 2);
    put("ab", 3);
    put("abc", 4);
    EXPECT_EQ(pool.countByKey("ab"), 2);
    EXPECT_EQ(take("cd"), 2);
    EXPECT_EQ(take("cd"), -1);
    EXPECT_EQ(take("ab"), 3);
    // "a" was never put; it checks that a key which is only a prefix of "ab" does not match.
    EXPECT_EQ(take("a"), -1);
    EXPECT_EQ(take("abc"), 4);
    EXPECT_EQ(take("ab"), 1);
    EXPECT_EQ(take("ab"), -1);
    Pool::resetInst();
}
