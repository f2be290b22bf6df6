// The bosses' hidden effect views (burning, electric, cold) wait until first shown, as plain
// monsters' do; built later, each takes the place, creation order and drawing order among the
// boss's parts it would have had built with the boss.
#include "BossTest.h"
#include "SuiteTest.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "battle/EntityCycle.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/render/SpriteRenderer.h"

using namespace nwtest;

namespace {

constexpr const char* kEffects[] = {"Fire", "Ele", "Cold"};

class BossLazyViewsCase : public BossTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(begin(kLibraryMap));
        heroAt({0, 0});
    }

    static void names(const plat::SceneObject& o, std::vector<std::string>& out) {
        out.push_back(o.name());
        for (size_t i = 0; i < o.childCount(); ++i)
            names(*o.child(i), out);
    }
    static std::vector<std::string> tree(const plat::SceneObject& v) {
        std::vector<std::string> out;
        names(v, out);
        return out;
    }
    // Each renderer's order by the path of its object.
    static void orders(const plat::SceneObject& o, const std::string& path, std::map<std::string, int>& out) {
        if (auto* r = o.getComponent<plat::SpriteRenderer>()) out[path] = r->sortingOrder;
        for (size_t i = 0; i < o.childCount(); ++i)
            orders(*o.child(i), path + "/" + o.child(i)->name(), out);
    }
    // Each object's and component's place in the order of creation, down the tree.
    static void sequences(const plat::SceneObject& o, std::vector<uint64_t>& out) {
        out.push_back(o.sequence());
        for (size_t k = 0; k < o.componentCount(); ++k)
            out.push_back(o.componentAt(k)->sequence());
        for (size_t i = 0; i < o.childCount(); ++i)
            sequences(*o.child(i), out);
    }
    static std::vector<size_t> creationRanks(const plat::SceneObject& v) {
        std::vector<uint64_t> seq;
        sequences(v, seq);
        std::vector<uint64_t> sorted = seq;
        std::sort(sorted.begin(), sorted.end());
        std::vector<size_t> out;
        for (uint64_t s : seq)
            out.push_back(static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), s) - sorted.begin()));
        return out;
    }
    static EntityBuff* buff(EntityRole& r, const std::string& name) {
        if (name == "Fire") return r.fireBuff.get();
        if (name == "Ele") return r.eleBuff.get();
        return r.coldBuff.get();
    }
    // Every renderer's order against the twin's differs by one amount: the parts stand layered
    // alike, whatever the two bosses' places.
    static void expectLayeredAlike(const plat::SceneObject& v, const plat::SceneObject& twin, const char* when) {
        std::map<std::string, int> a, b;
        orders(v, "", a);
        orders(twin, "", b);
        ASSERT_FALSE(a.empty());
        const int shift = a.begin()->second - b[a.begin()->first];
        for (const auto& [path, order] : a) {
            ASSERT_TRUE(b.count(path)) << when << ": " << path;
            EXPECT_EQ(order - b[path], shift) << when << ": " << path;
        }
    }
};

// A twin has its effects built at once, before its first frame, as if built with it; the other
// builds each when it first shows, in another order, while it moves.
TEST_P(BossLazyViewsCase, AnEffectBuiltLaterTakesThePlaceAndOrderItWouldHaveHad) {
    const std::string id = GetParam();
    Monster* twin = spawn<Monster>(id, {-3, 2});
    ASSERT_TRUE(twin && twin->bLoaded);
    for (const char* e : kEffects)
        ASSERT_TRUE(twin->buildLazyViewChild(e)) << e;
    Monster* boss = spawn<Monster>(id, {3, -2});
    ASSERT_TRUE(boss && boss->bLoaded);
    plat::SceneObject& v = *boss->view();
    for (const char* e : kEffects) {
        EXPECT_EQ(v.findDescendant(e), nullptr) << e;
        EXPECT_EQ(buff(*boss, e)->view.get(), nullptr) << e;
    }

    run(1.5f);
    for (const char* e : {"Cold", "Fire", "Ele"}) {
        EntityBuff* b = buff(*boss, e);
        b->start();
        b->stop();
        ASSERT_TRUE(b->view.get()) << e;
        EXPECT_FALSE(b->view->object().activeSelf()) << e;
        // Between frames: ordered as the last frame left the parts.
        expectLayeredAlike(v, *twin->view(), e);
        run(0.7f);
    }
    EXPECT_EQ(tree(v), tree(*twin->view()));
    expectLayeredAlike(v, *twin->view(), "later");

    // Created, so started, updated and drawn among equals, in the order the twin's parts were.
    EXPECT_EQ(creationRanks(v), creationRanks(*twin->view()));
    // No second build, and nothing left to build.
    for (const char* e : kEffects)
        EXPECT_EQ(boss->buildLazyViewChild(e), nullptr) << e;
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(ShippedBosses, BossLazyViewsCase, ::testing::Values(kSlime, kCircler, kHands),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string("Boss") + i.param; });

} // namespace
