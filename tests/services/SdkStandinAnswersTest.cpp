// The stand-in's scripted answers: a script goes before the profile for as many requests as it
// says, then the profile answers again; silence and malformed texts reach the game as they would.
#include "SdkFacadeFixture.h"

using plat::Json;

namespace {

using sdktest::SdkFacadeFixture;

class SdkStandinAnswers : public SdkFacadeFixture {
  protected:
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        watch({BASE_MSG::SDK_SHARE_SUC, BASE_MSG::SDK_SHARE_FAIL});
    }
};

TEST_F(SdkStandinAnswers, AScriptAnswersItsTimesThenTheProfileAgain) {
    standin->answerWith("/c/openShare", "/c/shareResult", Json{{"code", 5}, {"userData", "$req.userData"}},
                        2);
    for (const char* ud : {"a", "b", "c"})
        mgrSdk::share(ud);
    answers();
    EXPECT_EQ(seen, (std::vector<std::string>{"SDK_SHARE_FAIL a", "SDK_SHARE_FAIL b", "SDK_SHARE_SUC c"}));
}

TEST_F(SdkStandinAnswers, AMatchLimitsTheScriptToItsRequests) {
    standin->answerWith("/c/openShare", "/c/shareResult", Json{{"code", 0}, {"userData", "$req.userData"}},
                        -1, Json{{"userData", "odd"}});
    mgrSdk::share("odd");
    mgrSdk::share("even");
    mgrSdk::share("odd");
    answers();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"SDK_SHARE_FAIL odd", "SDK_SHARE_SUC even", "SDK_SHARE_FAIL odd"}));
}

TEST_F(SdkStandinAnswers, SilenceAndMalformedTextsReachTheGameAsTheyWould) {
    standin->silence("/c/openShare", 1);
    mgrSdk::share("lost");
    answers();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(standin->countReceived("/c/openShare"), 1u);
    standin->answerRaw("/c/openShare", "{\"cmd\":\"/c/shareResult\"", 1);
    mgrSdk::share("cut");
    answers();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(logged("解析sdk消息失败:"));
    mgrSdk::share("fine");
    answers();
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_SHARE_SUC fine"});
    // A null data is refused at once: the stand-in never sends one.
    log.clear();
    standin->answerWith("/c/openShare", "/c/shareResult", Json(nullptr));
    EXPECT_TRUE(logged("needs a data that is not null"));
}

} // namespace
