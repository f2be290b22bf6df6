// The bridge end to end: SdkBridge -> middleware -> AndroidBridge -> the desktop Java channel ->
// the stand-in, and back as engine messages to "KVAndroidBridge".
#include <gtest/gtest.h>

#include "core/FileRecord.h"
#include "platform/net/JavaChannel.h"
#include "platform/sys/FileSys.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"
#include "services/SdkStruct.h"
#include "support/EngineFixture.h"

using namespace SdkStruct;
using plat::Json;

namespace {

class SdkStandinTest : public nwtest::EngineFixture {
  protected:
    // Starts the bridge over the stand-in with the named profile.
    SdkStandin& start(const std::string& profile = "default") {
        auto p = SdkStandin::loadProfile(engine(), profile);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // A profile that fails to load is reported here and an empty one is installed, so the
        // returned reference still has an object behind it.
        EXPECT_TRUE(p) << profile;
        SdkStandin* s = SdkStandin::install(engine(), p ? std::move(*p) : SdkStandin::Profile{});
        SdkBridge::init();
        return *s;
    }
    // Matches only the start of each warning, so lines that differ in their ending, such as the
    // seconds waited, are counted together.
    size_t warningsStartingWith(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& t : log.texts(plat::LogLevel::Warn))
            n += t.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(SdkStandinTest, InitLeadsToTheStartAllowanceAndTheReceiverIsTold) {
    SdkStandin& s = start();
    // No frame is stepped after start(), so the allowance must already be there when init returns.
    EXPECT_TRUE(SdkBridge::isAllowStartGame());
    EXPECT_EQ(s.receiver(), "KVAndroidBridge.android2ostrel");
    EXPECT_TRUE(log.contains("KVAndroidBridge android inited."));
}

TEST_F(SdkStandinTest, SetVersionIsAnsweredWithTheChannelInformationInALaterFrame) {
    start();
    std::vector<R_channelInfoResult> got;
    std::vector<uint64_t> frames;
    SdkBridge::registerCmd<R_channelInfoResult>("/c/channelInfoResult", [&](const R_channelInfoResult& r) {
        got.push_back(r);
        frames.push_back(engine().frameCount());
    });
    // Also the raw data, to see every capability present.
    std::vector<Json> raw;
    // A handler without a type gets the data as plain JSON, which also shows members that a typed
    // result might not have.
    SdkBridge::registerCmd("/c/getBaseChannelInfoResult", [&](const Json& j) { raw.push_back(j); });
    const uint64_t sentAt = engine().frameCount();
    SdkBridge::sendToSdk("/c/getBaseChannelInfo");
    SdkBridge::sendToSdk("/c/setVersion");
    EXPECT_TRUE(got.empty()); // never inside the call
    ASSERT_TRUE(stepUntil([&] { return !got.empty(); }, 60));
    // At least two frames must lie between request and answer: sent in frame 100, it may arrive in
    // frame 102 at the earliest.
    EXPECT_GT(frames[0], sentAt + 1);
    const R_channelInfoResult& r = got[0];
    EXPECT_TRUE(r.isPayEnabled);
    EXPECT_FALSE(r.isThirdExit);
    EXPECT_TRUE(r.isSupportInstallShortcut);
    EXPECT_EQ(r.uuid, "00000000-0000-4000-8000-000000000407");
    std::string why;
    // tesselInfo is JSON text inside a JSON string, so it needs a second parse. Its values are
    // texts too, hence "1" and not 1 below.
    auto tessel = SdkBridge::readJson(r.tesselInfo.value_or(""), why);
    ASSERT_TRUE(tessel && tessel->is_object()) << why;
    EXPECT_EQ((*tessel)["b_defaultUnlock"], "1");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0]["gameLanguage"], "en");
    EXPECT_FALSE(SdkBridge::isWaitingFor("/c/channelInfoResult"));
    // Every capability is sent.
    SdkStandin* s = SdkStandin::current();
    ASSERT_NE(s, nullptr);
    // Depends on the order of the default profile: its second rule must be the one whose first
    // reply carries the channel information. Moving rules there breaks this line.
    const Json& data = s->profile().rules[1].replies[0].json->at("data");
    // Walks the members declared for the struct, so one added to R_channelInfoResult but not to
    // the default profile fails here by name.
    for (const auto& f : plat::fieldsOf<R_channelInfoResult>().fields())
        EXPECT_TRUE(data.contains(std::string(f.name))) << f.name;
}

TEST_F(SdkStandinTest, UserDataComesBackByteForByte) {
    start();
    std::vector<R_openAdvResult> ads;
    std::vector<R_installShortcutResult> shortcuts;
    std::vector<R_openPay> pays;
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult",
                                            [&](const R_openAdvResult& r) { ads.push_back(r); });
    SdkBridge::registerCmd<R_installShortcutResult>(
        "/c/installShortcutResult", [&](const R_installShortcutResult& r) { shortcuts.push_back(r); });
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [&](const R_openPay& r) { pays.push_back(r); });
    // Texts that a careless trip through JSON would change: quotes and slashes already escaped
    // once, a character outside the 16-bit range, control characters and a zero byte. The explicit
    // length 10 is 3 + 1 + 6; without it the string would end at "nul". Empty text and no value
    // are both listed because they must stay different.
    const std::vector<plat::OptString> userData = {
        plat::toJsonText(AdvUserData{"revieve", std::nullopt, false}),
        plat::toJsonText(AdvUserData{"double_coin", "p\"1\\/", true}),
        "",
        "none",
        "汉字 \xF0\x9F\x8E\xAE tab\t nl\n ctl\x01",
        std::string("nul\0inside", 10),
        std::nullopt,
    };
    for (const auto& u : userData) {
        SdkBridge::sendToSdk("/c/openAdv", C_openAdv{"ad", u, "tag"});
        SdkBridge::sendToSdk("/c/installShortcut", C_installShortcut{u});
    }
    SdkBridge::sendToSdk("/c/openPay", C_openPay{"pay.code.6", "goods_6"});
    // The purchase is sent last, so its answer marks the point where the seven adverts and seven
    // shortcuts before it must have been answered too.
    ASSERT_TRUE(stepUntil([&] { return pays.size() == 1; }, 60));
    ASSERT_EQ(ads.size(), userData.size());
    ASSERT_EQ(shortcuts.size(), userData.size());
    for (size_t i = 0; i < userData.size(); ++i) {
        // Compares by index, so this also requires the answers to come in the order of the
        // requests.
        EXPECT_EQ(ads[i].userData, userData[i]) << i;
        EXPECT_EQ(ads[i].code, 1);
        EXPECT_EQ(shortcuts[i].userData, userData[i]) << i;
    }
    EXPECT_EQ(pays[0].userData, "goods_6");
    EXPECT_EQ(pays[0].payId, "pay.code.6");
    EXPECT_EQ(pays[0].code, 1);
}

TEST_F(SdkStandinTest, ANeverAnsweringProfileLeavesTheHandlerUncalledAndWarns) {
    start("nochannel");
    int calls = 0;
    SdkBridge::registerCmd<R_channelInfoResult>("/c/channelInfoResult",
                                                [&](const R_channelInfoResult&) { ++calls; });
    SdkBridge::sendToSdk("/c/setVersion");
    // Stops just before the number of seconds, so that the same prefix counts both the first and
    // the repeated warning.
    const std::string warning =
        "SdkBridge: still waiting for the channel information (/c/channelInfoResult) after ";
    // At 60 frames a second this is 302 frames, two past the 5 s mark, so the first warning is out
    // and a second is not yet due.
    step(60 * 5 + 2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(warningsStartingWith(warning), 1u);
    EXPECT_TRUE(log.contains(warning + "5 s"));
    // Brings the total to 602 frames, just past 10 s. Exactly two warnings show that the bridge
    // repeats it every five seconds and not every frame.
    step(60 * 5);
    EXPECT_EQ(warningsStartingWith(warning), 2u);
    EXPECT_EQ(calls, 0);
    // Waiting does not make the bridge send the request again.
    EXPECT_EQ(SdkStandin::current()->countReceived("/c/setVersion"), 1u);
}

// Per-command scripts: success, failure with and without a message, an unknown code, a delay.
TEST_F(SdkStandinTest, ScriptedResultsTakePrecedenceInOrder) {
    SdkStandin& s = start();
    // Rules for the same command are used in the order written, and "times":1 uses one up after a
    // single request. So "a" gets code 0 with a message, "b" code 0 without one, "c" code 7, and
    // "d" finds no script left and goes to the profile. "$req.userData" is filled in from the
    // request being answered.
    ASSERT_TRUE(s.addRules(R"([
        {"cmd":"/c/openAdv","times":1,"replies":[{"json":{"cmd":"/c/openAdvResult","data":{"code":0,"userData":"$req.userData","msg":"no fill"}}}]},
        {"cmd":"/c/openAdv","times":1,"replies":[{"json":{"cmd":"/c/openAdvResult","data":{"code":0,"userData":"$req.userData"}}}]},
        {"cmd":"/c/openAdv","times":1,"replies":[{"json":{"cmd":"/c/openAdvResult","data":{"code":7,"userData":"$req.userData","msg":""}}}]},
        {"cmd":"/c/openPay","replies":[{"frames":30,"json":{"cmd":"/c/payResult","data":{"code":1,"userData":"$req.userData"}}}]}
    ])"));
    std::vector<R_openAdvResult> ads;
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult",
                                            [&](const R_openAdvResult& r) { ads.push_back(r); });
    int pays = 0;
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [&](const R_openPay&) { ++pays; });
    for (const char* u : {"a", "b", "c", "d"})
        SdkBridge::sendToSdk("/c/openAdv", C_openAdv{"ad", u, ""});
    SdkBridge::sendToSdk("/c/openPay", C_openPay{"p", "g"});
    // Enough frames for the adverts but fewer than the 30 the purchase reply is held back, so its
    // count must still be 0. The second 20 bring the total to 40, past that delay.
    step(20);
    ASSERT_EQ(ads.size(), 4u);
    EXPECT_EQ(ads[0].code, 0);
    EXPECT_EQ(ads[0].msg, "no fill");
    EXPECT_EQ(ads[1].code, 0);
    // A message left out of the reply arrives as no value, not as empty text.
    EXPECT_EQ(ads[1].msg, std::nullopt);
    EXPECT_EQ(ads[2].code, 7);
    EXPECT_EQ(ads[3].code, 1); // the profile's own rule again
    EXPECT_EQ(ads[3].userData, "d");
    EXPECT_EQ(pays, 0);
    step(20);
    EXPECT_EQ(pays, 1);
}

TEST_F(SdkStandinTest, NativeAdsGetTheirContentsByAdType) {
    SdkStandin& s = start();
    s.setAdvTypeResolver([](const std::string& advId, const std::string&) {
        return advId == "ad.banner" ? std::string("banner") : std::string();
    });
    // Both handlers write to this one list, which makes the order between the two kinds of answer
    // visible.
    std::vector<std::string> order;
    std::optional<R_openNativeAdvResult> native;
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult", [&](const R_openAdvResult& r) {
        order.push_back("show:" + r.userData.value_or(""));
    });
    SdkBridge::registerCmd<R_openNativeAdvResult>("/c/openNativeAdvResult",
                                                  [&](const R_openNativeAdvResult& r) {
                                                      order.push_back("native:" + r.userData.value_or(""));
                                                      native = r;
                                                  });
    const std::string banner = plat::toJsonText(AdvUserData{"main_banner", std::nullopt, false});
    SdkBridge::sendToSdk("/c/openAdv", C_openAdv{"ad.banner", banner, ""});
    SdkBridge::sendToSdk("/c/openAdv", C_openAdv{"ad.video", "v", ""});
    step(20);
    // The banner gets two answers, the show result first and its contents after it, both with the
    // userData of the request. The video gets the show result alone.
    EXPECT_EQ(order, (std::vector<std::string>{"show:" + banner, "native:" + banner, "show:v"}));
    ASSERT_TRUE(native);
    EXPECT_EQ(native->code, 1);
    ASSERT_TRUE(native->nativeData);
    EXPECT_TRUE(native->nativeData->title.has_value());
    EXPECT_TRUE(native->nativeData->targetTitle.has_value());
}

TEST_F(SdkStandinTest, TheJumpListEchoesTheRequestedType) {
    start();
    std::vector<R_openJumpGame> got;
    SdkBridge::registerCmd<R_openJumpGame>("/c/openJumpResult",
                                           [&](const R_openJumpGame& r) { got.push_back(r); });
    SdkBridge::sendToSdk("/c/openJump", C_openJumpGame{"game407", "reward", 0});
    SdkBridge::sendToSdk("/c/openJump", C_openJumpGame{"game407", "single", 0});
    step(20);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, "reward");
    EXPECT_EQ(got[1].type, "single");
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(got[0].jumpInfo.empty());
    for (const auto& j : got[0].jumpInfo)
        EXPECT_FALSE(j.rewards.empty());
}

TEST_F(SdkStandinTest, GiftCodesAnswerOnTheSamePathInBothCodeForms) {
    start();
    std::vector<Json> got;
    // The answer uses the path of the request itself, with no separate result path. It is read as
    // plain JSON because the type of "data" depends on the outcome: a list for an accepted code, a
    // text for a refused one.
    SdkBridge::registerCmd("/c/useCdkey", [&](const Json& j) { got.push_back(j); });
    SdkBridge::sendToSdk("/c/useCdkey", C_useCdkey{"uid", "GOOD", "0"});
    SdkBridge::sendToSdk("/c/useCdkey", C_useCdkey{"uid", "INVALID", "0"});
    step(20);
    ASSERT_EQ(got.size(), 2u);
    // The code is a text here, unlike the numeric codes of the advert and purchase results.
    EXPECT_EQ(got[0]["code"], "1");
    EXPECT_TRUE(got[0]["data"].is_array());
    EXPECT_EQ(got[1]["code"], "-1");
    EXPECT_TRUE(got[1]["data"].is_string());
}

TEST_F(SdkStandinTest, PushedMessagesArriveUnaskedAndTheLogKeepsWhatWasReceived) {
    SdkStandin& s = start();
    std::vector<std::string> tessel;
    SdkBridge::registerCmd<R_tesselInfoResult>("/c/tesselInfoResult", [&](const R_tesselInfoResult& r) {
        tessel.push_back(r.tesselInfo.value_or(""));
    });
    // Accepted now but delivered after 0.5 s, which is 30 frames at 60 a second: still absent
    // after the first 20 frames, there after 40.
    EXPECT_TRUE(s.push(
        Json{{"cmd", "/c/tesselInfoResult"}, {"data", {{"tesselInfo", "{\"free_adv_count\":\"9\"}"}}}}, 0.5));
    // push() reports a refusal through its return value; a message whose data is null is not
    // taken.
    EXPECT_FALSE(s.push(Json{{"cmd", "/c/prePayResult"}, {"data", nullptr}}));
    step(20);
    EXPECT_TRUE(tessel.empty());
    step(20);
    EXPECT_EQ(tessel, std::vector<std::string>{"{\"free_adv_count\":\"9\"}"});

    SdkBridge::sendToSdk("/c/postQuorvane", std::vector<std::string>{"commonEvent", "10001", "0", "0", "0"});
    SdkBridge::sendToSdk("/c/exitGame");
    // No frame is stepped after sending, so requests are recorded during the call itself. The list
    // is exact: neither the start-up nor the pushed message appears among the received commands.
    EXPECT_EQ(s.receivedCmds(), (std::vector<std::string>{"/c/postQuorvane", "/c/exitGame"}));
    EXPECT_EQ(s.lastReceived("/c/postQuorvane")->quorvane,
              (std::vector<std::string>{"commonEvent", "10001", "0", "0", "0"}));
    // A command sent without data is recorded with a JSON null.
    EXPECT_TRUE(s.lastReceived("/c/exitGame")->data.is_null());
    // The channel's exit flow on the desktop: quit.
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(SdkStandinTest, ProfilesAreCheckedWhenTheyLoad) {
    struct Case {
        const char* text;
        // A part of the expected reason, searched for in the full message, so the rest of the
        // wording may change.
        const char* why;
    };
    const Case cases[] = {
        {R"({"rules":[{"cmd":"/c/a","replies":[{"json":{"cmd":"/c/b","data":null}}]}]})", "has no \"data\""},
        {R"({"rules":[{"cmd":"/c/a","replies":[{"json":{"cmd":"/c/b"}}]}]})", "has no \"data\""},
        {R"({"rules":[{"cmd":"/c/a","mode":"sometimes"}]})", "\"mode\""},
        {R"({"rules":[{"replies":[]}]})", "no text \"cmd\""},
        {R"({"base":"loop"})", "go round"},
        {R"({"base":"missing"})", "no base profile"},
        {R"([1])", "a profile is a JSON object"},
    };
    // Supplies base profiles by name. "loop" names itself as its base, so following it would never
    // end unless the parser notices the circle; any other name is unknown and gives the "no base
    // profile" reason.
    auto resolve = [](const std::string& name) -> std::optional<std::string> {
        if (name == "loop") return std::string(R"({"base":"loop"})");
        return std::nullopt;
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(SdkStandin::parseProfile(c.text, why, resolve)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " -> " << why;
    }
    // The built-in profiles load; the one without channel information keeps the default's rules.
    auto def = SdkStandin::loadProfile(engine(), "");
    // An empty name, as in the line above, selects the default profile. This one builds on the
    // same rules and adds exactly one.
    auto noch = SdkStandin::loadProfile(engine(), "nochannel");
    ASSERT_TRUE(def && noch);
    EXPECT_EQ(def->name, "default");
    EXPECT_EQ(noch->name, "nochannel");
    EXPECT_EQ(noch->rules.size(), def->rules.size() + 1);
    EXPECT_FALSE(SdkStandin::loadProfile(engine(), "no-such-profile"));
    // A profile file by path.
    const auto file = dataDir.path() / "mine.json";
    plat::FileSys::writeAllText(file, R"({"name":"mine","base":"default"})");
    // The argument may be a path as well as a built-in name. The name inside the file wins over
    // that of its base, so the result is "mine" and not "default".
    auto mine = SdkStandin::loadProfile(engine(), file.string());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->name, "mine");
}

// Repeats the set-up with a profile chosen in the engine configuration. The tests here must not
// call start(), which would install a profile of its own over the chosen one.
class SdkStandinFlagTest : public SdkStandinTest {
  protected:
    SdkStandinFlagTest() {
        config.sdkStandin = "nochannel";
        // The base class already holds an engine made with the earlier configuration, so it has to
        // be rebuilt for the changed value to count.
        resetEngine();
    }
};

TEST_F(SdkStandinFlagTest, TheCommandLinePicksTheProfile) {
    SdkBridge::init();
    ASSERT_NE(SdkStandin::current(), nullptr);
    EXPECT_EQ(SdkStandin::current()->profile().name, "nochannel");
}

// The save record through the bridge: one engine writes it, a fresh one reads it back.
TEST_F(SdkStandinTest, ARecordWrittenByOneEngineIsReadByTheNext) {
    start();
    bool read = false;
    FileRecord::init([&](bool ok) { read = ok; });
    // No frame is stepped, so the callback must have run before init returned.
    ASSERT_TRUE(read);
    EXPECT_TRUE(FileRecord::isNewRecord);
    FileRecord::setData("items_data", "{\"1\":50}");
    FileRecord::setData("sound", "0");
    // 182 frames, just over 3 s at 60 a second, give the record time to be flushed. Replacing the
    // engine while bNeedFlush is still set could lose the two values.
    step(60 * 3 + 2);
    EXPECT_FALSE(FileRecord::bNeedFlush);

    resetEngine();
    // Shows that the copy in memory is gone, so the values read below can only come from what was
    // stored.
    EXPECT_FALSE(FileRecord::record.has_value());
    SdkBridge::init();
    FileRecord::init([](bool) {});
    EXPECT_FALSE(FileRecord::isNewRecord);
    EXPECT_EQ(FileRecord::getData("items_data"), "{\"1\":50}");
    EXPECT_EQ(FileRecord::getData("sound"), "0");
    // The test never sets this entry; the record keeps it itself, and it reads 2 once the second
    // engine has opened the record.
    EXPECT_EQ(FileRecord::getData("__age__"), "2");
    EXPECT_TRUE(log.contains("---> 读取存档！"));
}

} // namespace
