// The runtime's local configuration with the remote one laid over it, and the channel records.
#include "sdk/SdkFixture.h"

#include "core/build_config.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVConfig.h"
#include "sdk/KVLog.h"
#include "sdk/KVRuntime.h"
#include "sdk/KVTessel.h"

#include <gtest/gtest.h>

using namespace KVSDK;
using plat::Json;

namespace {

// Both helpers hand their argument straight to the fixture. One takes a Json value, the other raw
// text, so a test can also feed in text that does not parse.
class SdkConfigBase : public nwtest::SdkFixture {
  protected:
    void useConfig(const Json& local) { setConfig(local); }
    void useConfigText(const std::string& text) { setConfigText(text); }
};

// Two empty fixtures over the same helpers, so that configuration tests and channel record tests
// run as separate suites.
class SdkConfig : public SdkConfigBase {};
class SdkChannelInfo : public SdkConfigBase {};

} // namespace

TEST_F(SdkConfig, TypedReadsGiveTheValueOrTheDefault) {
    useConfig({{"i_int", 7},
               {"i_pos", 2.9},
               {"i_neg", -2.9},
               {"i_text", "5"},
               {"i_big", int64_t(1) << 40},
               {"s_text", "x"},
               {"s_num", 3},
               {"b_one", 1},
               {"b_true", true},
               {"o_obj", {{"a", 1}}}});
    struct IntCase {
        const char* key;
        int32_t want;
    };
    // Fractions are cut toward zero: 2.9 gives 2, and -2.9 gives -2 where rounding down would give
    // -3. The text "5" is not parsed, and 2 to the power of 40 does not fit an int32_t, so both
    // fall back to the default instead of giving a converted or wrapped number. No stored value
    // converts to -1, so that result can only be the default.
    for (const IntCase& c : {IntCase{"i_int", 7}, IntCase{"i_pos", 2}, IntCase{"i_neg", -2},
                             IntCase{"i_text", -1}, IntCase{"i_big", -1}, IntCase{"i_absent", -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KVConfig::getIntValue(c.key, -1), c.want);
    }
    EXPECT_EQ(KVConfig::getStringValue("s_text"), "x");
    // A number is not turned into text; the caller gets the same nullopt as for an absent key.
    EXPECT_EQ(KVConfig::getStringValue("s_num"), std::nullopt);
    // The number 1 does not count as true for a boolean read, so the default comes back.
    EXPECT_EQ(KVConfig::getBoolValue("b_one", false), false);
    EXPECT_EQ(KVConfig::getBoolValue("b_true", false), true);
    EXPECT_EQ(KVConfig::GetJsonData("o_obj"), Json({{"a", 1}}));
    // The untyped read hands out a value of whatever kind is stored, here a plain number; nullopt
    // is left for the absent key.
    EXPECT_EQ(KVConfig::GetJsonData("s_num"), Json(3));
    EXPECT_EQ(KVConfig::GetJsonData("absent"), std::nullopt);
}

TEST_F(SdkConfig, MissingResourceLogsAndStartsEmpty) {
    removeConfig();
    EXPECT_EQ(KVConfig::getStringValue("s_game_name"), std::nullopt);
    EXPECT_EQ(KVConfig::getIntValue("i_sdk_pay_mode", 4), 4);
    // Without a resource the local layer is an empty object, not null or empty text, so it still
    // dumps as valid JSON.
    EXPECT_EQ(KVConfig::localJsonString(), "{}");
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVTools: Readjson 找不到cConfig文件，请先编译资源."));
}

TEST_F(SdkConfig, BrokenResourceLogsTheReasonAndStartsEmpty) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The first text breaks off after the colon and cannot be parsed. The second is valid JSON but
    // an array, so it fails the later check for an object and has its own reason.
    for (const Case& c : {Case{R"({"s_game_name": )", "not JSON"}, Case{"[1, 2]", "not a JSON object"}}) {
        SCOPED_TRACE(c.text);
        // The reset comes before the new text is set, so the second pass is not answered from what
        // the first one left in the statics.
        KVRuntime::resetStatics();
        KVLog::setDebug(true);
        log.clear();
        useConfigText(c.text);
        EXPECT_EQ(KVConfig::localJsonString(), "{}");
        EXPECT_EQ(KVConfig::getIntValue("i_x", 9), 9);
        bool found = false;
        // The reason is searched for as a part of the line and at error level, which leaves the
        // rest of the wording free.
        for (const std::string& l : log.texts(plat::LogLevel::Error))
            found = found || l.find(c.reason) != std::string::npos;
        // Lines of all levels are gathered just to be printed when the check below fails.
        std::string all;
        for (const std::string& l : log.texts())
            all += l + "\n";
        EXPECT_TRUE(found) << c.reason << "\n" << all;
    }
}

TEST_F(SdkConfig, RemoteValuesReplaceLocalOnesWhole) {
    useConfig({{"o_sdk_pay_info", {{"a", 1}, {"b", 2}}}, {"s_local", "l"}, {"i_sdk_pay_mode", 1}});
    EXPECT_EQ(KVConfig::GetJsonData("o_sdk_pay_info"), Json({{"a", 1}, {"b", 2}}));
    // The remote side delivers the object as JSON text, yet the read below returns it parsed.
    // Replacement works on whole top-level keys: the local {"a": 1, "b": 2} becomes {"a": 1}, and
    // "b" is not merged back in.
    KVTessel::setServiceJsonData({{"o_sdk_pay_info", R"({"a": 1})"}, {"s_remote", "r"}});
    EXPECT_EQ(KVConfig::GetJsonData("o_sdk_pay_info"), Json({{"a", 1}}));
    // Keys the remote side does not name keep their local values, while a key known only to the
    // remote side becomes readable beside them.
    EXPECT_EQ(KVConfig::getStringValue("s_local"), "l");
    EXPECT_EQ(KVConfig::getStringValue("s_remote"), "r");
    EXPECT_EQ(KVConfig::getIntValue("i_sdk_pay_mode", 0), 1);
    // A new local configuration merges again under the same remote one.
    KVConfig::setLocalJsonData({{"s_local", "m"}});
    EXPECT_EQ(KVConfig::getStringValue("s_local"), "m");
    EXPECT_EQ(KVConfig::getStringValue("s_remote"), "r");
    // The local text shows the local layer alone: s_remote is missing although it can be read, and
    // the earlier local keys are gone because the new configuration replaced them all.
    EXPECT_EQ(KVConfig::localJsonString(), R"({"s_local":"m"})");
}

TEST_F(SdkConfig, ShippedConfigurationStartsOfflineWithTheDefaults) {
    // The offline path can be checked only when the build has no remote address, so other builds
    // skip the test instead of failing it.
    if (!build_config::sdkTesselUrl().empty()) GTEST_SKIP() << "the build names a remote address";
    EXPECT_EQ(KVConfig::getStringValue("s_game_name"), "Nightwave");
    std::optional<std::string> settled;
    KVTessel::getTrimTesselString([&](const std::string& text) { settled = text; });
    ASSERT_TRUE(settled); // at once: no request was made (the fake transport refuses any)
    // Both sides are compared as parsed JSON, so spacing and key order in the settled text do not
    // matter.
    EXPECT_EQ(Json::parse(*settled), KVConfig::GetJsonData("t_sdk_tessel_default_tessel"));
    bool unavailable = false;
    // rfind with position 0 is a test for a prefix, so whatever follows the message is accepted.
    for (const std::string& l : log.texts())
        unavailable = unavailable || l.rfind("KVSDK/Base/KVTessel: service tessel is unavailable!", 0) == 0;
    EXPECT_TRUE(unavailable);
    // Further frames run so that a request made late, after the callback, would still reach the
    // refusing transport.
    step(5);
}

TEST_F(SdkChannelInfo, MergedCapabilitiesAreBothSidesAnded) {
    // The values are picked so that some capabilities come out off: 0 for vibration and 2 for the
    // favorite guide, which shows that a nonzero value is not enough there. No key is given for
    // login, yet the sdk record has it enabled.
    useConfig({{"i_sdk_share_mode", 1},
               {"i_sdk_support_record_share", 1},
               {"i_sdk_pay_mode", 1},
               {"i_sdk_phone_vibrate", 0},
               {"i_sdk_support_open_url", 1},
               {"i_sdk_support_offical_account", 1},
               {"i_sdk_support_favorite_guide", 2},
               {"i_sdk_installShortcut_mode", 1}});
    // The order of this list has to match that of `configured` below; the vectors carry no names,
    // so a swapped entry would compare the wrong flags.
    auto flags = [](const KVChannelInfo& c) {
        return std::vector<bool>{c.isLoginEnabled,
                                 c.isShareEnabled,
                                 c.isSupportRecordShare,
                                 c.isPayEnabled,
                                 c.isSupportVibrate,
                                 c.isSupportOpenUrl,
                                 c.isSupportFollowOfficialAccount,
                                 c.isSupportFavoriteGuide,
                                 c.isSupportInstallShortcut};
    };
    const std::vector<bool> none(9, false);
    const std::vector<bool> configured = {true, true, true, true, false, true, true, false, true};
    EXPECT_EQ(flags(*KVChannelInfo::getTypeInfo(KVChannelInfo::Type::sdk)), configured);
    // The channel side still has these flags off, so the AND is false throughout even where the
    // configuration says yes.
    EXPECT_EQ(flags(*KVChannelInfo::getTypeInfo(KVChannelInfo::Type::merge)), none);
    KVChannelInfo& channel = KVChannelInfo::channelInfo();
    // With the channel flags all on, the configuration alone decides the merged result, which must
    // therefore equal the sdk record.
    channel.isLoginEnabled = channel.isShareEnabled = channel.isSupportRecordShare = channel.isPayEnabled =
        channel.isSupportVibrate = channel.isSupportOpenUrl = channel.isSupportFollowOfficialAccount =
            channel.isSupportFavoriteGuide = channel.isSupportInstallShortcut = true;
    channel.appName = "demo";
    auto merged = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::merge);
    EXPECT_EQ(flags(*merged), configured);
    EXPECT_EQ(merged->type, KVChannelInfo::Type::merge);
    EXPECT_EQ(merged->appName, "demo");
    EXPECT_TRUE(log.contains("KVSDK/Base/KVChannelInfo: Init type:channel"));
    EXPECT_TRUE(log.contains("KVSDK/Base/KVChannelInfo: Init type:sdk"));
}

TEST_F(SdkChannelInfo, RecordsComeAsCopies) {
    useConfig(Json::object());
    auto a = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::merge);
    auto b = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::merge);
    auto c = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::channel);
    ASSERT_TRUE(a && b && c);
    a->appName = "changed";
    c->appName = "also changed";
    c->isPayEnabled = true;
    // `a` and `b` come from separate calls, so a change to one must not show in the other.
    EXPECT_EQ(b->appName, "");
    // `c` was taken from the live channel record. Changing the copy leaves the original alone; to
    // change the channel itself, code has to go through channelInfo().
    EXPECT_EQ(KVChannelInfo::channelInfo().appName, "");
    EXPECT_FALSE(KVChannelInfo::channelInfo().isPayEnabled);
    EXPECT_TRUE(KVChannelInfo::channelInfo().isSupportQuorvaneEncrypt);
    // A value that is no member of the enum yields nullopt, not a default record.
    EXPECT_EQ(KVChannelInfo::getTypeInfo(static_cast<KVChannelInfo::Type>(7)), std::nullopt);
}

TEST_F(SdkChannelInfo, RemotePayModeTurnsPayOff) {
    useConfig({{"i_sdk_pay_mode", 1}});
    EXPECT_TRUE(KVChannelInfo::getTypeInfo(KVChannelInfo::Type::sdk)->isPayEnabled);
    // The remote "0" is text but reads as the integer 0, unlike local text, which gives the
    // default. The default of 1 in the next line would expose a failed read.
    KVTessel::setServiceJsonData({{"i_sdk_pay_mode", "0"}});
    EXPECT_EQ(KVConfig::getIntValue("i_sdk_pay_mode", 1), 0);
    // The sdk record is asked for again after the remote values arrived, so it must follow the
    // merged configuration and not repeat the earlier answer.
    EXPECT_FALSE(KVChannelInfo::getTypeInfo(KVChannelInfo::Type::sdk)->isPayEnabled);
}
