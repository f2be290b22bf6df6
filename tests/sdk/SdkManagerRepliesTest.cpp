// The five reply records, as text, with the demo channel loaded and without a channel module.
#include <gtest/gtest.h>

#include "sdk/KVTessel.h"
#include "sdk/KVUserDevice.h"
#include "sdk/SdkRuntimeCase.h"

using namespace KVSDK;
using plat::Json;

namespace {

class SdkManagerReplies : public nwtest::SdkRuntimeCase {};

// The channel record with every capability at `on`.
std::string channelText(const std::string& appName, bool on, const std::string& uuid, const std::string& tessel) {
    // Records are compared as dumped text, so the order in which keys are added here is part of
    // the expectation.
    Json r = Json::object();
    r["appName"] = appName;
    r["cardType"] = 0;
    r["isPayEnabled"] = on;
    r["payInfo"] = Json::object();
    r["isShareEnabled"] = on;
    r["isSupportRecordShare"] = on;
    r["isSupportInstallShortcut"] = on;
    r["isSupportFollowOfficialAccount"] = on;
    r["isSupportFavoriteGuide"] = on;
    r["kvsdkVersion"] = "1.0.0";
    r["packageVersion"] = "1.0.0";
    r["tesselChannelId"] = "desktop";
    r["tesselInfo"] = tessel;
    r["uuid"] = uuid;
    r["gameLanguage"] = "en";
    // These fields have the same values in both cases, whatever `on` says.
    const std::string tail =
        R"("isThirdExit":false,"isAbout":false,"isMoreGame":false,"isKVMoreGame":false,"sdcardPath":"",)"
        R"("isShowUrlAdIcon":false,"cdkChannelId":"","isJumpLeisureEnabled":false,"isUseSdkRank":false,)"
        R"("isSupportClipboardData":false,"isSupportFindMinigames":false,"findMinigamesImageUrl":"",)"
        R"("isSupportRecommendationBtn":false,"is4399Watermark":false,"referenceBannerHeight":0,)"
        R"("channelUserId":"","isNewUser":false,"loginDays":0,"isSupportChannelMoreGameBox":false,)"
        R"("isSupportChannelBlockAd":false,"isSupportJumpList":false,"isSupportSubscribe":false,)"
        R"("isSupportGridAd":false,"isSupportVideoRank":false,"customerServiceInfo":[],)"
        R"("isSupportContentSecurityCheck":false,"appIdOrPkgName":"",)";
    // The closing brace is taken off so that more fields can follow: {"a":1} becomes {"a":1 and is
    // continued with a comma, the fixed part and a last piece that closes the object again. The
    // result has 15 fields from above and 29 from the text, the 44 checked in the test.
    std::string head = plat::dumpJson(r);
    head.pop_back();
    return head + "," + tail + R"("isSupportVibrate":false,"isSupportOpenUrl":false})";
}

TEST_F(SdkManagerReplies, ChannelRecordsWithAndWithoutTheDemoChannel) {
    struct Case {
        const char* name;
        Json config;
        std::string appName;
        bool on;
    };
    // The second case turns pay and share on in the configuration, yet expects them off: without a
    // channel module the channel side does not offer them, and a capability needs both sides.
    const std::vector<Case> cases = {
        {"demo", demoConfig(), "demo", true},
        {"no channel module", shippedConfig({{"i_sdk_pay_mode", 1}, {"i_sdk_share_mode", 1}}), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine, the replies and the start results are all cleared, since otherwise the
        // second case could pass on what the first one left behind.
        resetSdkEngine();
        replies.clear();
        started.clear();
        start(c.config);
        step(2);
        // Comparing the whole list checks that the start reported success and did so just once.
        ASSERT_EQ(started, std::vector<bool>{true});
        setVersion();
        auto rec = lastReply("/c/channelInfoResult");
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->size(), 44u);
        // The identifier and the merged tessel text are read from the runtime and not written out,
        // as they are not fixed by this test.
        EXPECT_EQ(plat::dumpJson(*rec), channelText(c.appName, c.on, KVUserDevice::uuid(), KVTessel::mergeJsonString()));
        // The base record is asked for by name and given a few frames to arrive; the application
        // name is the one field that differs between the cases.
        send("/c/getBaseChannelInfo");
        step(4);
        EXPECT_EQ(plat::dumpJson(*lastReply("/c/getBaseChannelInfoResult")),
                  R"({"appName":")" + c.appName +
                      R"(","gameName":"Nightwave","gameLanguage":"en","channelName":"","isShowLicenceInfo":false,)"
                      R"("licenceInfo":"","isShowAgeLevelInfo":false,"ageLevelInfo":""})");
    }
}

TEST_F(SdkManagerReplies, BaseRecordReadsTheConfiguration) {
    // Overrides laid over the shipped configuration. The null for the game name hides the shipped
    // "Nightwave" and must come out as an empty text, not as null or a missing field. The two
    // modes set to 1 become true, and "zh" takes the place of "en".
    start(shippedConfig({{"s_sdk_module_list", "KVModuleCDK"},
                         {"i_sdk_licence_info_mode", 1},
                         {"s_sdk_licence_info", "L-1"},
                         {"i_sdk_age_level_info_mode", 1},
                         {"s_sdk_age_level_info", "12+"},
                         {"s_game_name", nullptr},
                         {"s_sdk_game_language", "zh"}}));
    EXPECT_EQ(plat::dumpJson(KVSdkManager::baseChannelRecord()),
              R"({"appName":"","gameName":"","gameLanguage":"zh","channelName":"","isShowLicenceInfo":true,)"
              R"("licenceInfo":"L-1","isShowAgeLevelInfo":true,"ageLevelInfo":"12+"})");
}

TEST_F(SdkManagerReplies, TesselOpenAndCloseRecords) {
    // One address is filled and the other empty, so the record below must report the first feature
    // as on and the second as off. The tessel text is passed on as a string, not as a nested
    // object.
    start(shippedConfig({{"s_sdk_adv_h5_url", "https://ads.example/h5"}, {"s_sdk_kv_more_game_url", ""}}));
    EXPECT_EQ(plat::dumpJson(KVSdkManager::tesselRecord("{}")),
              R"({"isShowUrlAdIcon":true,"isKVMoreGame":false,"isSupportJumpList":false,"tesselInfo":"{}"})");
    const Json request = {{"advId", "v"}, {"type", "3"}, {"userData", "u"}};
    // The result 2 counts as success and gives code 1. The type comes from the request, and
    // rewardType, which the request lacks, is sent as an empty text.
    EXPECT_EQ(plat::dumpJson(KVSdkManager::openResultRecord(2, "v", "tg", request)),
              R"({"code":1,"msg":"成功","advId":"v","tag":"tg","userData":"u","type":"3","rewardType":""})");
    // The result 3 counts as failure and gives code 0. The record then leaves out type and
    // rewardType altogether, even though the request names a type.
    EXPECT_EQ(plat::dumpJson(KVSdkManager::openResultRecord(3, "v", "v", request)),
              R"({"code":0,"msg":"失败","advId":"v","tag":"v","userData":"u"})");
    // An advId that is a number is not converted but read as empty text, the same as the missing
    // tag and userData.
    EXPECT_EQ(plat::dumpJson(KVSdkManager::closeRecord(Json{{"advId", 5}})),
              R"({"code":1,"msg":"成功","advId":"","tag":"","userData":""})");
}

} // namespace
