// Gift codes: the request, and an answer checked whole before anything is granted or shown.
#include "SdkFacadeFixture.h"

using plat::Json;

namespace {

using sdktest::SdkFacadeFixture;

class GiftCode : public SdkFacadeFixture {
  protected:
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        watch({BASE_MSG::SDK_USE_CDK_SUC});
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::ITEM_CHANGE, [this](const std::any& d) {
            // The pointer form of any_cast yields null for another payload type instead of
            // throwing, so such an event is simply not recorded. The text is built inside the
            // handler, and no event pointer is kept.
            if (auto ev = std::any_cast<ItemChangeEvent*>(&d))
                changes.push_back((*ev)->itemId + "+" + std::to_string((*ev)->changeCount) + " reason " +
                                  std::to_string((*ev)->reason));
        });
    }
    // The code is answered with this whole answer.
    void redeem(const std::string& answer) {
        standin->answerWith("/c/useCdkey", "/c/useCdkey", Json::parse(answer), 1);
        mgrSdk::sendCDK("GIFT-2026");
        answers();
    }
    std::vector<std::string> changes;
};

TEST_F(GiftCode, AGoodAnswerGrantsEveryEntryWithTheGiftCodeReason) {
    // The code comes once as the text "1" and once as the number 1, and goodsid takes both forms
    // within each answer; all of them must be accepted.
    for (const char* answer :
         {R"({"code":"1","data":[{"goodsid":"1","count":100},{"goodsid":2,"count":1000}]})",
          R"({"code":1,"data":[{"goodsid":"1","count":100},{"goodsid":2,"count":1000}]})"}) {
        SCOPED_TRACE(answer);
        seen.clear();
        changes.clear();
        // The first round's grant is still there in the second, so only differences are compared.
        const int diamond = amount("1"), coin = amount("2");
        redeem(answer);
        EXPECT_EQ(amount("1") - diamond, 100);
        EXPECT_EQ(amount("2") - coin, 1000);
        EXPECT_EQ(changes, (std::vector<std::string>{"1+100 reason 6", "2+1000 reason 6"}));
        // The order counts: the toast comes first, then the announcement, which lists the grants
        // as id x count, joined by commas.
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"UI_SHOW_TIP 兑换码兑换成功！", "SDK_USE_CDK_SUC 1x100,2x1000"}));
    }
}

TEST_F(GiftCode, AFaultyAnswerGrantsNothingAndAnnouncesNothing) {
    struct Case {
        const char* name;
        const char* answer;
        const char* toast;
    };
    // In the case with a good entry before a bad one, 50 of item 2 would be valid alone. The
    // amount of item 2 must still not move, so no entry may be granted before the last one is
    // checked.
    const std::vector<Case> cases = {
        {"no code", R"({"data":[{"goodsid":"1","count":5}]})", "兑换码兑换失败"},
        {"success without data", R"({"code":"1"})", "兑换码兑换失败"},
        {"data neither null nor a list", R"({"code":"1","data":{"goodsid":"1","count":5}})",
         "兑换码兑换失败"},
        {"data a text", R"({"code":"1","data":"1:5"})", "兑换码兑换失败"},
        {"an entry without goodsid", R"({"code":"1","data":[{"count":5}]})", "兑换码兑换失败"},
        {"an unknown id", R"({"code":"1","data":[{"goodsid":"99999","count":5}]})", "兑换码兑换失败"},
        {"count 0", R"({"code":"1","data":[{"goodsid":"1","count":0}]})", "兑换码兑换失败"},
        {"count -5", R"({"code":"1","data":[{"goodsid":"1","count":-5}]})", "兑换码兑换失败"},
        {"a count that is a text", R"({"code":"1","data":[{"goodsid":"1","count":"5"}]})", "兑换码兑换失败"},
        {"a count that is no integer", R"({"code":"1","data":[{"goodsid":"1","count":2.5}]})",
         "兑换码兑换失败"},
        {"a good entry before a bad one",
         R"({"code":"1","data":[{"goodsid":"2","count":50},{"goodsid":"1","count":0}]})", "兑换码兑换失败"},
        {"refused with the server's reason", R"({"code":"-1","data":"已被使用"})", "已被使用"},
        {"refused with a number as reason", R"({"code":-1,"data":3})", "兑换码兑换失败"},
        {"another code", R"({"code":"0","data":[{"goodsid":"1","count":5}]})", "兑换码兑换失败"},
        {"success with data null", R"({"code":"1","data":null})", "兑换码兑换成功！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        changes.clear();
        const int diamond = amount("1"), coin = amount("2");
        redeem(c.answer);
        // The toast must be the sole message. That includes success with data null, which shows
        // the success text but announces no grant.
        EXPECT_EQ(seen, std::vector<std::string>{std::string("UI_SHOW_TIP ") + c.toast});
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(amount("1"), diamond);
        EXPECT_EQ(amount("2"), coin);
        EXPECT_FALSE(logged("异常"));
    }
}

TEST_F(GiftCode, TheStandinsOwnAnswers) {
    const int coin = amount("2");
    mgrSdk::sendCDK("ANYCODE");
    answers();
    EXPECT_EQ(amount("2") - coin, 1000);
    seen.clear();
    mgrSdk::sendCDK("INVALID");
    answers();
    EXPECT_EQ(seen, std::vector<std::string>{"UI_SHOW_TIP 兑换码无效"});
    // The code that was sent must not turn up in any log text.
    for (const std::string& t : log.texts())
        EXPECT_EQ(t.find("ANYCODE"), std::string::npos) << t;
}

} // namespace
