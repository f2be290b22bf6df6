// The runtime's HTTP tool over the real transport against the loopback
// services.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/Seams.h"
#include "core/build_config.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpService.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "sdk/KVHttp.h"
#include "sdk/KVStatisManager.h"
#include "sdk/SdkFixture.h"
#include "support/EngineFixture.h"
#include "support/sdk/SdkTestService.h"

using KVSDK::KVHttp;
using Answer = nwtest::SdkTestService::Answer;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

struct Result {
    bool ok = false;
    std::string text;
    // Number of the frame in which the callback ran, used to show that an answer never comes
    // inside the call that asked for it.
    uint64_t frame = 0;
};

class SdkHttp : public nwtest::SdkFixture {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test waits on a service
        // that did not start.
        ASSERT_TRUE(service.running());
        // Puts the real transport into the HTTP service, so that requests go through sockets to
        // the loopback service.
        engine().service<plat::HttpService>().useTransport(curl);
    }

    // The callback keeps a reference to `out`, so the caller's variable has to live until the
    // answer has arrived.
    KVHttp::ResultCallback into(std::optional<Result>& out) {
        return [this, &out](bool ok, const std::string& text) {
            out = Result{ok, text, engine().frameCount()};
        };
    }
    // Frames until the answer is there; the loopback service needs wall time too.
    bool waitFor(const std::optional<Result>& out, double seconds = 10.0) {
        // The deadline is taken from the steady clock, so a lost answer ends in false after real
        // seconds, whatever number of frames has run.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!out && std::chrono::steady_clock::now() < end) {
            // Both calls are needed: the wait gives the sockets real time, and the step runs the
            // engine frame in which the callback can be delivered.
            curl->wait(5);
            step();
        }
        return out.has_value();
    }
    // Keeps just the error lines of the HTTP tool, so tests can compare the whole list without
    // tripping over errors from elsewhere.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& t : log.texts(plat::LogLevel::Error))
            if (t.find("KVSDK/Tools/KVHttp: ") != std::string::npos) out.push_back(t);
        return out;
    }
    // Searches lines of all levels, since text that must stay out of the log would be just as
    // wrong in a debug line.
    bool anyLogHas(const std::string& text) const {
        for (const auto& t : log.texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    // Members are destroyed in reverse order, so the fixture lets go of its transport pointer
    // before the service goes.
    nwtest::SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
};

TEST_F(SdkHttp, GetSendsTheQueryEncodedInOrderAndAnswersInALaterFrame) {
    struct Case {
        KVHttp::Query query;
        std::string target;
    };
    // An empty query adds no question mark. Reserved characters are percent-encoded, with a space
    // as %20 and not as a plus, and the three UTF-8 bytes of the Chinese character are encoded one
    // by one. In the last case uid stays ahead of gameid, so the pairs are sent as given and not
    // sorted.
    const Case cases[] = {
        {{}, "/h5/getdata/"},
        {{{"gameid", "a"}, {"uid", "b"}}, "/h5/getdata/?gameid=a&uid=b"},
        {{{"uid", "a&b c#"}, {"gameid", "407"}, {"qudao", "\xe4\xb8\xad"}},
         "/h5/getdata/?uid=a%26b%20c%23&gameid=407&qudao=%E4%B8%AD"},
    };
    service.answerTessel({Answer::ok("{\"code\":1}", "application/json")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The service keeps its records over the whole loop, so the new request is found by
        // comparing counts.
        const std::size_t before = service.tesselRequests().size();
        std::optional<Result> got;
        const uint64_t sentAt = engine().frameCount();
        KVHttp::GetRequest(service.tesselUrl(), c.query, into(got));
        // Nothing may be delivered inside the call itself; together with the frame check below
        // this shows that callers can finish their own work first.
        EXPECT_FALSE(got);
        ASSERT_TRUE(waitFor(got));
        EXPECT_GT(got->frame, sentAt);
        EXPECT_TRUE(got->ok);
        EXPECT_EQ(got->text, "{\"code\":1}");
        auto rec = service.tesselRequests();
        ASSERT_EQ(rec.size(), before + 1);
        EXPECT_EQ(rec.back().method, "GET");
        EXPECT_EQ(rec.back().target, c.target);
        // The service decodes the target back into pairs, which proves that the encoding loses
        // nothing.
        EXPECT_EQ(rec.back().query, Pairs(c.query.begin(), c.query.end()));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(SdkHttp, FormPostsArriveWithTheFormContentType) {
    service.answerBatch({Answer::ok("ok")});
    plat::HttpForm form;
    form.add("updata", "[{\"typeid\":\"g-5\"}]");
    std::optional<Result> fields, text;
    KVHttp::PostRequest(service.batchUrl(), form, into(fields));
    // The first answer is awaited before the second request is sent, which fixes the order of the
    // two records checked below.
    ASSERT_TRUE(waitFor(fields));
    KVHttp::PostRequest(service.batchUrl(), std::string("a=1&b=2"), into(text));
    ASSERT_TRUE(waitFor(text));
    EXPECT_TRUE(fields->ok);
    EXPECT_TRUE(text->ok);
    EXPECT_EQ(fields->text, "ok");
    auto rec = service.batchRequests();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].method, "POST");
    // The form encodes its values, so the brackets, quotes and colon of the JSON arrive as percent
    // codes.
    EXPECT_EQ(rec[0].body, "updata=%5B%7B%22typeid%22%3A%22g-5%22%7D%5D");
    // A body given as text is sent unchanged, so its caller has to encode it beforehand.
    EXPECT_EQ(rec[1].body, "a=1&b=2");
    for (const auto& r : rec)
        EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded;charset=utf-8");
}

TEST_F(SdkHttp, ScrambledPostMasksEveryByteWithTheSeamsMask) {
    struct Case {
        std::string content;
        std::optional<std::uint8_t> mask; // none: the statistics recorder's rule
    };
    // Each rule is tried with an empty body, which must still be sent, and with one that holds
    // bytes above 0x7F, where sign errors would show.
    const Case cases[] = {
        {"", std::nullopt},
        {"[{\"a\":\"\xe4\xb8\xad\"}]", std::nullopt},
        {"", 0x5A},
        {"[{\"a\":\"\xe4\xb8\xad\"}]", 0x5A},
    };
    service.answerBatch({Answer::ok("ok")});
    // Installed once ahead of the loop, so the recorder's rule has to outlast the reset at the
    // start of each pass; the cases without a mask depend on it.
    KVSDK::KVStatisManager::fillSeams();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + (c.mask ? " scripted" : " recorder's rule"));
        Seams::reset();
        std::vector<std::string> masked;
        if (c.mask)
            Seams::KVHttp.scrambleMask = [&](const std::string& body) {
                masked.push_back(body);
                return *c.mask;
            };
        const std::size_t before = service.batchRequests().size();
        std::optional<Result> got;
        KVHttp::PostEncryption(service.batchUrl(), c.content, into(got));
        ASSERT_TRUE(waitFor(got));
        EXPECT_TRUE(got->ok);
        std::string expected = c.content;
        // The same mask is applied by XOR to each byte. The second text has 13 bytes, so the
        // recorder's rule gives 1 + 13 % 255 = 14, and its leading "[" (0x5B) becomes 0x55. The
        // added 1 keeps the mask between 1 and 255; a mask of 0 would leave the text as it was.
        // The casts to an unsigned type keep bytes above 0x7F from being widened with a sign.
        for (char& ch : expected)
            ch = static_cast<char>(static_cast<std::uint8_t>(ch) ^
                                   c.mask.value_or(static_cast<std::uint8_t>(1 + c.content.size() % 255)));
        auto rec = service.batchRequests();
        ASSERT_EQ(rec.size(), before + 1);
        EXPECT_EQ(rec.back().body, expected);
        EXPECT_EQ(rec.back().header("Content-Type"), "application/octet-stream");
        // The header marks the body as masked; the content itself carries no such mark.
        EXPECT_EQ(rec.back().header("isEncrypt"), "1");
        if (c.mask) {
            EXPECT_EQ(masked, std::vector<std::string>{c.content});
        } else {
            // With the recorder's rule in place, the seam must have no recorded call under this
            // name.
            EXPECT_TRUE(Seams::callsOf("KVHttp.scrambleMask").empty());
        }
    }
}

TEST_F(SdkHttp, FailuresCallBackWithTheErrorTextAndLogItWithoutTheAddress) {
    // A port with nothing behind it: a server that was there and is gone.
    int closedPort = 0;
    {
        // The port is read while the server holds it, and the end of the block closes the server,
        // leaving a port number that was just valid but no longer answers.
        plat::test::HttpTestServer gone;
        closedPort = gone.port();
    }
    ASSERT_GT(closedPort, 0);
    service.answerTessel({Answer::status(404, "missing")});
    struct Case {
        const char* name;
        std::string baseUrl;
        std::string error; // "" when any text will do
    };
    // For the 404 the error text is the status line. The text for a refused connection depends on
    // the system, so there it just must not be empty.
    const Case cases[] = {
        {"404", service.tesselUrl(), "HTTP/1.1 404 Not Found"},
        {"refused connection", "http://127.0.0.1:" + std::to_string(closedPort) + "/h5/getdata/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        std::optional<Result> got;
        // The query carries a marker that is easy to find, so the log can be searched for it after
        // the failure.
        KVHttp::GetRequest(c.baseUrl, {{"cdkStr", "SECRET-CODE"}}, into(got));
        ASSERT_TRUE(waitFor(got));
        EXPECT_FALSE(got->ok);
        ASSERT_FALSE(got->text.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(got->text, c.error);
        }
        // Exactly one error line is expected, with the same text that the callback received.
        EXPECT_EQ(errors(), std::vector<std::string>{"KVSDK/Tools/KVHttp: _GetRequest Error:" + got->text});
        EXPECT_FALSE(anyLogHas("SECRET-CODE"));
    }
}

TEST_F(SdkHttp, AStallEndsThroughTheErrorPathAtTheTimeOut) {
    // Before anything is set, the time-out is the one from the build configuration.
    EXPECT_EQ(KVHttp::timeout(), static_cast<double>(build_config::sdkHttpTimeout()));
    KVHttp::setTimeout(1.0);
    // The numbers are spaced so that the cause is clear: the service stalls for 8 seconds and the
    // test waits at most 6, so an answer within that time can only come from the 1 second
    // time-out. The lower bound of 0.9 leaves some room for timer precision.
    service.answerTessel({Answer::stall(8.0)});
    std::optional<Result> got;
    const auto start = std::chrono::steady_clock::now();
    KVHttp::GetRequest(service.tesselUrl(), {{"uid", "u"}}, into(got));
    ASSERT_TRUE(waitFor(got, 6.0));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 6.0);
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->text.empty());
    EXPECT_EQ(errors(), std::vector<std::string>{"KVSDK/Tools/KVHttp: _GetRequest Error:" + got->text});
}

TEST_F(SdkHttp, InvalidAddressesAreRefusedBeforeTheClientSeesThem) {
    // Covers another scheme, a path without a host, a host without a scheme, an empty text and a
    // local file.
    const char* urls[] = {"ftp://127.0.0.1/h5/getdata/", "/h5/getdata/", "127.0.0.1/h5/getdata/", "",
                          "file:///etc/passwd"};
    struct Kind {
        const char* prefix;
        std::function<void(const std::string&, KVHttp::ResultCallback)> send;
    };
    // One entry for each way to send, as they log under different prefixes. With five addresses
    // each, the loops make 20 refused requests.
    const Kind kinds[] = {
        {"_GetRequest Error:",
         [](auto& u, auto cb) {
             KVHttp::GetRequest(u, {{"cdkStr", "SECRET"}}, cb);
         }},
        {"_PostRequest1 Error:", [](auto& u, auto cb) { KVHttp::PostRequest(u, std::string("a=1"), cb); }},
        {"_PostRequest2 Error:",
         [](auto& u, auto cb) { KVHttp::PostRequest(u, plat::HttpForm().add("a", "1"), cb); }},
        {"_PostEncryption Error:", [](auto& u, auto cb) { KVHttp::PostEncryption(u, "[]", cb); }},
    };
    for (const Kind& k : kinds) {
        for (const char* url : urls) {
            SCOPED_TRACE(std::string(k.prefix) + url);
            log.clear();
            std::optional<Result> got;
            const uint64_t sentAt = engine().frameCount();
            k.send(url, into(got));
            // A refusal also arrives through the callback in a later frame, so callers need no
            // special path for bad addresses. Here that is exactly the next frame, and a single
            // step is enough without waiting for sockets.
            EXPECT_FALSE(got);
            step();
            ASSERT_TRUE(got);
            EXPECT_EQ(got->frame, sentAt + 1);
            EXPECT_FALSE(got->ok);
            EXPECT_EQ(got->text, "invalid url");
            EXPECT_EQ(errors(), std::vector<std::string>{std::string("KVSDK/Tools/KVHttp: ") + k.prefix +
                                                         "invalid url"});
            EXPECT_FALSE(anyLogHas("SECRET"));
        }
    }
    // After all these sends the service must have no request on record.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(SdkHttp, EveryRequestCarriesTheTimeOut) {
    // Goes back to the fixture's fake transport, because the time-out can be read from the
    // requests it records but not from what arrives at a server.
    engine().service<plat::HttpService>().useTransport(http);
    http->routeGet("http://127.0.0.1/h5/getdata/*", plat::FakeHttpAnswer(200, "{}"));
    http->routePost("http://127.0.0.1/batchdataupload", plat::FakeHttpAnswer(200, "ok"));
    // Sent before the time-out is changed but not stepped until after it. It must still carry the
    // build's value, so the time-out is fixed when the request is made. The empty callbacks show
    // that an answer may go unheard.
    KVHttp::GetRequest("http://127.0.0.1/h5/getdata/", {{"uid", "u"}}, {});
    KVHttp::setTimeout(2.5);
    KVHttp::PostRequest("http://127.0.0.1/batchdataupload", plat::HttpForm().add("updata", "[]"), {});
    KVHttp::PostEncryption("http://127.0.0.1/batchdataupload", "[]", {});
    step(3);
    ASSERT_EQ(http->requests().size(), 3u);
    EXPECT_EQ(http->requests()[0].timeoutSeconds, static_cast<double>(build_config::sdkHttpTimeout()));
    EXPECT_EQ(http->requests()[1].timeoutSeconds, 2.5);
    EXPECT_EQ(http->requests()[2].timeoutSeconds, 2.5);
}

TEST_F(SdkHttp, InitFindsOrMakesThePersistentMainOnce) {
    ASSERT_EQ(KVHttp::Inst, nullptr);
    // A request before Init runs it: "Main" is made and kept across scene loads.
    std::optional<Result> got;
    // The relative address is refused without any network, so the test sees just the
    // initialisation that the request sets off.
    KVHttp::GetRequest("/relative", into(got));
    ASSERT_NE(KVHttp::Inst, nullptr);
    plat::SceneObject* main = world().find("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&KVHttp::Inst->object(), main);
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVHttp: KVHttp 创建Main"));
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVHttp: KVHttp 初始化完成"));
    // A second Init just logs: the count below shows that no second component was added.
    KVHttp::Init();
    EXPECT_TRUE(log.contains("KVSDK/Tools/KVHttp: KVHttp 已初始化"));
    EXPECT_EQ(world().findAll<KVHttp>().size(), 1u);
    world().beginSceneChange("next");
    step();
    // The same object, compared by pointer, has to be there after the scene change; a newly made
    // "Main" would not pass.
    EXPECT_EQ(world().find("Main"), main);
    // The request that set off Init gets its answer as well, although a scene change lay in
    // between.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "invalid url");
}

TEST_F(SdkHttp, InitUsesTheGamesMainWhenThereIsOne) {
    // An object with the right name exists before Init, so the component is added to it and the
    // message about creating one must not appear.
    plat::SceneObject* main = world().createObject("Main");
    KVHttp::Init();
    ASSERT_NE(KVHttp::Inst, nullptr);
    EXPECT_EQ(&KVHttp::Inst->object(), main);
    EXPECT_FALSE(log.contains("KVSDK/Tools/KVHttp: KVHttp 创建Main"));
}

} // namespace
