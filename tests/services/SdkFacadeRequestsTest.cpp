// Every request of the facade, as the exact message text the SDK receives.
#include "SdkFacadeFixture.h"

#include <functional>

#include "ui/PanelSplash.h"

namespace {

using sdktest::SdkFacadeFixture;

class SdkFacadeRequests : public SdkFacadeFixture {};

struct RequestCase {
    const char* name;
    std::function<void()> call;
    const char* cmd;
    // The whole message, envelope included, compared as text: member order, nulls and number form
    // all count. The integer 120 given to recordGameVideo, for example, must arrive as 120.0.
    const char* text;
};

TEST_F(SdkFacadeRequests, EachCommandIsWrittenMemberForMember) {
    // The shortest length seen to pass: the refusal test below shows 14 being turned down, so
    // without this line the "share video" case might send nothing.
    mgrVideoRecorder::lastRecordVideoTime = 15;
    const std::vector<RequestCase> cases = {
        {"base channel information", [] { mgrSdk::getBaseChannelInfo(); }, "/c/getBaseChannelInfo",
         R"({"cmd":"/c/getBaseChannelInfo","data":null})"},
        {"set version", [] { mgrSdk::setVersion(); }, "/c/setVersion",
         R"({"cmd":"/c/setVersion","data":null})"},
        {"record start", [] { mgrSdk::recordGameVideo("start", 120); }, "/c/recorderGameVideo",
         R"({"cmd":"/c/recorderGameVideo","data":{"action":"start","durationTime":120.0}})"},
        {"record stop", [] { mgrSdk::recordGameVideo("stop", 120); }, "/c/recorderGameVideo",
         R"({"cmd":"/c/recorderGameVideo","data":{"action":"stop","durationTime":120.0}})"},
        {"share video", [] { mgrSdk::shareVideo("ud-v", "tag-v"); }, "/c/shareGameVideo",
         R"({"cmd":"/c/shareGameVideo","data":{"userData":"ud-v","videoTag":"tag-v"}})"},
        {"install shortcut", [] { mgrSdk::installShortcut("menu"); }, "/c/installShortcut",
         R"({"cmd":"/c/installShortcut","data":{"userData":"menu"}})"},
        {"shortcut state", [] { mgrSdk::getShortcutState("splash"); }, "/c/getShortcutState",
         R"({"cmd":"/c/getShortcutState","data":{"userData":"splash"}})"},
        {"advanced setting", [] { mgrSdk::openAdvancedSetting(); }, "/c/openAdvancedSetting",
         R"({"cmd":"/c/openAdvancedSetting","data":null})"},
        {"channel exit", [] { mgrSdk::thirdExitGame(); }, "/c/exitGame",
         R"({"cmd":"/c/exitGame","data":null})"},
        {"share", [] { mgrSdk::share("ud-s"); }, "/c/openShare",
         R"({"cmd":"/c/openShare","data":{"title":null,"content":null,"imagePath":null,"url":null,"userData":"ud-s"}})"},
        {"cross-promotion list", [] { mgrSdk::openJump("reward", 0); }, "/c/openJump",
         R"({"cmd":"/c/openJump","data":{"gameIndex":"game407","type":"reward","count":0}})"},
        {"jump to another game", [] { mgrSdk::jumpOtherGame("game408", "single", "ud-j"); },
         "/c/jumpOtherGame",
         R"({"cmd":"/c/jumpOtherGame","data":{"gameIndex":"game408","type":"single","userData":"ud-j"}})"},
        {"more games", [] { mgrSdk::openMoreWonderful(); }, "/c/jumpLeisureSubject",
         R"({"cmd":"/c/jumpLeisureSubject","data":{}})"},
        {"gift code", [] { mgrSdk::sendCDK("AB12CD"); }, "/c/useCdkey",
         R"({"cmd":"/c/useCdkey","data":{"userId":"00000000-0000-4000-8000-000000000407","cdkStr":"AB12CD","channelId":"0"}})"},
        {"purchase", [] { mgrSdk::openPay("pay_01", "goods_1"); }, "/c/openPay",
         R"({"cmd":"/c/openPay","data":{"payId":"pay_01","userData":"goods_1"}})"},
        {"review", [] { mgrSdk::openReview(); }, "/c/openInviteComment",
         R"({"cmd":"/c/openInviteComment","data":null})"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's connect() has already sent the first two commands of the table; without
        // clearing, their counts would be 2 instead of 1.
        standin->clearLog();
        c.call();
        step(2);
        // Comes before the text check because lastRequest() gives "" for a request that never
        // came, which would hide the real cause. A failure here ends the whole test, not just this
        // case.
        ASSERT_EQ(standin->countReceived(c.cmd), 1u);
        EXPECT_EQ(lastRequest(c.cmd), c.text);
        // Lets the delayed answer arrive now, so it cannot fall into the next case.
        answers();
    }
}

TEST_F(SdkFacadeRequests, TheTitleScreensButtonsSendTheirCommands) {
    // The handlers are called directly on a local panel that is never opened. It is declared
    // before the table because the lambdas hold a reference to it.
    PanelSplash splash;
    const std::vector<RequestCase> cases = {
        {"add to desktop", [&] { splash.on_click_buttonAddDesktop(); }, "/c/installShortcut",
         R"({"cmd":"/c/installShortcut","data":{"userData":""}})"},
        {"advanced settings", [&] { splash.on_click_buttonPrivacy(); }, "/c/openAdvancedSetting",
         R"({"cmd":"/c/openAdvancedSetting","data":null})"},
        {"more games", [&] { splash.on_click_buttonLeisure(); }, "/c/jumpLeisureSubject",
         R"({"cmd":"/c/jumpLeisureSubject","data":{}})"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        standin->clearLog();
        c.call();
        step(2);
        ASSERT_EQ(standin->countReceived(c.cmd), 1u);
        EXPECT_EQ(lastRequest(c.cmd), c.text);
        answers();
    }
}

TEST_F(SdkFacadeRequests, RefusedRequestsSendNothing) {
    struct Refused {
        const char* name;
        std::function<void()> call;
        const char* cmd;
        // The toasts expected, in order; an empty list means that the refusal must be silent.
        std::vector<std::string> toasts;
    };
    const std::vector<Refused> cases = {
        {"a recorder action other than start and stop",
         [] { mgrSdk::recordGameVideo("pause", 120); },
         "/c/recorderGameVideo",
         {}},
        {"a video share while recording",
         [] {
             // The time of 100 set next is long enough for sharing, so only the recording flag can
             // cause this refusal.
             mgrVideoRecorder::isStartRecording = true;
             mgrVideoRecorder::lastRecordVideoTime = 100;
             mgrSdk::shareVideo("u", "t");
             // The flag is static: left on, it would make the next case stop for the wrong reason,
             // without the toast it expects.
             mgrVideoRecorder::isStartRecording = false;
         },
         "/c/shareGameVideo",
         {}},
        {"a video share of a 14 s recording",
         [] {
             // One second below the 15 that the first test shares successfully, which pins the
             // limit from both sides.
             mgrVideoRecorder::lastRecordVideoTime = 14;
             mgrSdk::shareVideo("u", "t");
         },
         "/c/shareGameVideo",
         {"视频分享失败"}},
        {"an empty gift code", [] { mgrSdk::sendCDK(""); }, "/c/useCdkey", {"请输入兑换码!"}},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        standin->clearLog();
        // toasts() reads from this list, so a toast of an earlier case would otherwise be counted
        // again.
        seen.clear();
        c.call();
        // Waits the full answer time, so a request sent some frames late would be counted as well.
        answers();
        EXPECT_EQ(standin->countReceived(c.cmd), 0u);
        EXPECT_EQ(toasts(), c.toasts);
    }
    EXPECT_TRUE(log.contains("录屏时长不够!"));
}

TEST_F(SdkFacadeRequests, TheExitFlowFollowsTheChannelsSwitch) {
    // The game's own dialog: "no" does nothing, "yes" quits.
    db::tessel_db::isThirdExit = false;
    // Drops the calls recorded during launch, so that exactly one dialog can be expected.
    Seams::clearCalls();
    mgrSdk::exitGame();
    std::vector<SeamCall> dialogs = Seams::callsOf("PanelDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    auto ctx = std::any_cast<DialogContext>(dialogs[0].args.at(0));
    EXPECT_EQ(ctx.desc, "要离开游戏了吗？");
    // The callbacks are run by hand in place of the player's click. "No" has to go first, since
    // the check for no quit request could not hold after "yes".
    ctx.onNo();
    EXPECT_FALSE(engine().quitRequested());
    ctx.onYes();
    EXPECT_TRUE(log.contains("退出游戏"));
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(standin->countReceived("/c/exitGame"), 0u);
    // The channel's own flow.
    db::tessel_db::isThirdExit = true;
    // Removes the dialog of the first half; otherwise the final check for no dialog would find it.
    Seams::clearCalls();
    mgrSdk::exitGame();
    step(2);
    EXPECT_EQ(standin->countReceived("/c/exitGame"), 1u);
    EXPECT_TRUE(Seams::callsOf("PanelDialog").empty());
}

// The mask keeps the first two characters, not bytes: "兑换码九九" becomes "兑换***" although each
// character takes three bytes in UTF-8. A code shorter than two characters is shown whole before
// the stars.
TEST_F(SdkFacadeRequests, TheGiftCodeIsMaskedInEveryLogLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AB12CD", "请求验证码:AB***"},
        {"X", "请求验证码:X***"},
        {"兑换码九九", "请求验证码:兑换***"},
    };
    for (const auto& [code, line] : cases) {
        SCOPED_TRACE(code);
        log.clear();
        mgrSdk::sendCDK(code);
        answers();
        EXPECT_TRUE(log.contains(line));
        // Looks through the lines of the answer as well as the request. Codes of one or two bytes
        // are skipped, since "X" rightly appears in its own masked line.
        for (const std::string& t : log.texts())
            if (code.size() > 2) EXPECT_EQ(t.find(code), std::string::npos) << t;
    }
}

} // namespace
