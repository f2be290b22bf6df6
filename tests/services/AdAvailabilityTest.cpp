// Whether an ad point may be shown: the row, the debug switch, the type cooldown, the video ratio,
// the lifetime limits, the no-ads purchase, the banner and interstitial switch lists, the ratio
// roll and the point cooldown, on the shipped points.
#include "AdFixture.h"

#include <functional>

#include "core/build_config.h"
#include "platform/time/Random.h"

namespace {

using adtest::AdFixture;

class AdAvailability : public AdFixture {
  protected:
    void TearDown() override {
        // The flag is global, so leaving it on would change the video checks of later tests.
        build_config::DEBUG_MODE = false;
        AdFixture::TearDown();
    }

  public:
    float now() { return engine().time().time(); }
    // The next 1..100 draw of the seeded source, left undrawn.
    int nextDraw() {
        // Draws from the engine's own source and then puts its state back, so the next real roll
        // gives the same number. This works only with the seeded plat::Random; with another source
        // it records a failure and returns 0. The upper bound 101 is excluded.
        auto* rng = dynamic_cast<plat::Random*>(&engine().random());
        EXPECT_NE(rng, nullptr);
        if (!rng) return 0;
        const auto state = rng->state();
        const int draw = rng->range(1, 101);
        rng->setState(state);
        return draw;
    }
};

// The two expected flags show where each rule sits. A missing row, the type cooldown, a video
// ratio of 0 and a reached limit already refuse in getActive. The no-ads purchase, the switch
// lists, the ratio roll and the point cooldown refuse only in checkActive, which gives the true,
// false rows.
TEST_F(AdAvailability, OneMatrixOverBothChecks) {
    struct Case {
        const char* name;
        std::string point;
        std::function<void(AdAvailability&)> arrange;
        bool active;  // getActive
        bool checked; // checkActive
        const char* logLine;
    };
    // Gives the video points a ratio of 100 so that the roll always passes, and a refusal can come
    // only from the rule under test.
    const std::string list21 = "100;100;100;100;100;100;100;100;100;100;100;100;100;100;100;100;100;100;100;100;100";
    // A null logLine leaves the log unchecked. For the two position cases, inter_result is found
    // as 1 in the switch list "3;1", at the second place, and its ratio is read from that same
    // place: "0;100" lets it through and "100;0" refuses it. Points without a count key stop at
    // 10000, so 9999 passes.
    const std::vector<Case> cases = {
        {"no row", "no_such_point", [](AdAvailability&) {}, false, false, "广告db无效"},
        {"debug video", "free_lvup",
         [](AdAvailability&) {
             mgrAdv::hotfixTessel();
             // The same rebuild without this flag is the "video ratio 0" case, which is refused,
             // so the flag alone makes the difference.
             build_config::DEBUG_MODE = true;
         },
         true, true, "调试模式下视频都是开启状态，方便测试功能，其他广告用tessel开启"},
        {"type cooldown", "free_lvup",
         [&](AdAvailability& t) {
             tessel({{"ad_video_ratios", list21}});
             // Set on the whole type, not on the point, and five seconds ahead of the current
             // time.
             mgrAdv::advCnf[AdvType::video].nextTime = t.now() + 5;
         },
         false, false, "广告无次数或广告类型CD中"},
        {"video ratio 0", "free_lvup", [](AdAvailability&) { mgrAdv::hotfixTessel(); }, false, false, nullptr},
        {"count key before the first rebuild", "free_lvup", [](AdAvailability&) {}, false, false, "广告点无次数"},
        {"count key without a list entry", "free_lvup",
         [&](AdAvailability&) { tessel({{"ad_video_ratios", list21}, {"ad_video_counts", "0"}}); }, true, true,
         nullptr},
        {"limit from the list reached", "free_lvup",
         [&](AdAvailability&) {
             tessel({{"ad_video_ratios", list21}, {"ad_video_counts", "0;0;2"}});
             // The limit of free_lvup is the third entry, 2. A count of 2 has used it up, while
             // the next case's 1 still passes.
             mgrAdv::advData["free_lvup"] = 2;
         },
         false, false, "广告点无次数"},
        {"limit from the list not reached", "free_lvup",
         [&](AdAvailability&) {
             tessel({{"ad_video_ratios", list21}, {"ad_video_counts", "0;0;2"}});
             mgrAdv::advData["free_lvup"] = 1;
         },
         true, true, nullptr},
        {"no count key: 10000", "map_item",
         [](AdAvailability&) { mgrAdv::advData["map_item"] = 9999; }, true, true, nullptr},
        {"no count key: 10000 reached", "map_item",
         [](AdAvailability&) { mgrAdv::advData["map_item"] = 10000; }, false, false, "广告点无次数"},
        {"no ads bought", "banner_main",
         [](AdAvailability&) {
             // The switch and the ratio are both open, so only the purchase can refuse the banner.
             tessel({{"ad_banner_switchs", "1"}, {"ad_banner_ratios", "100"}});
             mgrAdv::setNoBannerAndInst(true);
         },
         true, false, "免banner插屏"},
        {"interstitial switch missing", "inter_result",
         [](AdAvailability&) { tessel({{"ad_interstitial_switchs", "2;3"}, {"ad_interstitial_ratios", "100;100"}}); },
         true, false, "插屏广告没有开启"},
        {"banner switch missing", "banner_result",
         [](AdAvailability&) { tessel({{"ad_banner_switchs", "1;3"}, {"ad_banner_ratios", "100;100"}}); }, true,
         false, "banner广告没有开启"},
        {"ratio at the switch's position", "inter_result",
         [](AdAvailability&) { tessel({{"ad_interstitial_switchs", "3;1"}, {"ad_interstitial_ratios", "0;100"}}); },
         true, true, nullptr},
        {"ratio at the index, not the position", "inter_result",
         [](AdAvailability&) { tessel({{"ad_interstitial_switchs", "3;1"}, {"ad_interstitial_ratios", "100;0"}}); },
         true, false, "广告概率无效"},
        {"roll at rate equal to the draw", "map_item",
         [](AdAvailability& t) {
             mgrAdv::hotfixTessel();
             // The roll passes when the draw is at most the rate: for a draw of 37, a rate of 37
             // passes and 36 does not. The rate is set after hotfixTessel so that the rebuild
             // cannot replace it. Nothing may draw between here and the roll in checkActive, and
             // getActive runs in between.
             mgrAdv::TESSEL_RATIOS["ad_embedded_ratios"] = {t.nextDraw()};
         },
         true, true, nullptr},
        {"roll at rate one below the draw", "map_item",
         [](AdAvailability& t) {
             mgrAdv::hotfixTessel();
             mgrAdv::TESSEL_RATIOS["ad_embedded_ratios"] = {t.nextDraw() - 1};
         },
         true, false, "广告概率无效"},
        {"ratio key absent: the row's rate", "map_item", [](AdAvailability&) { mgrAdv::hotfixTessel(); }, true,
         true, nullptr},
        {"point cooling down", "free_lvup",
         [&](AdAvailability& t) {
             tessel({{"ad_video_ratios", list21}, {"ad_video_cds", "0;0;30"}});
             mgrAdv::advPointCnf["free_lvup"].nextTime = t.now() + 0.5f;
         },
         true, false, "广告点CD中"},
        {"cooldown at exactly nextTime", "free_lvup",
         [&](AdAvailability& t) {
             tessel({{"ad_video_ratios", list21}});
             // The cooldown holds only while the time is below nextTime. No frame runs between
             // here and the checks, so the two are exactly equal.
             mgrAdv::advPointCnf["free_lvup"].nextTime = t.now();
         },
         true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ad state is static and would carry over from case to case, so the tables, counts and
        // cooldowns are put back before each one. Inst is set again after the reset, and each ad
        // type gets a default entry.
        db::tessel_db::reset();
        mgrAdv::reset();
        mgrAdv::Inst = root->getComponent<mgrAdv>();
        mgrAdv::advCnf.clear();
        for (const char* t : {AdvType::video, AdvType::interstitial, AdvType::banner, AdvType::url, AdvType::embedded})
            mgrAdv::advCnf[t] = {};
        build_config::DEBUG_MODE = false;
        // Comes after the defaults, which would otherwise wipe what the case sets.
        c.arrange(*this);
        // Lines written while arranging must not satisfy the check. Those of both calls below
        // count, so the expected line may come from either.
        log.clear();
        EXPECT_EQ(mgrAdv::getActive(c.point), c.active);
        EXPECT_EQ(mgrAdv::checkActive(c.point, false), c.checked);
        if (c.logLine) EXPECT_TRUE(log.contains(c.logLine)) << ::testing::PrintToString(log.texts());
    }
}

// Two requests of one video point within its cooldown: the second is refused.
TEST_F(AdAvailability, ASecondRequestWithinThePointCooldownIsRefused) {
    // free_lvup reads the third entry of each list: a ratio of 100 and a cooldown of 30, which the
    // first dispatch starts.
    tessel({{"ad_video_ratios", "100;100;100"}, {"ad_video_cds", "0;0;30"}});
    EXPECT_TRUE(mgrAdv::dispatchAdv("free_lvup", "a"));
    log.clear();
    EXPECT_FALSE(mgrAdv::dispatchAdv("free_lvup", "b"));
    EXPECT_TRUE(log.contains("广告点CD中"));
    // Skipping the checks still goes out.
    EXPECT_TRUE(mgrAdv::dispatchAdv("free_lvup", "c", true));
    // Lets the requests that were sent arrive before they are counted. Only "a" and "c" may be
    // among them.
    frames(10);
    EXPECT_EQ(received("/c/openAdv").size(), 2u);
}

} // namespace
