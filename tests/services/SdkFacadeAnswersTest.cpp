// The facade's answer handlers, fed by the stand-in through the desktop channel and the bridge:
// events, save keys and state; the channel information and the remote configuration.
#include "SdkFacadeFixture.h"

#include "core/FileRecord.h"
#include "core/db.h"
#include "services/SdkBridge.h"
#include "ui/PanelSplash.h"

using plat::Json;

namespace {

using sdktest::SdkFacadeFixture;

// Events watched for every SdkFacadeAnswers test. Each one is recorded in seen as its name,
// followed by its payload text if it has one. At namespace scope the list's backing array lives as
// long as the list itself, so keeping an initializer_list here does not dangle.
const std::initializer_list<const char*> kFacadeEvents = {
    BASE_MSG::SDK_TESSEL_CHANGED,
    BASE_MSG::SDK_VIDEO_SHARE_SUC,
    BASE_MSG::SDK_VIDEO_SHARE_FAIL,
    BASE_MSG::SDK_INSTALL_SHORTCUT_SUC,
    BASE_MSG::SDK_GET_SHORTCUT_STATE_SUC,
    BASE_MSG::SDK_SHARE_SUC,
    BASE_MSG::SDK_SHARE_FAIL,
    BASE_MSG::SDK_OPEN_JUMP_RESULT,
    BASE_MSG::SDK_JUMP_GAME_SUC,
    BASE_MSG::SDK_JUMP_GAME_REWARD,
    BASE_MSG::SDK_USE_CDK_SUC,
    BASE_MSG::SDK_PAY_GOODS_SUC,
};

class SdkFacadeAnswers : public SdkFacadeFixture {
  protected:
    // Watching begins after the base SetUp, so the events expected in seen are those the test
    // itself causes.
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        watch(kFacadeEvents);
    }
};

// The test registers nothing itself; the handlers come from the facade that the fixture has
// already started.
TEST_F(SdkFacadeAnswers, EveryAnswerPathHasItsHandler) {
    for (const char* path :
         {"/c/channelInfoResult", "/c/getBaseChannelInfoResult", "/c/tesselInfoResult",
          "/c/recorderGameVideoResult", "/c/shareGameVideoResult", "/c/installShortcutResult",
          "/c/getShortcutStateResult", "/c/shareResult", "/c/openJumpResult", "/c/jumpOtherGameResult",
          "/c/jumpOtherGameRewardResult", "/c/useCdkey", "/c/payResult", "/c/prePayResult"})
        EXPECT_TRUE(SdkBridge::hasCmd(path)) << path;
    // A second facade keeps the first handlers.
    log.clear();
    // Creating another mgrSdk runs its registrations again, and the bridge refuses each duplicate
    // path with a warning. One path is checked as a sample.
    world().createObject("Second")->addComponent<mgrSdk>();
    EXPECT_TRUE(log.contains("the cmd has registed:/c/payResult"));
}

// One pushed message with everything it may cause. The deltas default to 0, so a row that leaves
// them out asserts that no items were given.
struct AnswerCase {
    const char* name;
    const char* message;
    std::vector<std::string> events;
    const char* logLine;  // "" for none
    int coinDelta = 0;    // item "2"
    int diamondDelta = 0; // item "1"
};

TEST_F(SdkFacadeAnswers, AnswersTurnIntoEventsAndState) {
    // Code 1 is success and the other codes used here fail: share answers 0 and 3 raise the FAIL
    // events, while failed jumps raise nothing and only log. Share userData is plain text, but
    // jump userData is passed on as a JSON value, so a text payload shows its quotes, as in "r1".
    // In single:2 the number is the count of jumpInfo entries. Each reward pair is item then
    // amount: [2,100] adds 100 of item 2, and the following [1,5] is ignored, leaving item 1
    // unchanged.
    const std::vector<AnswerCase> cases = {
        {"video shared",
         R"({"cmd":"/c/shareGameVideoResult","data":{"code":1,"userData":"v1"}})",
         {"SDK_VIDEO_SHARE_SUC v1"},
         "分享视频成功"},
        {"video share failed",
         R"({"cmd":"/c/shareGameVideoResult","data":{"code":0,"userData":"v2"}})",
         {"SDK_VIDEO_SHARE_FAIL v2"},
         "分享视频失败"},
        {"recording answer", R"({"cmd":"/c/recorderGameVideoResult","data":{"code":0}})", {}, ""},
        {"share", R"({"cmd":"/c/shareResult","data":{"code":1,"userData":"s1"}})", {"SDK_SHARE_SUC s1"}, ""},
        {"share failed",
         R"({"cmd":"/c/shareResult","data":{"code":3,"userData":"s2"}})",
         {"SDK_SHARE_FAIL s2"},
         ""},
        {"cross-promotion list",
         R"({"cmd":"/c/openJumpResult","data":{"code":1,"type":"single","jumpInfo":[{"index":"g1"},{"index":"g2"}]}})",
         {"SDK_OPEN_JUMP_RESULT single:2"},
         ""},
        {"cross-promotion list failed",
         R"({"cmd":"/c/openJumpResult","data":{"code":0,"type":"single","msg":"busy"}})",
         {},
         "互推列表获取失败：singlebusy"},
        {"jumped",
         R"({"cmd":"/c/jumpOtherGameResult","data":{"code":1,"userData":{"from":"menu"}}})",
         {R"(SDK_JUMP_GAME_SUC {"from":"menu"})"},
         ""},
        {"jump failed",
         R"({"cmd":"/c/jumpOtherGameResult","data":{"code":0,"msg":"no such game"}})",
         {},
         "no such game"},
        {"rewarded jump: the first pair only",
         R"({"cmd":"/c/jumpOtherGameRewardResult","data":{"code":1,"userData":"r1","rewards":[[2,100],[1,5]]}})",
         {"SDK_JUMP_GAME_REWARD \"r1\""},
         "",
         100,
         0},
        {"rewarded jump without pairs",
         R"({"cmd":"/c/jumpOtherGameRewardResult","data":{"code":1,"userData":"r2","rewards":[]}})",
         {"SDK_JUMP_GAME_REWARD \"r2\""},
         ""},
        {"rewarded jump without a rewards member",
         R"({"cmd":"/c/jumpOtherGameRewardResult","data":{"code":1,"userData":"r3"}})",
         {"SDK_JUMP_GAME_REWARD \"r3\""},
         ""},
        {"rewarded jump with a short pair",
         R"({"cmd":"/c/jumpOtherGameRewardResult","data":{"code":1,"userData":"r4","rewards":[[2]]}})",
         {"SDK_JUMP_GAME_REWARD \"r4\""},
         "onJumpOtherGameRewardResult: the reward pair has fewer than two numbers"},
        {"rewarded jump refused",
         R"({"cmd":"/c/jumpOtherGameRewardResult","data":{"code":0,"msg":"taken","rewards":[[2,100]]}})",
         {},
         "onJumpOtherGameRewardResult no reward:taken"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        log.clear();
        // Amounts are read anew for each case because rewards from earlier rows stay in the save.
        const int coin = amount("2"), diamond = amount("1");
        ASSERT_TRUE(standin->push(Json::parse(c.message)));
        // The pushed message has to be let through to the handlers before anything is compared.
        answers();
        EXPECT_EQ(seen, c.events);
        // For a row with an empty logLine nothing is looked up here; only the check for 异常 below
        // still applies.
        if (*c.logLine) EXPECT_TRUE(log.contains(c.logLine));
        EXPECT_EQ(amount("2") - coin, c.coinDelta);
        EXPECT_EQ(amount("1") - diamond, c.diamondDelta);
        // The bridge puts this word in its line when mapping or running a command fails. A row
        // could otherwise match an empty event list just because its handler threw.
        EXPECT_FALSE(logged("异常"));
    }
}

TEST_F(SdkFacadeAnswers, AShortcutIsStoredForCodesOneAndTwoOnly) {
    // The refused codes run first and a stored one last, so the record checked after the loop
    // still holds the value written for code 1.
    const std::vector<std::tuple<int, bool>> cases = {{0, false}, {3, false}, {2, true}, {1, true}};
    for (const auto& [code, stored] : cases) {
        SCOPED_TRACE(code);
        // Clears what an earlier round stored; without it the round for code 1 would pass on the
        // record left by code 2.
        FileRecord::setData(mgrSdk::RECORD_INSTALL_SHORTCUT, "");
        seen.clear();
        log.clear();
        standin->answerWith("/c/installShortcut", "/c/installShortcutResult",
                            Json{{"userData", "$req.userData"}, {"msg", "full"}, {"code", code}}, 1);
        mgrSdk::installShortcut("menu");
        answers();
        EXPECT_EQ(mgrSdk::isInstallShortcut(), stored);
        EXPECT_EQ(seen, stored ? std::vector<std::string>{"SDK_INSTALL_SHORTCUT_SUC menu"}
                               : std::vector<std::string>{});
        EXPECT_EQ(log.contains("添加到桌面失败:full"), !stored);
    }
    EXPECT_EQ(FileRecord::getData(mgrSdk::RECORD_INSTALL_SHORTCUT), "1");
    // The splash screen's add-to-desktop button asks the same.
    ASSERT_TRUE(PanelSplash::isInstallShortcut);
    EXPECT_TRUE(PanelSplash::isInstallShortcut());
    ASSERT_TRUE(PanelSplash::canRewardJumpOtherGame);
    // Compared with the facade's own answer rather than a fixed value, so this holds whatever the
    // switch list currently says.
    EXPECT_EQ(PanelSplash::canRewardJumpOtherGame(), mgrSdk::canRewardJumpOtherGame());
}

// The first answer has code 0, which other handlers treat as failure, yet its state 0 still
// switches support off and the event is still raised. bHasPrompt decides between the payloads
// no-prompt and prompt.
TEST_F(SdkFacadeAnswers, TheShortcutStateSetsTheChannelsSupportWhateverTheCode) {
    ASSERT_TRUE(db::tessel_db::isSupportInstallShortcut); // the channel information said so
    standin->answerWith("/c/getShortcutState", "/c/getShortcutStateResult",
                        Json{{"code", 0}, {"state", 0}, {"bHasPrompt", false}}, 1);
    mgrSdk::getShortcutState("x");
    answers();
    EXPECT_FALSE(db::tessel_db::isSupportInstallShortcut);
    // Setting an answer for the same command again takes the place of the first one, so the second
    // request gets state 1.
    standin->answerWith("/c/getShortcutState", "/c/getShortcutStateResult",
                        Json{{"code", 1}, {"state", 1}, {"bHasPrompt", true}}, 1);
    mgrSdk::getShortcutState("x");
    answers();
    EXPECT_TRUE(db::tessel_db::isSupportInstallShortcut);
    EXPECT_EQ(seen, (std::vector<std::string>{"SDK_GET_SHORTCUT_STATE_SUC no-prompt",
                                              "SDK_GET_SHORTCUT_STATE_SUC prompt"}));
}

TEST_F(SdkFacadeAnswers, TheStandinAnswersAJumpAndARewardedJump) {
    // Read before both jumps, so the final difference of 100 also shows that the plain jump paid
    // nothing.
    const int coin = amount("2");
    mgrSdk::jumpOtherGame("game408", "single", "plain");
    answers();
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_JUMP_GAME_SUC \"plain\""});
    EXPECT_TRUE(log.contains("jumpOtherGame:game408"));
    seen.clear();
    mgrSdk::jumpOtherGame("game409", "reward", "paid");
    answers();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"SDK_JUMP_GAME_SUC \"paid\"", "SDK_JUMP_GAME_REWARD \"paid\""}));
    EXPECT_EQ(amount("2") - coin, 100);
}

TEST_F(SdkFacadeAnswers, DebugBuildsFakeTheShareAnswersOnTimers) {
    build_config::DEBUG_MODE = true;
    // With both requests silenced, the events below can come only from the facade's debug timers.
    standin->silence("/c/openShare");
    standin->silence("/c/shareGameVideo");
    mgrVideoRecorder::lastRecordVideoTime = 20;
    mgrSdk::share("s");
    mgrSdk::shareVideo("v", "tag");
    // The step counts bracket each timer at 60 steps a second. The faked share answer falls
    // between 24 and 36 steps and is a failure; the faked video answer falls between 36 and 66
    // steps and is a success with a tip.
    step(24); // 0.4 s
    EXPECT_TRUE(seen.empty());
    step(12); // 0.6 s
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_SHARE_FAIL s"});
    step(30); // 1.1 s
    EXPECT_EQ(seen, (std::vector<std::string>{"SDK_SHARE_FAIL s", "SDK_VIDEO_SHARE_SUC v",
                                              "UI_SHOW_TIP [debug]:视频分享成功"}));
}

TEST_F(SdkFacadeAnswers, ADebugSetVersionDoesNotWaitForTheChannel) {
    // Start-up has already received its channel information, so the wait can be observed only
    // after a fresh launch.
    relaunch();
    standin->silence("/c/setVersion");
    build_config::DEBUG_MODE = true;
    mgrSdk::setVersion();
    EXPECT_TRUE(mgrSdk::isChnResult);
    EXPECT_TRUE(log.contains("---> debug模式"));
    step(2);
    // Debug mode skips the waiting, not the request: it is still sent exactly once.
    EXPECT_EQ(standin->countReceived("/c/setVersion"), 1u);
}

TEST_F(SdkFacadeAnswers, CanShareAndCanRewardJumpReadTheSwitchList) {
    struct Case {
        bool shareEnabled;
        std::vector<int32_t> functions;
        bool share, rewardJump;
    };
    // canShare needs both isShareEnabled and a 1 in the first entry; canRewardJumpOtherGame looks
    // at the tenth entry alone. Nine ones therefore allow sharing but no rewarded jump, and a list
    // too short for an entry reads as that function being off.
    const std::vector<Case> cases = {
        {true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true, true},
        {false, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false, true},
        {true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, false},
        {true, {1, 1, 1, 1, 1, 1, 1, 1, 1}, true, false}, // nine entries
        {true, {}, false, false},
    };
    for (const Case& c : cases) {
        db::tessel_db::isShareEnabled = c.shareEnabled;
        db::tessel_db::some_function = c.functions;
        EXPECT_EQ(mgrSdk::canShare(), c.share) << c.functions.size();
        EXPECT_EQ(mgrSdk::canRewardJumpOtherGame(), c.rewardJump) << c.functions.size();
    }
}

// ---- channel information -------------------------------------------------------------------

class ChannelInfo : public SdkFacadeFixture {};

// Each name is used twice, as a member of the channel message and as a field of tessel_db, so
// renaming it on one side only makes the test fail.
const std::vector<const char*> kCapabilities = {
    "isAbout",
    "isThirdExit",
    "isShareEnabled",
    "isPayEnabled",
    "isKVMoreGame",
    "isUseSdkRank",
    "isWebView",
    "isShowUrlAdIcon",
    "isSupportRecordShare",
    "isSupportInstallShortcut",
    "isSupportFindMinigames",
    "isSupportRecommendationBtn",
    "is4399Watermark",
    "isJumpLeisureEnabled",
    "isSupportFollowOfficialAccount",
    "isSupportFavoriteGuide",
    "isShowAgeLevelInfo",
};

TEST_F(ChannelInfo, TheStandinSendsEveryCapabilityAndTheTableTakesThem) {
    const SdkStandin::Received* req = standin->lastReceived("/c/setVersion");
    ASSERT_NE(req, nullptr);
    const SdkStandin::Rule* rule = nullptr;
    for (const auto& r : standin->profile().rules)
        if (r.cmd == "/c/setVersion" && !r.replies.empty()) rule = &r;
    ASSERT_NE(rule, nullptr);
    const Json& data = rule->replies[0].json->at("data");
    for (const char* name : kCapabilities) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(data.contains(name));
        ASSERT_TRUE(data[name].is_boolean());
        const db::StaticField* f = db::tessel_db::field(name);
        // Checked before the cast below: a name unknown to the table would otherwise mean reading
        // through a null pointer.
        ASSERT_NE(f, nullptr);
        // The field's pointer carries no type, so this cast is right only while every name in
        // kCapabilities belongs to a bool field.
        EXPECT_EQ(*static_cast<bool*>(f->ptr), data[name].get<bool>());
    }
    EXPECT_EQ(mgrSdk::uuid, data["uuid"]);
    EXPECT_EQ(mgrSdk::h5_channel, "desktop");
    ASSERT_TRUE(mgrSdk::baseChannelInfo);
    EXPECT_EQ(mgrSdk::baseChannelInfo->gameLanguage, "en");
}

TEST_F(ChannelInfo, AMissingMemberReadsFalseAndTheRemoteValueWinsOverTheChannels) {
    // Starting from true is what gives the later false its meaning: the message does not mention
    // isPayEnabled, and channel information resets what it leaves out.
    ASSERT_TRUE(db::tessel_db::isPayEnabled);
    watch({BASE_MSG::SDK_TESSEL_CHANGED});
    // tesselInfo is a JSON text nested in the message. The channel part says isShareEnabled is
    // false, the nested part says true, and the nested value stands. Its "30" is a text that
    // becomes the int 30.
    ASSERT_TRUE(standin->push(Json::parse(R"({"cmd":"/c/channelInfoResult","data":{
        "isShareEnabled": false, "appName": "", "uuid": "dev-2", "ageLevelInfo": "12+",
        "jumpInfo": [{"index": "game500", "rewards": [[1, 5]]}],
        "tesselInfo": "{\"isShareEnabled\": true, \"pop_review_ratio\": \"30\"}"}})")));
    answers();
    EXPECT_FALSE(db::tessel_db::isPayEnabled);
    EXPECT_TRUE(db::tessel_db::isShareEnabled);
    EXPECT_EQ(db::tessel_db::pop_review_ratio, 30);
    EXPECT_EQ(db::tessel_db::ageLevelInfo, "12+");
    EXPECT_EQ(mgrSdk::uuid, "dev-2");
    EXPECT_EQ(mgrSdk::h5_channel, "desktop"); // an empty appName keeps the last one
    ASSERT_EQ(mgrSdk::_testJumpInfo.size(), 1u);
    EXPECT_EQ(mgrSdk::_testJumpInfo[0].index, "game500");
    // The channel part and the nested part together raise a single event.
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_TESSEL_CHANGED"});
}

// ---- remote configuration --------------------------------------------------------------------

class RemoteConfig : public SdkFacadeFixture {};

TEST_F(RemoteConfig, FieldsAreConvertedByTheirTypes) {
    watch({BASE_MSG::SDK_TESSEL_CHANGED});
    // Set to false first so that the true found afterwards must come from the text.
    db::tessel_db::isShareEnabled = false;
    // Values are mostly texts converted by the type of the target field: "2.5" to a float, and
    // lists split at semicolons, into numbers for some_function and into texts for hide_role. A
    // key without a field is skipped and does not stop the rest.
    const std::string good =
        R"({"ad_inst_cd":"2.5","some_function":"1;0;0;0;0;0;0;0;0;1","isShareEnabled":true,"hide_role":"3;4","unknown_key":"1"})";
    mgrSdk::hotfixTessel_V6(good);
    EXPECT_FLOAT_EQ(db::tessel_db::ad_inst_cd, 2.5f);
    EXPECT_EQ(db::tessel_db::some_function, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(db::tessel_db::isShareEnabled);
    EXPECT_EQ(db::tessel_db::hide_role, (std::vector<std::string>{"3", "4"}));
    // The new list ends with 1 as its tenth entry, the one this query reads.
    EXPECT_TRUE(mgrSdk::canRewardJumpOtherGame());
    // A bool given as a text is refused on its own; the others still apply.
    db::tessel_db::isShareEnabled = false;
    log.clear();
    mgrSdk::hotfixTessel_V6(R"({"ad_inst_cd":"4","isShareEnabled":"1","hide_role":""})");
    EXPECT_FALSE(db::tessel_db::isShareEnabled);
    EXPECT_TRUE(log.contains("解析tessel字段[isShareEnabled]失败"));
    EXPECT_FLOAT_EQ(db::tessel_db::ad_inst_cd, 4.0f);
    // An empty text gives an empty list, not a list holding one empty text.
    EXPECT_TRUE(db::tessel_db::hide_role.empty());
    // One event for each call, even though the second call had a field refused.
    EXPECT_EQ(seen, (std::vector<std::string>{"SDK_TESSEL_CHANGED", "SDK_TESSEL_CHANGED"}));
}

TEST_F(RemoteConfig, ABrokenOrEmptyTextChangesNothingAndIsStillAnnounced) {
    watch({BASE_MSG::SDK_TESSEL_CHANGED});
    // A known value that none of the three texts contains, so any overwrite or reset would show.
    db::tessel_db::pop_review_ratio = 7;
    for (const char* text : {"", "{not json", "[1,2]"}) {
        SCOPED_TRACE(text);
        seen.clear();
        mgrSdk::hotfixTessel_V6(text);
        EXPECT_EQ(db::tessel_db::pop_review_ratio, 7);
        // Listeners are told even when nothing was applied, so the event does not prove that a
        // value changed.
        EXPECT_EQ(seen, std::vector<std::string>{"SDK_TESSEL_CHANGED"});
    }
    // The log line quotes the text it could not read between square brackets, here {not json.
    EXPECT_TRUE(logged("hot fix tessel [{not json] error:"));
}

// A push works as a patch, unlike channel information, where an absent member reads as false:
// b_defaultUnlock is not named and keeps its 1.
TEST_F(RemoteConfig, APushOverwritesOnlyTheFieldsItNames) {
    watch({BASE_MSG::SDK_TESSEL_CHANGED});
    db::tessel_db::b_defaultUnlock = 1;
    // The raw string makes tesselInfo a text holding JSON, the form the handler expects, rather
    // than a nested object.
    ASSERT_TRUE(standin->push(
        Json{{"cmd", "/c/tesselInfoResult"}, {"data", {{"tesselInfo", R"({"pop_review_ratio":"100"})"}}}}));
    answers();
    EXPECT_EQ(db::tessel_db::pop_review_ratio, 100);
    EXPECT_EQ(db::tessel_db::b_defaultUnlock, 1);
    EXPECT_EQ(seen, std::vector<std::string>{"SDK_TESSEL_CHANGED"});
}

} // namespace
