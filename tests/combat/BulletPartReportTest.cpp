// A view template lacking parts on a pooled bullet: each missing part is told once, by the view's
// root before its bullet binds it and with the bullet's row after, also when the bullet comes back.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CombatHarness.h"

using namespace nwtest;

using ReportViews = CombatTest;

SUITE_TEST(BulletViews, AViewOnAPooledBulletTellsEachMissingPartOnce, ReportViews) {
    begin();
    ProbeRole* r = role({-4, 0});
    EntityWeapon* w = r->addWeapon("9401");
    ASSERT_TRUE(w);
    w->isShotEnable = false;
    log.clear();
    EntityBullet* first = nullptr;
    for (int n = 0; n < 2; ++n) {
        auto* b = dynamic_cast<EntityBullet*>(
            gm().createBullet("7700", w, nullptr, r, BulletDataResetMode::FromDb));
        ASSERT_TRUE(b);
        ASSERT_TRUE(bf().framesUntil([b] { return b->bLoaded; }, 60));
        if (n == 0) first = b;
        EXPECT_EQ(b, first) << "the second shot comes from the pool";
        b->setBornPosition({0, 3});
        const int id = b->objectId;
        ASSERT_TRUE(bf().framesUntil([b, id] { return b->objectId != id; }, 200)) << "ends by its lifetime";
    }
    std::vector<std::string> lines = {
        "view [JianZhenBroken]: template [JianZhenBroken] has no \"hole\" (BulletJianZhenAnim), that part is "
        "skipped",
        "bullet_db [7700]: template [JianZhenBroken] has no \"fly\" (BulletJianZhenAnim), that part is "
        "skipped",
        "bullet_db [7700]: template [JianZhenBroken] has no \"col\" (BulletJianZhenAnim), that part is "
        "skipped",
    };
    std::vector<std::string> told = log.texts(plat::LogLevel::Error);
    std::sort(lines.begin(), lines.end());
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, lines);
}
