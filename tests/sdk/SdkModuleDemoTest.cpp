// The demo channel: its capabilities and the answer to every command it takes.
#include <gtest/gtest.h>

#include "core/Seams.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/SdkRuntimeCase.h"

using namespace KVSDK;
using plat::Json;

namespace {

// Starts from the demo configuration and leaves the set-version to the tests, because one of them
// checks what happens before it.
class SdkModuleDemo : public nwtest::SdkRuntimeCase {
  protected:
    void SetUp() override {
        start(demoConfig());
        step(2);
        ASSERT_EQ(started, std::vector<bool>{true});
    }
};

TEST_F(SdkModuleDemo, EveryCommandIsAnswered) {
    // The request, the path its reply must use and the exact text of the reply's data. As texts
    // are compared, member order and the difference between 1 and "1" count as well.
    struct Case {
        const char* cmd;
        Json data;
        const char* path;
        const char* answer;
    };
    // The reply path is not simply the command plus "Result": openShare answers on shareResult and
    // openPay on payResult. A missing tag takes the advId in openAdv, while the close and click
    // answers have no tag. A userData that is not a text, such as 5, becomes empty. The recorder
    // cuts type 2.9 to 2, uses 0 when it is missing, and gives code 4 for "stop", 1 for "start"
    // and 0 with the failure message for "record".
    const std::vector<Case> cases = {
        {"/c/openAdv", {{"advId", "v1"}, {"userData", "u"}}, "/c/openAdvResult",
         R"({"code":1,"msg":"成功","advId":"v1","tag":"v1","userData":"u","type":"","rewardType":""})"},
        {"/c/openAdv", {{"advId", "v1"}, {"tag", "t"}, {"type", "3"}, {"rewardType", "0"}}, "/c/openAdvResult",
         R"({"code":1,"msg":"成功","advId":"v1","tag":"t","userData":"","type":"3","rewardType":"0"})"},
        {"/c/closeAdv", {{"advId", "b"}, {"tag", "t"}}, "/c/closeAdvResult",
         R"({"code":1,"msg":"成功","advId":"b","userData":""})"},
        {"/c/closeNativeAdv", {{"advId", "n"}, {"userData", "x"}}, "/c/closeNativeAdvResult",
         R"({"code":1,"msg":"成功","advId":"n","userData":"x"})"},
        {"/c/clickNativeAdv", {{"advId", "n"}}, "/c/clickNativeAdvResult",
         R"({"code":1,"msg":"成功","advId":"n","userData":""})"},
        {"/c/userLogin", Json::object(), "/c/userLoginResult", R"({"code":"1"})"},
        {"/c/userIsLogin", Json::object(), "/c/userIsLoginResult", R"({"code":"0","channelUserId":""})"},
        {"/c/openShare", {{"userData", "s"}}, "/c/shareResult", R"({"code":1,"msg":"成功","userData":"s"})"},
        {"/c/openPay", {{"payId", "g7"}, {"userData", 5}}, "/c/payResult",
         R"({"code":1,"msg":"成功","payId":"g7","userData":""})"},
        {"/c/getFollowOfficialAccountState", Json::object(), "/c/getFollowOfficialAccountStateResult",
         R"({"code":1,"type":2,"userData":""})"},
        {"/c/followOfficialAccount", {{"type", "1"}}, "/c/followOfficialAccountResult",
         R"({"code":1,"type":"1","userData":""})"},
        {"/c/installShortcut", Json::object(), "/c/installShortcutResult", R"({"code":1,"msg":"成功","userData":""})"},
        {"/c/recorderGameVideo", {{"action", "stop"}, {"type", 2.9}}, "/c/recorderGameVideoResult",
         R"({"code":4,"msg":"模拟成功","action":"stop","type":2})"},
        {"/c/recorderGameVideo", {{"action", "start"}}, "/c/recorderGameVideoResult",
         R"({"code":1,"msg":"模拟成功","action":"start","type":0})"},
        {"/c/recorderGameVideo", {{"action", "record"}, {"type", 1}}, "/c/recorderGameVideoResult",
         R"({"code":0,"msg":"模拟失败","action":"record","type":1})"},
    };
    // Answers wait for the set-version.
    send("/c/openAdv", {{"advId", "early"}});
    // As many steps as setVersion() runs, so the missing reply is due to the waiting rule and not
    // to too little time.
    step(6);
    EXPECT_FALSE(lastReply("/c/openAdvResult"));
    setVersion();
    // The early request was kept and not dropped: its answer comes out once the set-version has
    // been handled.
    EXPECT_EQ(lastReply("/c/openAdvResult")->at("advId"), "early");
    // Forgets the calls recorded so far, so the checks after the loop speak about the commands in
    // the table.
    Seams::clearCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + " " + plat::dumpJson(c.data));
        // Emptied for each case, because several cases share a reply path and exactly one reply is
        // expected.
        replies.clear();
        send(c.cmd, c.data);
        step(4);
        ASSERT_EQ(repliesOf(c.path).size(), 1u);
        EXPECT_EQ(plat::dumpJson(*lastReply(c.path)), c.answer);
    }
    // The ad engine is never asked.
    EXPECT_TRUE(Seams::callsOf("KVAdvManager.openAdv").empty());
    // The demo channel answers the advert commands itself. A recorded call here would mean that a
    // request had gone on to the ad engine as well.
    EXPECT_TRUE(Seams::callsOf("KVAdvManager.closeAdv").empty());
}

TEST_F(SdkModuleDemo, DeclaresEveryCapability) {
    // Readable straight after the start: the capabilities are in place before a set-version is
    // sent.
    const KVChannelInfo& c = KVChannelInfo::channelInfo();
    EXPECT_EQ(c.appName, "demo");
    // The flags are copied into a list and checked one after another, so a failure does not say
    // which flag was off.
    for (bool on : {c.isSupportInstallShortcut, c.isLoginEnabled, c.isShareEnabled, c.isSupportRecordShare,
                    c.isPayEnabled, c.isSupportVibrate, c.isSupportOpenUrl, c.isSupportFollowOfficialAccount,
                    c.isSupportFavoriteGuide})
        EXPECT_TRUE(on);
    EXPECT_TRUE(log.contains("KVSDK/KVModuleDemo: OnInitModule"));
}

} // namespace
