// The real transport against the local test server.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

#include "../assets/AssetTestUtil.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HttpClient.h"
#include "support/HttpTestServer.h"

namespace plat::test {
namespace {

// Joins a client and the curl transport to a server in the test itself. The tests keep the
// transport pointer too, because waiting for the network is done on the transport while completion
// comes from polling the client.
class Loopback : public AssetTest {
  protected:
    void SetUp() override {
        AssetTest::SetUp();
        ASSERT_TRUE(server.running());
    }
    // Frames until the request is done, each waiting briefly for the network; bounded.
    void runUntilDone(const HttpRequestPtr& req, double limitSeconds = 10) {
        runUntilDone(client, req, limitSeconds);
    }
    // Takes the client as a parameter so that a test can drive one of its own; the other overload
    // passes the fixture's. A failed assertion here leaves just this helper, not the test that
    // called it.
    void runUntilDone(HttpClient& c, const HttpRequestPtr& req, double limitSeconds = 10) {
        ASSERT_TRUE(req);
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        while (!req->isDone() && std::chrono::steady_clock::now() < end) {
            // Waits for network activity before each poll, so the loop does not spin and uses few
            // frames.
            curl->wait(5);
            c.poll();
        }
        ASSERT_TRUE(req->isDone()) << "no answer within " << limitSeconds << " s";
    }
    // Declared first and so destroyed last: the client and the transport are gone before the
    // server stops.
    HttpTestServer server;
    std::shared_ptr<CurlTransport> curl = std::make_shared<CurlTransport>();
    HttpClient client{curl};
};

TEST_F(Loopback, GetWithQueryArrivesAsSent) {
    // The route has no query; the server matches the path and records the full target.
    server.ok("/h5/getdata/", "{\"code\":1}", "application/json");
    std::string got;
    auto req = client.get(server.url("/h5/getdata/"), {{"gameid", "407"}, {"uid", "a&b=c d"}},
                          [&](const HttpRequest& r) { got = r.text(); });
    runUntilDone(req);
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(req->status(), 200);
    EXPECT_EQ(got, "{\"code\":1}");
    auto rec = server.requests();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].method, "GET");
    // The recorded target shows what went over the wire: the path, then the pairs in the order
    // given, with the space as %20.
    EXPECT_EQ(rec[0].target, "/h5/getdata/?gameid=407&uid=a&b=c%20d");
}

TEST_F(Loopback, FormPostFieldsArriveEscaped) {
    server.ok("/batchdataupload", "ok");
    HttpForm form;
    // Covers each kind of character: the three UTF-8 bytes become %E4%B8%AD, a space becomes +, a
    // real + becomes %2B and ~ becomes %7E, while * - _ and . stay as they are.
    form.add("updata", "[\"lv 1\",\"a&b=c\",\"\xe4\xb8\xad\",\"*-_.~+\"]");
    auto req = client.postForm(server.url("/batchdataupload"), form);
    runUntilDone(req);
    EXPECT_EQ(req->error(), "");
    auto rec = server.requests();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].method, "POST");
    EXPECT_EQ(rec[0].body, "updata=%5B%22lv+1%22%2C%22a%26b%3Dc%22%2C%22%E4%B8%AD%22%2C%22*-_.%7E%2B%22%5D");
    EXPECT_EQ(rec[0].header("Content-Type"), "application/x-www-form-urlencoded;charset=utf-8");
}

TEST_F(Loopback, RawPostBodyAndHeadersArriveIntact) {
    server.ok("/batchdataupload", "ok");
    // Twelve bytes are written out and the thirteenth is the literal's closing zero, so the body
    // starts and ends with a zero byte. Treating it as a C string would send nothing.
    std::string body("\x00\x01\xff masked \x7f", 13);
    auto req = client.postRaw(server.url("/batchdataupload"), body, "application/octet-stream",
                              {{"isEncrypt", "1"}, {"X-Extra", "a b"}});
    runUntilDone(req);
    EXPECT_EQ(req->error(), "");
    auto rec = server.requests();
    ASSERT_EQ(rec.size(), 1u);
    // Compares length and content, so a lost zero byte or a changed encoding is noticed.
    EXPECT_EQ(rec[0].body, body);
    EXPECT_EQ(rec[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(rec[0].header("isEncrypt"), "1");
    EXPECT_EQ(rec[0].header("X-Extra"), "a b");
}

TEST_F(Loopback, AnEmptyRawPostSendsAnEmptyBodyWithItsHeaders) {
    server.ok("/batchdataupload", "ok");
    auto req =
        client.postRaw(server.url("/batchdataupload"), "", "application/octet-stream", {{"isEncrypt", "1"}});
    runUntilDone(req);
    auto rec = server.requests();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].body, "");
    EXPECT_EQ(rec[0].header("isEncrypt"), "1");
    // The empty body is announced as length 0, so the server need not wait for more.
    EXPECT_EQ(rec[0].header("Content-Length"), "0");
}

TEST_F(Loopback, ErrorStatusesAreErrors) {
    server.status("/fail", 500, "server broke");
    server.status("/missing", 404, "");
    // Both requests are in flight together. Polling for the first also moves the second along, so
    // the second wait may end at once.
    auto a = client.get(server.url("/fail"));
    auto b = client.get(server.url("/missing"));
    runUntilDone(a);
    runUntilDone(b);
    EXPECT_EQ(a->status(), 500);
    EXPECT_EQ(a->error(), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(b->error(), "HTTP/1.1 404 Not Found");
}

TEST_F(Loopback, AStalledServerEndsInATimeOut) {
    server.stall("/stall", 60); // answers long after any bound here (the server ends the stall when it stops)
    // The request's own limit of 0.3 s has to end it, well before the 10 s bound of runUntilDone.
    auto req = client.get(server.url("/stall"), {}, 0.3);
    runUntilDone(req);
    EXPECT_EQ(req->error(), "Request timeout");
    // The status stays 0 because it is set from an answer, which tells a timeout apart from an
    // HTTP error.
    EXPECT_EQ(req->status(), 0) << "no answer arrived";
}

TEST_F(Loopback, ABadBodyIsATransportError) {
    server.badBody("/short");
    auto req = client.get(server.url("/short"));
    runUntilDone(req);
    EXPECT_FALSE(req->error().empty());
    // rfind from position 0 looks at the start of the text alone, so this requires an error that
    // is not a status line.
    EXPECT_EQ(req->error().rfind("HTTP/1.1", 0), std::string::npos) << req->error();
}

TEST_F(Loopback, DownloadToFile) {
    // 20000 bytes that step by 7 and wrap at 256. As 7 and 256 share no factor, every byte value
    // occurs, zero and line ends included, so a text-mode write or a cut at a zero would show.
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += static_cast<char>(i * 7);
    server.ok("/h5_games_res/game407/android/StreamingAssets/assets_game_cfg_01234567", content,
              "application/octet-stream");
    // The test does not create the dl folder; the download has to.
    auto file = tmp / "dl/assets_game_cfg_01234567";
    auto req = client.downloadToFile(
        server.url("/h5_games_res/game407/android/StreamingAssets/assets_game_cfg_01234567"), file, {}, 120);
    runUntilDone(req);
    EXPECT_EQ(req->error(), "");
    EXPECT_EQ(readFileText(file), content);
    // The temporary name must be gone after success, leaving just the finished file.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));

    server.status("/gone", 404);
    auto failed = client.downloadToFile(server.url("/gone"), tmp / "dl/gone");
    runUntilDone(failed);
    EXPECT_EQ(failed->error(), "HTTP/1.1 404 Not Found");
    // A failed download leaves neither the target nor a partial file, so a file at the target path
    // is not an error page.
    EXPECT_FALSE(std::filesystem::exists(tmp / "dl/gone"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "dl/gone.part"));
}

TEST_F(Loopback, RedirectsAreFollowed) {
    server.redirect("/old", "/new");
    server.ok("/new", "moved here");
    auto req = client.get(server.url("/old"));
    runUntilDone(req);
    EXPECT_EQ(req->error(), "");
    // The caller sees the final answer alone; the redirect itself is not reported as an error.
    EXPECT_EQ(req->text(), "moved here");
}

// Passes the real transport through and takes each finished answer from it as soon as it is there,
// handing it on when the client asks: so a test knows when the answer has fully arrived.
class HoldingTransport : public HttpTransport {
  public:
    explicit HoldingTransport(std::shared_ptr<CurlTransport> inner) : inner_(std::move(inner)) {}
    // Hands out the inner transport's own ids, so cancel and take need no translation.
    Id start(const HttpRequestInfo& info) override {
        const Id id = inner_->start(info);
        ids_.push_back(id);
        return id;
    }
    void cancel(Id id) override { inner_->cancel(id); }
    // Collects answers the moment the inner transport has them. Ids already held are skipped, as
    // their answer has been taken out of the inner transport.
    void poll() override {
        inner_->poll();
        for (Id id : ids_)
            if (!held_.count(id))
                if (auto r = inner_->take(id)) held_.emplace(id, std::move(*r));
    }
    // Returns nothing until poll has collected the answer, then moves it out and erases it, so an
    // answer is handed on once.
    std::optional<HttpResponse> take(Id id) override {
        auto it = held_.find(id);
        if (it == held_.end()) return std::nullopt;
        HttpResponse r = std::move(it->second);
        held_.erase(it);
        return r;
    }
    std::size_t held() const { return held_.size(); }

  private:
    std::shared_ptr<CurlTransport> inner_;
    std::vector<Id> ids_;
    std::map<Id, HttpResponse> held_;
};

TEST_F(Loopback, NothingCompletesInTheFrameOfTheSendEvenWhenTheAnswerIsThere) {
    server.ok("/fast", "quick");
    // Wraps the fixture's curl transport, so waiting on curl still drives this request.
    auto holding = std::make_shared<HoldingTransport>(curl);
    HttpClient c(holding);
    bool called = false;
    auto req = c.get(server.url("/fast"), [&](const HttpRequest&) { called = true; });
    ASSERT_TRUE(req);
    // The whole answer arrives before the client's first poll.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (holding->held() == 0 && std::chrono::steady_clock::now() < end) {
        curl->wait(5);
        // Polls the transport directly and leaves the client alone, because a client poll would
        // count as a frame and spoil the check below.
        holding->poll();
    }
    ASSERT_EQ(holding->held(), 1u) << "no answer within 10 s";
    // The first client poll belongs to the frame of the send: the answer is ready, yet it must
    // stay back until the second.
    c.poll();
    EXPECT_FALSE(called);
    EXPECT_FALSE(req->isDone());
    c.poll();
    EXPECT_TRUE(called);
    EXPECT_EQ(req->text(), "quick");
}

TEST_F(Loopback, ABadUrlIsRefusedBeforeAnythingIsSent) {
    // One URL has a scheme that is not HTTP and the other has no host; both give a null request,
    // and the server sees no traffic.
    EXPECT_FALSE(client.get("file:///etc/hostname"));
    EXPECT_FALSE(client.get("http:///nohost"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Loopback, AConnectionRefusedGivesTheCurlText) {
    // A port nothing listens on: a fresh server's port after it stopped.
    std::string deadUrl;
    {
        // The inner scope stops this server at its closing brace, while the copied URL text lives
        // on.
        HttpTestServer gone;
        deadUrl = gone.url("/x");
    }
    auto req = client.get(deadUrl, {}, 5);
    runUntilDone(req);
    EXPECT_FALSE(req->error().empty());
    // A refused connection must be told apart from a timeout, so the text has to differ from the
    // one used when the 5 s run out.
    EXPECT_NE(req->error(), "Request timeout");
    EXPECT_EQ(req->status(), 0);
}

} // namespace
} // namespace plat::test

namespace plat::test {
namespace {

TEST(HttpTestServerLife, TheServerStopsItselfAfterItsLifetime) {
    // Lives for 0.2 s without anyone stopping it, so a server left behind by a hanging test goes
    // away by itself.
    HttpTestServer shortLived(0.2);
    ASSERT_TRUE(shortLived.running());
    shortLived.ok("/x", "x");
    ASSERT_TRUE(shortLived.waitUntilStopped(10)) << "still listening 10 s after a 0.2 s lifetime";
    auto curl = std::make_shared<CurlTransport>();
    HttpClient client(curl);
    // The URL can still be built after the stop, but nothing listens there any more.
    auto req = client.get(shortLived.url("/x"), {}, 5);
    ASSERT_TRUE(req);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The same bounded loop as in the fixture, written out because this test uses neither its
    // server nor its client.
    while (!req->isDone() && std::chrono::steady_clock::now() < end) {
        curl->wait(5);
        client.poll();
    }
    ASSERT_TRUE(req->isDone());
    EXPECT_FALSE(req->error().empty());
    // The route for /x was set, so a count of 0 shows that the listener was closed and not merely
    // that the answer failed.
    EXPECT_EQ(shortLived.requestCount(), 0u);
}

} // namespace
} // namespace plat::test
