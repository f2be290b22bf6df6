// The web-request utility over the real transport against the local test server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/net/CurlTransport.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpService.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/FileSys.h"
#include "services/KVWebRequest.h"
#include "support/EngineFixture.h"
#include "support/HttpTestServer.h"

using plat::TexturePtr;

namespace {

// What a text callback delivered. The tests hold it in an optional, where no value means that the
// callback has not run.
struct Result {
    bool ok = false;
    std::string text;
};

// Runs the request utility over a real curl transport against a server inside the test, so answers
// need both wall time and engine frames. A test registers paths on the server, sends requests,
// steps until the callbacks have run, and then compares what they received with what the server
// recorded. For images it also checks two shared stores: the cache, and the waiting lists in
// texture2dCallbacks, whose entry for a URL must be gone once its download has ended.
class KVWebRequestTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        // The transport is shared with the service, so the stepping helpers can wait on the same
        // object that carries the requests.
        engine().service<plat::HttpService>().useTransport(curl);
        KVWebRequest::Init();
        ASSERT_NE(KVWebRequest::Inst, nullptr);
        // The sides differ, 3 by 2, so a mix-up of width and height would show.
        png = plat::Texture::solid(3, 2, plat::Color32{10, 20, 30, 255})->encodePng();
        ASSERT_FALSE(png.empty());
    }

    // Frames until pred holds; answers from the local server need wall time too.
    template <class P> bool stepUntilReal(P pred, double seconds = 10.0) {
        // The limit is wall time and not a number of frames, because frames here can pass far
        // faster than the server answers.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            // Waits on the transport first, so that the frame that follows has a chance to find an
            // answer ready.
            curl->wait(5);
            step();
        }
        // Checks once more, since the last frame may have met the condition just as the time ran
        // out.
        return pred();
    }
    // Frames while nothing is expected to arrive (some wall time for a wrong answer to show).
    void settle(int frames = 20) {
        // By default 20 frames, each after a short wait, so that an unwanted request or callback
        // has time to appear before a test says there was none.
        for (int i = 0; i < frames; ++i) {
            curl->wait(2);
            step();
        }
    }

    void serveImage(const std::string& path) {
        // Built from a range and not from a C string, because PNG data contains zero bytes.
        server.ok(path, std::string(png.begin(), png.end()), "image/png");
    }
    // The callback keeps a reference, so the optional must stay in place until the request has
    // ended.
    KVWebRequest::ResultCallback into(std::optional<Result>& out) {
        return [&out](bool ok, const std::string& text) { out = Result{ok, text}; };
    }
    // The whole message has to match; part of it is not enough.
    bool errorLogged(const std::string& text) const {
        for (const auto& t : log.texts(plat::LogLevel::Error))
            if (t == text) return true;
        return false;
    }

    plat::test::HttpTestServer server;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
    std::vector<uint8_t> png;
};

TEST_F(KVWebRequestTest, GetHandsTheAnswerTextToTheCallbackInALaterFrame) {
    // The escapes are two Chinese characters in UTF-8, so the comparison below also shows that the
    // text comes through byte for byte.
    const std::string body = "{\"policyText\":\"\xe9\x9a\x90\xe7\xa7\x81 policy\"}";
    server.ok(KVWebRequest::kPolicyPath, body, "application/json");
    std::optional<Result> got;
    const auto sentAt = engine().frameCount();
    KVWebRequest::GetRequest(server.url(KVWebRequest::kPolicyPath), into(got));
    // The callback must not run inside the call; the frame count checked further down says the
    // same for the answer.
    EXPECT_FALSE(got);
    ASSERT_TRUE(stepUntilReal([&] { return got.has_value(); }));
    EXPECT_GT(engine().frameCount(), sentAt);
    EXPECT_TRUE(got->ok);
    EXPECT_EQ(got->text, body);
    auto rec = server.requests();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].method, "GET");
    EXPECT_EQ(rec[0].path, KVWebRequest::kPolicyPath);
}

TEST_F(KVWebRequestTest, FormPostsArriveEncodedWithTheFormContentType) {
    struct Case {
        const char* name;
        std::function<void(const std::string&, KVWebRequest::ResultCallback)> post;
        const char* body;
    };
    const Case cases[] = {
        {"form",
         [](const std::string& url, KVWebRequest::ResultCallback cb) {
             plat::HttpForm form;
             // The value holds the characters that have a meaning in a form. A space becomes "+",
             // "&" becomes %26, "=" becomes %3D, and a Chinese character becomes three escaped
             // bytes.
             form.add("updata", "[\"lv 1\",\"a&b=c\",\"\xe4\xb8\xad\"]");
             KVWebRequest::PostRequest(url, form, std::move(cb));
         },
         "updata=%5B%22lv+1%22%2C%22a%26b%3Dc%22%2C%22%E4%B8%AD%22%5D"},
        {"two fields",
         [](const std::string& url, KVWebRequest::ResultCallback cb) {
             plat::HttpForm form;
             // Names are encoded like values: "b c" arrives as "b+c".
             form.add("a", "1").add("b c", "x y");
             KVWebRequest::PostRequest(url, form, std::move(cb));
         },
         "a=1&b+c=x+y"},
        {"text",
         [](const std::string& url, KVWebRequest::ResultCallback cb) {
             // Text is taken as already encoded and sent unchanged. Encoding it again would turn
             // %20 into %2520.
             KVWebRequest::PostRequest(url, std::string("updata=already%20encoded&x=1"), std::move(cb));
         },
         "updata=already%20encoded&x=1"},
    };
    server.ok(KVWebRequest::kBatchUploadPath, "accepted");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's list grows over the cases, so each one is checked against the count from
        // before its own post.
        const std::size_t before = server.requestCount();
        std::optional<Result> got;
        c.post(server.url(KVWebRequest::kBatchUploadPath), into(got));
        ASSERT_TRUE(stepUntilReal([&] { return got.has_value(); }));
        EXPECT_TRUE(got->ok);
        EXPECT_EQ(got->text, "accepted");
        auto rec = server.requests();
        ASSERT_EQ(rec.size(), before + 1);
        EXPECT_EQ(rec.back().method, "POST");
        EXPECT_EQ(rec.back().body, c.body);
        // The text overload sends the same content type as the form overload, though it does no
        // encoding itself.
        EXPECT_EQ(rec.back().header("Content-Type"), "application/x-www-form-urlencoded;charset=utf-8");
    }
}

TEST_F(KVWebRequestTest, AnErrorStatusOrAStalledServerEndsInAFailure) {
    // Error answers come back under the client's usual time-out; only the stalled requests are
    // sent with a short one (the client's time-out applies to every request sent after it is set).
    plat::HttpClient& client = engine().service<plat::HttpService>().client();
    const double usualTimeout = client.defaultTimeout();
    // Far below the 5 seconds of the stalled paths, so the time-out comes first.
    constexpr double kShortTimeout = 0.4;
    server.status("/missing", 404, "<html>not here</html>");
    // A 304 is not an error status by its number, yet it has to be reported as a failure too.
    server.status("/moved-nowhere", 304);
    server.stall("/slow", 5.0);
    serveImage("/slow.png");
    server.stall("/slow.png", 5.0);

    struct Case {
        const char* name;
        std::string path;
        int kind; // 0 GET, 1 POST text, 2 POST form
        double timeout;
        std::string error;
        // The log prefix tells which entry point failed: _GetRequest for a GET, _PostRequest1 for
        // text and _PostRequest2 for a form.
        std::string log;
    };
    const std::vector<Case> cases = {
        {"get 404", "/missing", 0, usualTimeout, "HTTP/1.1 404 Not Found",
         "_GetRequest Error:HTTP/1.1 404 Not Found"},
        {"post 404", "/missing", 1, usualTimeout, "HTTP/1.1 404 Not Found",
         "_PostRequest1 Error:HTTP/1.1 404 Not Found"},
        {"form 404", "/missing", 2, usualTimeout, "HTTP/1.1 404 Not Found",
         "_PostRequest2 Error:HTTP/1.1 404 Not Found"},
        {"get 304", "/moved-nowhere", 0, usualTimeout, "HTTP/1.1 304 Not Modified",
         "_GetRequest Error:HTTP/1.1 304 Not Modified"},
        {"get stalled", "/slow", 0, kShortTimeout, "Request timeout", "_GetRequest Error:Request timeout"},
        {"form stalled", "/slow", 2, kShortTimeout, "Request timeout", "_PostRequest2 Error:Request timeout"},
    };
    // Sized in full beforehand, because the callbacks hold references to the elements and a
    // growing vector would move them.
    std::vector<std::optional<Result>> got(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Set before each send, so requests with different time-outs can be under way together.
        client.setDefaultTimeout(cases[i].timeout);
        const std::string url = server.url(cases[i].path);
        if (cases[i].kind == 0) KVWebRequest::GetRequest(url, into(got[i]));
        if (cases[i].kind == 1) KVWebRequest::PostRequest(url, std::string("a=1"), into(got[i]));
        if (cases[i].kind == 2) KVWebRequest::PostRequest(url, plat::HttpForm().add("a", "1"), into(got[i]));
    }
    client.setDefaultTimeout(kShortTimeout);
    int images = 0;
    // Starts as a real texture, so the null found at the end must have been handed over by the
    // callback.
    TexturePtr image = plat::Texture::solid(1, 1, {});
    KVWebRequest::GetImageRequest(
        server.url("/slow.png"), [&](TexturePtr t) { ++images, image = t; }, true);
    // The image request already sent keeps its short limit; this brings back the usual one for
    // later requests.
    client.setDefaultTimeout(usualTimeout);

    // Waits until every text callback has run and the image callback has run once, in whatever
    // order they end.
    ASSERT_TRUE(stepUntilReal([&] {
        for (const auto& g : got)
            if (!g) return false;
        return images == 1;
    }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(got[i]->ok);
        EXPECT_EQ(got[i]->text, cases[i].error); // the body is not passed on
        EXPECT_TRUE(errorLogged(cases[i].log));
    }
    EXPECT_EQ(image, nullptr);
    // A failed image leaves neither a cache entry nor a waiting list, so a later request for it
    // can start afresh.
    EXPECT_EQ(KVWebRequest::GetFromCache(server.url("/slow.png")), nullptr);
    EXPECT_TRUE(KVWebRequest::texture2dCallbacks().empty());
}

TEST_F(KVWebRequestTest, AnImageIsDecodedCachedAndThenServedWithoutARequest) {
    serveImage("/icon.png");
    const std::string url = server.url("/icon.png");
    TexturePtr first;
    int calls = 0;
    KVWebRequest::GetImageRequest(
        url, [&](TexturePtr t) { ++calls, first = t; }, true);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(stepUntilReal([&] { return calls == 1; }));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 3);
    EXPECT_EQ(first->height(), 2);
    // The last pixel of the 3 by 2 image, which would be out of range if the sides were swapped.
    EXPECT_EQ(first->pixel(2, 1), (plat::Color32{10, 20, 30, 255}));
    // The cache holds the very texture that the callback received, not a second decoded copy.
    EXPECT_EQ(KVWebRequest::GetFromCache(url), first);
    EXPECT_EQ(server.requestCount(), 1u);

    // Cached: at once, within the call, and nothing is asked of the server.
    TexturePtr second;
    KVWebRequest::GetImageRequest(
        url, [&](TexturePtr t) { second = t; }, true);
    EXPECT_EQ(second, first);
    KVWebRequest::GetImageRequest(url, nullptr, true); // a missing callback is not called
    // Gives a stray request time to reach the server before the count is read.
    settle();
    EXPECT_EQ(server.requestCount(), 1u);

    // Clearing destroys the texture; the next request downloads again.
    KVWebRequest::ClearCache(url);
    // The test still holds the pointer, yet the texture is no longer valid: clearing destroys it
    // for whoever uses it, so a caller must stop using an image before clearing its URL.
    EXPECT_FALSE(first->valid());
    EXPECT_EQ(KVWebRequest::GetFromCache(url), nullptr);
    KVWebRequest::ClearCache(url); // not cached: nothing happens
    TexturePtr third;
    KVWebRequest::GetImageRequest(
        url, [&](TexturePtr t) { third = t; }, true);
    ASSERT_TRUE(stepUntilReal([&] { return third != nullptr; }));
    EXPECT_TRUE(third->valid());
    // Because first is still held, its address cannot be reused, so different pointers really mean
    // a new texture.
    EXPECT_NE(third, first);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(KVWebRequestTest, OverlappingRequestsForOneImageShareOneDownload) {
    serveImage("/shared.png");
    const std::string url = server.url("/shared.png");
    std::vector<std::pair<int, TexturePtr>> got;
    KVWebRequest::GetImageRequest(
        url, [&](TexturePtr t) { got.emplace_back(1, t); }, true);
    KVWebRequest::GetImageRequest(
        url,
        [&](TexturePtr t) {
            got.emplace_back(2, t);
            // The exception must not keep the third caller from getting its image, nor leave the
            // waiting list behind.
            throw std::runtime_error("consumer failed");
        },
        false);
    step();
    KVWebRequest::GetImageRequest(
        url, [&](TexturePtr t) { got.emplace_back(3, t); }, false);
    // The third request came a frame later and still joined the same list, as the download was not
    // finished.
    EXPECT_EQ(KVWebRequest::texture2dCallbacks().get(url)->size(), 3u);
    ASSERT_TRUE(stepUntilReal([&] { return got.size() == 3; }));
    ASSERT_NE(got[0].second, nullptr);
    // Callbacks run in the order in which the requests were made.
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[1].first, 2);
    EXPECT_EQ(got[2].first, 3);
    // All three receive the same texture object, so a change made through one pointer is seen by
    // the others.
    EXPECT_EQ(got[1].second, got[0].second);
    EXPECT_EQ(got[2].second, got[0].second);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(KVWebRequest::GetFromCache(url), got[0].second); // the first request's flag decides
    EXPECT_TRUE(KVWebRequest::texture2dCallbacks().empty());
}

TEST_F(KVWebRequestTest, TheFirstRequestsCacheFlagDecidesAndAFailedDownloadIsTriedAgain) {
    serveImage("/nocache.png");
    server.status("/gone.png", 404);
    const std::string plain = server.url("/nocache.png");
    const std::string gone = server.url("/gone.png");
    std::vector<TexturePtr> a, b;
    // The order of the flags is the point: false comes first, so the true of the next request does
    // not put the image in the cache.
    KVWebRequest::GetImageRequest(
        plain, [&](TexturePtr t) { a.push_back(t); }, false);
    KVWebRequest::GetImageRequest(
        plain, [&](TexturePtr t) { a.push_back(t); }, true);
    KVWebRequest::GetImageRequest(
        gone, [&](TexturePtr t) { b.push_back(t); }, true);
    KVWebRequest::GetImageRequest(
        gone, [&](TexturePtr t) { b.push_back(t); }, true);
    ASSERT_TRUE(stepUntilReal([&] { return a.size() == 2 && b.size() == 2; }));
    ASSERT_NE(a[0], nullptr);
    EXPECT_EQ(a[1], a[0]);
    EXPECT_EQ(KVWebRequest::GetFromCache(plain), nullptr);
    // Both waiting callers are told of the failure, each with a null texture.
    EXPECT_EQ(b, (std::vector<TexturePtr>{nullptr, nullptr}));
    EXPECT_TRUE(errorLogged("_GetRequest Error:HTTP/1.1 404 Not Found"));
    // Four calls made two downloads, one for each URL.
    EXPECT_EQ(server.requestCount(), 2u);

    // Neither URL stayed in flight or in the cache: both are fetched again.
    KVWebRequest::GetImageRequest(
        plain, [&](TexturePtr t) { a.push_back(t); }, true);
    KVWebRequest::GetImageRequest(
        gone, [&](TexturePtr t) { b.push_back(t); }, true);
    ASSERT_TRUE(stepUntilReal([&] { return a.size() == 3 && b.size() == 3; }));
    // The two earlier downloads plus one new one for each URL.
    EXPECT_EQ(server.requestCount(), 4u);
    // This time the request that started the download asked for caching, so the image is kept.
    EXPECT_EQ(KVWebRequest::GetFromCache(plain), a[2]);
}

TEST_F(KVWebRequestTest, OnlyHttpImageUrlsAreFetchedAndABadUrlReleasesItsWaitingList) {
    serveImage("/upper.png");
    nwtest::TempDir dir;
    const std::string local = (dir.path() / "local.png").string();
    // A valid PNG really lies at this path, so the refusal below must come from the kind of URL
    // and not from a missing file.
    std::FILE* f = std::fopen(local.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);

    const std::vector<std::string> refused = {
        local,             // a local path
        "file://" + local, // a file URL
        "FILE://" + local,
        "ftp://127.0.0.1:" + std::to_string(server.port()) + "/upper.png",
        "http://",                      // no host
        "https://[::1/x.png",           // does not parse
        "http://127.0.0.1:99999/x.png", // bad port
        "",
    };
    // Each URL is asked for twice, to show that the refusal answers both callers and leaves no
    // list behind for a later request to join.
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        std::vector<TexturePtr> got;
        KVWebRequest::GetImageRequest(
            url, [&](TexturePtr t) { got.push_back(t); }, true);
        KVWebRequest::GetImageRequest(
            url, [&](TexturePtr t) { got.push_back(t); }, true);
        EXPECT_TRUE(got.empty()); // never inside the call
        // No server is involved in a refusal, so two frames are enough for both null answers.
        step(2);
        EXPECT_EQ(got, (std::vector<TexturePtr>{nullptr, nullptr}));
        EXPECT_TRUE(KVWebRequest::texture2dCallbacks().empty());
        EXPECT_EQ(KVWebRequest::GetFromCache(url), nullptr);
    }
    EXPECT_EQ(server.requestCount(), 0u);

    // The scheme is not case-sensitive.
    const std::string upper = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/upper.png";
    TexturePtr got;
    KVWebRequest::GetImageRequest(
        upper, [&](TexturePtr t) { got = t; }, true);
    ASSERT_TRUE(stepUntilReal([&] { return got != nullptr; }));
    EXPECT_EQ(got->width(), 3);
    // The image is found again under the URL exactly as it was given, with the scheme in capitals.
    EXPECT_EQ(KVWebRequest::GetFromCache(upper), got);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(KVWebRequestTest, AGetToAnUnparsableUrlSendsNothingAndDoesNotCallBack) {
    std::optional<Result> got;
    KVWebRequest::GetRequest("not a url", into(got));
    // This one has a proper form, but its scheme is refused as well. Unlike an image request, a
    // refused GET gives its caller no answer, so a caller must not wait for one.
    KVWebRequest::GetRequest("file:///etc/hostname", into(got));
    settle();
    EXPECT_FALSE(got);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(KVWebRequestTest, InitPlacesOneComponentOnMainOnce) {
    // SetUp has already called Init once, so the messages checked next come from that first call.
    KVWebRequest* first = KVWebRequest::Inst;
    EXPECT_TRUE(log.contains("KVWebRequest 创建Main"));
    EXPECT_TRUE(log.contains("KVWebRequest 初始化完成"));
    plat::SceneObject* main = world().find("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&first->object(), main);
    // The persistent scene keeps the object, and with it the component, when other scenes are
    // changed.
    EXPECT_TRUE(main->scene() && main->scene()->persistent());
    // Cleared so that the next message can only come from the second Init.
    log.clear();
    KVWebRequest::Init();
    EXPECT_TRUE(log.contains("KVWebRequest 已初始化"));
    EXPECT_EQ(KVWebRequest::Inst, first);
    // Counts the components as well, because Inst alone would not show a second one added beside
    // it.
    EXPECT_EQ(main->getComponents<KVWebRequest>().size(), 1u);
}

TEST_F(KVWebRequestTest, InitUsesAnExistingMainObject) {
    resetEngine();
    // The service belongs to the engine, so the new engine has to be given the curl transport
    // again.
    engine().service<plat::HttpService>().useTransport(curl);
    // The reset has also cleared Inst; a pointer left from the old engine would make Init think
    // its work was done.
    EXPECT_EQ(KVWebRequest::Inst, nullptr);
    plat::SceneObject* main = world().createObject("Main");
    log.clear();
    KVWebRequest::Init();
    ASSERT_NE(KVWebRequest::Inst, nullptr);
    EXPECT_EQ(&KVWebRequest::Inst->object(), main);
    // The creation message is missing because Main was already there; only the completion message
    // appears.
    EXPECT_FALSE(log.contains("KVWebRequest 创建Main"));
    EXPECT_TRUE(log.contains("KVWebRequest 初始化完成"));
    EXPECT_TRUE(main->scene() && main->scene()->persistent()); // the component keeps its object
}

// The hosts are build settings, empty in a standard build; each case sets them for its run.
TEST_F(KVWebRequestTest, EndpointUrlsComeFromTheBuildHosts) {
    // Copies both hosts when it is made and puts them back when it goes out of scope. That also
    // covers an ASSERT that leaves the test early, so the changed hosts do not reach later tests.
    struct Restore {
        std::string res = KVWebRequest::gameResFileHost, analytics = KVWebRequest::analyticsHost;
        ~Restore() {
            KVWebRequest::gameResFileHost = res;
            KVWebRequest::analyticsHost = analytics;
        }
    } restore;
    struct Case {
        const char* resHost;
        const char* analyticsHost;
        const char* policy;
        const char* batch;
    };
    // The policy is fetched over https and the batch goes over http. A port in the host is kept as
    // written, and an empty host gives an empty URL instead of one without a host. The two hosts
    // do not affect each other.
    const Case cases[] = {
        {"res.example.com", "stats.example.com", "https://res.example.com/notice/policy/pelvarinpolicy.json",
         "http://stats.example.com/batchdataupload"},
        {"10.0.0.7:8443", "10.0.0.8:8080", "https://10.0.0.7:8443/notice/policy/pelvarinpolicy.json",
         "http://10.0.0.8:8080/batchdataupload"},
        {"", "stats.example.com", "", "http://stats.example.com/batchdataupload"},
        {"res.example.com", "", "https://res.example.com/notice/policy/pelvarinpolicy.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resHost) + " " + c.analyticsHost);
        KVWebRequest::gameResFileHost = c.resHost;
        KVWebRequest::analyticsHost = c.analyticsHost;
        EXPECT_EQ(KVWebRequest::policyUrl(), c.policy);
        EXPECT_EQ(KVWebRequest::batchUploadUrl(), c.batch);
        for (const std::string& url : {KVWebRequest::policyUrl(), KVWebRequest::batchUploadUrl()}) {
            // An empty URL stands for a host that is not set and would not parse, so only the
            // others are checked.
            if (!url.empty()) {
                EXPECT_TRUE(plat::Url::parseAbsolute(url)) << url;
            }
        }
    }

    // The statistics endpoint on the local server: a batch posted to its URL arrives there.
    KVWebRequest::analyticsHost = "127.0.0.1:" + std::to_string(server.port());
    server.ok(KVWebRequest::kBatchUploadPath, "accepted");
    std::optional<Result> got;
    KVWebRequest::PostRequest(KVWebRequest::batchUploadUrl(), std::string("updata=1"), into(got));
    ASSERT_TRUE(stepUntilReal([&] { return got.has_value(); }));
    EXPECT_TRUE(got->ok);
    auto rec = server.requests();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].path, KVWebRequest::kBatchUploadPath);
    // The text arrives as it was given, since this overload does not encode.
    EXPECT_EQ(rec[0].body, "updata=1");
}

} // namespace
