// Purchases: the wait screen held from the request to the result (or to the time-out), the result
// announced or shown as a toast, and payments the SDK reports on its own.
#include "SdkFacadeFixture.h"

#include "ui/Director.h"

using plat::Json;

namespace {

using sdktest::SdkFacadeFixture;

class Purchase : public SdkFacadeFixture {
  protected:
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        watch({BASE_MSG::SDK_PAY_GOODS_SUC});
    }
    static bool waiting() { return Director::waitRouters.count("WAIT_PAY_GOODS_RESULT") > 0; }
    // Sixty steps make a second, and adding 0.5 rounds to the nearest step: 119.5 s becomes 7170
    // steps.
    void seconds(float s) { step(static_cast<int>(s * 60.0f + 0.5f)); }
};

TEST_F(Purchase, EachResultReleasesTheWaitAndOnlyCodeOnePays) {
    struct Case {
        int code;
        const char* msg;
        std::vector<std::string> events;
    };
    // Code 1 announces the goods and ignores the message. Any other code here shows its message as
    // a toast, or nothing if the message is empty.
    const std::vector<Case> cases = {
        {1, "", {"SDK_PAY_GOODS_SUC goods_1"}},    {1, "thanks", {"SDK_PAY_GOODS_SUC goods_1"}}, {0, "", {}},
        {0, "余额不足", {"UI_SHOW_TIP 余额不足"}}, {-1, "cancelled", {"UI_SHOW_TIP cancelled"}}, {7, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.msg);
        seen.clear();
        log.clear();
        standin->answerPay(c.code, c.msg, 1);
        mgrSdk::openPay("pay_01", "goods_1");
        EXPECT_TRUE(waiting());
        answers();
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(log.contains("购买失败！！"), c.code != 1);
        EXPECT_FALSE(waiting());
        EXPECT_FALSE(mgrSdk::payWaitLeft);
    }
}

TEST_F(Purchase, AResultThatNeverComesGivesTheInputBackAfterTheTimeOut) {
    standin->silence("/c/openPay", 1);
    mgrSdk::openPay("pay_02", "goods_2");
    // Together with the next second this brackets the default limit between 119.5 and 120.5 s.
    seconds(119.5f);
    EXPECT_TRUE(waiting());
    EXPECT_FALSE(logged("购买结果超时"));
    seconds(1.0f);
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(logged("购买结果超时"));
    // The late result is handled as usual, once; the reason is not removed twice.
    ASSERT_TRUE(
        standin->push(Json::parse(R"({"cmd":"/c/payResult","data":{"code":1,"userData":"goods_2"}})")));
    answers();
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_PAY_GOODS_SUC goods_2"});
    EXPECT_FALSE(waiting());
}

TEST_F(Purchase, AMalformedResultIsDroppedAndTheTimeOutStillReleasesTheWait) {
    mgrSdk::shownTimeout = 3.0f;
    // The code is a text where a number belongs, so handling fails and is logged. The wait must
    // survive that and end by the time-out.
    standin->answerWith("/c/openPay", "/c/payResult", Json{{"code", "paid"}, {"userData", "$req.userData"}},
                        1);
    mgrSdk::openPay("pay_06", "goods_6");
    answers();
    EXPECT_TRUE(logged("执行cmd:[/c/payResult]异常"));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(waiting());
    seconds(3.0f);
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(seen.empty());
}

TEST_F(Purchase, TheTimeOutCountsOnlyWhileTheApplicationIsShown) {
    mgrSdk::shownTimeout = 5.0f;
    standin->silence("/c/openPay", 1);
    mgrSdk::openPay("pay_03", "goods_3");
    // Only shown time counts: 3 + 1.5 = 4.5 s is below the limit of 5, and one more second passes
    // it. The 300 hidden seconds add nothing.
    seconds(3.0f);
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SYS_HIDE);
    seconds(300.0f);
    EXPECT_TRUE(waiting());
    KVEventDispatcher::DispatchEventImm(BASE_MSG::SYS_SHOW);
    seconds(1.5f);
    EXPECT_TRUE(waiting());
    seconds(1.0f);
    EXPECT_FALSE(waiting());
    // Another purchase's result in time: no time-out line for it.
    log.clear();
    standin->answerPay(0, "", 1);
    mgrSdk::openPay("pay_04", "goods_4");
    answers();
    // Longer than the 5 s limit, so a countdown still running after the result would log its line
    // here.
    seconds(6.0f);
    EXPECT_FALSE(logged("购买结果超时"));
}

TEST_F(Purchase, AnUnaskedPaymentIsHeldUntilTheMainSceneThenPassesAtOnce) {
    auto prePay = [this](int code, const char* goods) {
        ASSERT_TRUE(
            standin->push(Json{{"cmd", "/c/prePayResult"}, {"data", {{"code", code}, {"userData", goods}}}}));
        answers();
    };
    standin->silence("/c/openPay");
    mgrSdk::openPay("pay_05", "goods_5");
    // Code 1 is held back until startAllLaterMsg, while code 0 is dropped and does not appear
    // afterwards.
    prePay(1, "early");
    prePay(0, "unpaid");
    EXPECT_TRUE(seen.empty());
    mgrSdk::startAllLaterMsg();
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_PAY_GOODS_SUC early"});
    prePay(1, "late");
    prePay(2, "odd");
    // Code 2 announces nothing, and the held payment is not repeated.
    EXPECT_EQ(seen, (std::vector<std::string>{"SDK_PAY_GOODS_SUC early", "SDK_PAY_GOODS_SUC late"}));
    // The pending purchase's wait is not touched by them.
    EXPECT_TRUE(waiting());
}

} // namespace
