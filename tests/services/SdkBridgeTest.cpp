/*
 * Drives SdkBridge in both directions with no real SDK behind it. Inbound JSON texts go in through
 * recieveFromSdk or as world messages, and the tests watch for handler calls, log lines or
 * silence. Outbound requests are read back as exact text from the recording bridge's state. A
 * handler has to be registered before its answer arrives, because an answer whose path has none is
 * dropped.
 */
#include <gtest/gtest.h>

#include "RecordingBridge.h"
#include "services/SdkBridge.h"
#include "services/SdkStruct.h"
#include "support/EngineFixture.h"

using namespace SdkStruct;
using plat::Json;

namespace {

class SdkBridgeTest : public nwtest::EngineFixture {
  protected:
    SdkBridgeTest() : sent(sdktest::RecordingBridge::bind()) {}
    // Error lines logged since the last clear.
    std::vector<std::string> errors() const { return log.texts(plat::LogLevel::Error); }
    // A reference to the state that bind() hands out, so requests sent later in a test show up
    // here without asking again.
    sdktest::RecordingBridge::State& sent;
};

// userData is itself a JSON text inside the message, so exactly one level of escaping must come
// off: \"advName\" arrives as "advName". The extra array must not disturb the mapping or cause an
// error line.
TEST_F(SdkBridgeTest, AnAnswerReachesTheHandlerOfItsPathWithItsRecord) {
    std::vector<R_openAdvResult> got;
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult",
                                            [&](const R_openAdvResult& r) { got.push_back(r); });
    SdkBridge::recieveFromSdk(
        R"({"cmd":"/c/openAdvResult","data":{"code":1,"userData":"{\"advName\":\"revieve\"}","msg":"ok","extra":[1,2]}})");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 1);
    EXPECT_EQ(got[0].userData, R"({"advName":"revieve"})");
    EXPECT_EQ(got[0].msg, "ok");
    EXPECT_TRUE(errors().empty());
}

TEST_F(SdkBridgeTest, AnEmptyDataObjectGivesTheRecordDefaults) {
    // The optional separates a handler that never ran from one that ran with a record full of
    // defaults.
    std::optional<R_openPay> got;
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [&](const R_openPay& r) { got = r; });
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/payResult","data":{}})");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->code, 0);
    // A missing text member stays nullopt instead of turning into an empty text, so handlers must
    // test before they read it.
    EXPECT_EQ(got->msg, std::nullopt);
    EXPECT_EQ(got->userData, std::nullopt);
}

TEST_F(SdkBridgeTest, AnUnknownPathIsDroppedWithoutALog) {
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/closeAdvResult","data":{"code":1}})");
    // lines() is checked rather than errors(), so a warning for the dropped path would fail here
    // too.
    EXPECT_TRUE(log.lines().empty());
}

// Every malformed answer is logged and dropped; the handler never runs and the channel stays usable.
TEST_F(SdkBridgeTest, MalformedAnswersAreLoggedAndDropped) {
    int calls = 0;
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult", [&](const R_openAdvResult&) { ++calls; });
    SdkBridge::registerCmd("/c/useCdkey", [&](const Json&) { ++calls; });
    // 65 nested arrays are one level past the limit of 64 that the expected message names.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    // The x run alone is kMaxBytes long, so the wrapper around it pushes the whole text over the
    // limit.
    const std::string huge =
        R"({"cmd":"/c/openAdvResult","data":{"msg":")" + std::string(SdkBridge::kMaxBytes, 'x') + "\"}}";
    struct Case {
        std::string text;
        // The leading error lines, each by its start; an empty entry stands for an empty line.
        std::vector<std::string> firstErrors;
    };
    // The rows follow the stages of the bridge: reading the text, finding cmd, finding data, then
    // mapping. A top-level array or string is valid JSON but has no cmd, so it fails like an
    // object without one. Null data is refused for the record handler and the Json handler alike.
    // 1.5 is not a whole number and 4294967296 is 2^32, beyond int32, so both fail the mapping
    // instead of being rounded or wrapped.
    const std::vector<Case> cases = {
        {"not json", {"解析sdk消息失败:"}},
        {"", {"解析sdk消息失败:empty text", ""}},
        {deep, {"解析sdk消息失败:nesting deeper than 64 levels"}},
        {huge, {"解析sdk消息失败:text of "}},
        {R"({"data":{}})", {"SDKBridge.recieveFromSdk:消息没有cmd字段."}},
        {R"([1,2])", {"SDKBridge.recieveFromSdk:消息没有cmd字段."}},
        {R"("just text")", {"SDKBridge.recieveFromSdk:消息没有cmd字段."}},
        {R"({"cmd":"/c/openAdvResult"})", {"SDKBridge.recieveFromSdk:消息没有data字段."}},
        {R"({"cmd":7,"data":{}})", {"SDKBridge.recieveFromSdk:消息cmd字段不是文本:7"}},
        {R"({"cmd":null,"data":{}})", {"SDKBridge.recieveFromSdk:消息cmd字段不是文本:null"}},
        {R"({"cmd":"/c/openAdvResult","data":null})",
         {"执行cmd:[/c/openAdvResult]异常", "the message's data is null"}},
        {R"({"cmd":"/c/useCdkey","data":null})", {"执行cmd:[/c/useCdkey]异常", "the message's data is null"}},
        {R"({"cmd":"/c/openAdvResult","data":{"code":"1"}})",
         {R"(解析[{"code":"1"}]失败)", "code: expected int32, got string", "执行cmd:[/c/openAdvResult]异常"}},
        {R"({"cmd":"/c/openAdvResult","data":"text"})", {R"(解析["text"]失败)"}},
        {R"({"cmd":"/c/openAdvResult","data":[1]})", {R"(解析[[1]]失败)"}},
        {R"({"cmd":"/c/openAdvResult","data":{"code":1.5}})", {R"(解析[{"code":1.5}]失败)"}},
        {R"({"cmd":"/c/openAdvResult","data":{"code":4294967296}})", {R"(解析[{"code":4294967296}]失败)"}},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters, or a failure in the huge case would print the entire oversized
        // text.
        SCOPED_TRACE(c.text.substr(0, 80));
        // Without the clear, index 0 would still be the first error of the previous case.
        log.clear();
        SdkBridge::recieveFromSdk(c.text);
        const auto e = errors();
        // Must be an ASSERT, because the loop below indexes e up to this size. More lines than
        // listed are allowed, such as a trace.
        ASSERT_GE(e.size(), c.firstErrors.size());
        for (size_t i = 0; i < c.firstErrors.size(); ++i) {
            // Every string starts with the empty string, so a prefix test would accept any line
            // here; an empty entry is compared for equality instead. In the other branch, rfind
            // from position 0 is a starts-with test.
            if (c.firstErrors[i].empty())
                EXPECT_EQ(e[i], "") << "line " << i;
            else
                EXPECT_EQ(e[i].rfind(c.firstErrors[i], 0), 0u) << e[i].substr(0, 200);
        }
    }
    EXPECT_EQ(calls, 0);
    // The text itself follows the reader's message.
    log.clear();
    SdkBridge::recieveFromSdk("{oops");
    // The same second line explains the empty entry in the empty-text case above: there the echoed
    // text is empty.
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[1], "{oops");
    // Still usable.
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/openAdvResult","data":{"code":1}})");
    EXPECT_EQ(calls, 1);
}

TEST_F(SdkBridgeTest, AFailedMappingLogsTheTextTheReasonAndThePathWithATrace) {
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult", [](const R_openAdvResult&) {});
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/openAdvResult","data":{"code":"1"}})");
    const auto e = errors();
    // The mapping step writes two lines, the data text and the reason. Running the command then
    // adds three more: the path, the same reason again and a trace.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0], R"(解析[{"code":"1"}]失败)");
    EXPECT_EQ(e[1], "code: expected int32, got string");
    EXPECT_EQ(e[2], "执行cmd:[/c/openAdvResult]异常");
    EXPECT_EQ(e[3], "code: expected int32, got string");
    EXPECT_NE(e[4].find("CallbackParser.parse"), std::string::npos);
}

TEST_F(SdkBridgeTest, AThrowingHandlerIsContained) {
    int after = 0;
    SdkBridge::registerCmd<R_shareResult>("/c/shareResult",
                                          [](const R_shareResult&) { throw std::runtime_error("boom"); });
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [&](const R_openPay&) { ++after; });
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/shareResult","data":{"code":1}})");
    const auto e = errors();
    // The record is read without trouble here, so the two mapping lines are absent and the path
    // comes first, followed by the exception's own text.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], "执行cmd:[/c/shareResult]异常");
    EXPECT_EQ(e[1], "boom");
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/payResult","data":{"code":1}})");
    // A different path still reaches its handler, so the exception did not stop later dispatching.
    EXPECT_EQ(after, 1);
}

TEST_F(SdkBridgeTest, TheFirstRegistrationOfAPathStays) {
    std::vector<int> calls;
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [&](const R_openPay&) { calls.push_back(1); });
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [&](const R_openPay&) { calls.push_back(2); });
    // A second registration warns and is discarded; it neither replaces the first handler nor runs
    // beside it.
    EXPECT_EQ(log.texts(plat::LogLevel::Warn), std::vector<std::string>{"the cmd has registed:/c/payResult"});
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/payResult","data":{"code":1}})");
    EXPECT_EQ(calls, std::vector<int>{1});
    // Paths are exact and case-sensitive.
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/PayResult","data":{"code":1}})");
    EXPECT_EQ(calls, std::vector<int>{1});
}

// code is a text in one answer and a number in the other, and data is a list or a plain text. The
// overload without a record type hands over the Json as it came, leaving the type checks to the
// handler.
TEST_F(SdkBridgeTest, TheGiftCodeAnswerIsReadAsADynamicValue) {
    std::vector<Json> got;
    SdkBridge::registerCmd("/c/useCdkey", [&](const Json& j) { got.push_back(j); });
    SdkBridge::recieveFromSdk(
        R"({"cmd":"/c/useCdkey","data":{"code":"1","data":[{"goodsid":"1","count":5}]}})");
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/useCdkey","data":{"code":-1,"data":"used"}})");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]["data"][0]["count"], 5);
    EXPECT_EQ(got[1]["code"], -1);
}

// Comparing whole texts pins details a parsed comparison would miss: member order, unset optionals
// written as null, a missing payload as null data, and 120.0f as 120.0.
TEST_F(SdkBridgeTest, RequestsAreWrittenWithCmdFirstAndTheRecordInDeclarationOrder) {
    SdkBridge::sendToSdk("/c/setVersion");
    SdkBridge::sendToSdk("/c/openShare",
                         C_openShare{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "none"});
    SdkBridge::sendToSdk("/c/recorderGameVideo", C_recorderGameVideo{RecordVideoAction::Start, 120.0f});
    SdkBridge::sendToSdk("/c/useCdkey", C_useCdkey{"uid-1", "CODE", "0"});
    // userData is serialized first and then embedded as a text, so its quotes appear escaped in
    // the expected request.
    SdkBridge::sendToSdk(
        "/c/openAdv", C_openAdv{"ad1", plat::toJsonText(AdvUserData{"revieve", std::nullopt, false}), "tg"});
    SdkBridge::sendJson("/c/jumpLeisureSubject", Json::object());
    SdkBridge::sendToSdk("/c/postQuorvane", std::vector<std::string>{"commonEvent", "10001", "0", "0", "0"});
    const std::vector<std::string> want = {
        R"({"cmd":"/c/setVersion","data":null})",
        R"({"cmd":"/c/openShare","data":{"title":null,"content":null,"imagePath":null,"url":null,"userData":"none"}})",
        R"({"cmd":"/c/recorderGameVideo","data":{"action":"start","durationTime":120.0}})",
        R"({"cmd":"/c/useCdkey","data":{"userId":"uid-1","cdkStr":"CODE","channelId":"0"}})",
        R"({"cmd":"/c/openAdv","data":{"advId":"ad1","userData":"{\"advName\":\"revieve\",\"param\":null,\"bClick\":false}","tag":"tg"}})",
        R"({"cmd":"/c/jumpLeisureSubject","data":{}})",
        R"({"cmd":"/c/postQuorvane","data":["commonEvent","10001","0","0","0"]})",
    };
    EXPECT_EQ(sent.requests, want);
}

TEST_F(SdkBridgeTest, InitMakesOnePersistentObjectAndAllowsTheStart) {
    SdkBridge::init();
    // The second call must be harmless; the object found below is still the one Inst belongs to.
    SdkBridge::init();
    EXPECT_TRUE(SdkBridge::isAllowStartGame());
    ASSERT_NE(SdkBridge::Inst, nullptr);
    plat::SceneObject* obj = world().find("SdkBridge");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(&SdkBridge::Inst->object(), obj);
    world().beginSceneChange("next");
    step();
    // The same pointer after the scene change shows that the object survived, not that a new one
    // took its name.
    EXPECT_EQ(world().find("SdkBridge"), obj);
}

// The build binds the Java side: only the android entry is taken.
TEST_F(SdkBridgeTest, OnlyTheBoundHostsEntryIsTaken) {
    // sendMessage addresses the object by the name SdkBridge, so init has to create it first.
    SdkBridge::init();
    std::vector<int> codes;
    SdkBridge::registerCmd<R_shareResult>("/c/shareResult",
                                          [&](const R_shareResult& r) { codes.push_back(r.code); });
    // Each entry carries its own code, so the codes list tells which one got through: 1 and 2 end
    // as warnings, 3 is delivered.
    world().sendMessage("SdkBridge", "js2ostrel", R"({"cmd":"/c/shareResult","data":{"code":1}})");
    world().sendMessage("SdkBridge", "ios2ostrel", R"({"cmd":"/c/shareResult","data":{"code":2}})");
    world().sendMessage("SdkBridge", "android2ostrel", R"({"cmd":"/c/shareResult","data":{"code":3}})");
    step();
    EXPECT_EQ(codes, std::vector<int>{3});
    const auto warns = log.texts(plat::LogLevel::Warn);
    ASSERT_EQ(warns.size(), 2u);
    EXPECT_EQ(
        warns[0].rfind("SdkBridge.js2ostrel: this build takes SDK messages only through android2ostrel", 0),
        0u);
    EXPECT_EQ(warns[1].rfind("SdkBridge.ios2ostrel:", 0), 0u);
}

TEST_F(SdkBridgeTest, AWaitedAnswerWarnsEveryFiveSecondsUntilItArrives) {
    SdkBridge::init();
    SdkBridge::sendToSdk("/c/setVersion");
    EXPECT_TRUE(SdkBridge::isWaitingFor("/c/channelInfoResult"));
    // Counts by prefix, so the rest of the warning may vary. Each comparison adds 0 or 1 to n.
    auto waitWarnings = [&] {
        size_t n = 0;
        for (const auto& t : log.texts(plat::LogLevel::Warn))
            n += t.rfind("SdkBridge: still waiting for the channel information (/c/channelInfoResult)", 0) ==
                 0;
        return n;
    };
    // At 60 steps a second, 298 steps stay just short of five seconds, the next 4 reach 302 and
    // cross it, and 300 more reach 602, past the second mark at 600. The small margins keep the
    // test independent of the exact frame of a warning.
    step(60 * 5 - 2);
    EXPECT_EQ(waitWarnings(), 0u);
    step(4);
    EXPECT_EQ(waitWarnings(), 1u);
    step(60 * 5);
    EXPECT_EQ(waitWarnings(), 2u);
    // Any answer of that path ends the wait, handled or not.
    SdkBridge::recieveFromSdk(R"({"cmd":"/c/channelInfoResult","data":{}})");
    EXPECT_FALSE(SdkBridge::isWaitingFor("/c/channelInfoResult"));
    // Six seconds is longer than one interval, so a wait still running would have warned again.
    step(60 * 6);
    EXPECT_EQ(waitWarnings(), 2u);
}

} // namespace
