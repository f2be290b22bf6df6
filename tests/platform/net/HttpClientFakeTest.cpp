/*
 * Runs the HTTP client against a scripted transport, so answers, delays and failures are exact and
 * no network is used. A test sets up routes, sends through the client and then calls poll, where
 * one call stands for one frame. An answer without a delay arrives on the second poll, and its
 * request then holds the status, text and error. The fake also records what was sent, which lets
 * tests check the encoding, headers and timeouts. Requests are kept in local variables because
 * dropping one aborts it.
 */
#include <gtest/gtest.h>

#include "../assets/AssetTestUtil.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpClient.h"

namespace plat::test {
namespace {

struct Png {
    int width = 0, height = 0;
};

// Reads the size from a PNG header; anything else does not decode.
std::shared_ptr<Png> decodePngHeader(const Bytes& b, const std::string&) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width and height end at byte 24. Checking the size first also keeps the signature comparison
    // and the reads below inside the buffer.
    if (b.size() < 24 || !std::equal(sig, sig + 8, b.begin())) return nullptr;
    // Joins four bytes with the highest first: 00 00 00 40 gives 64.
    auto be32 = [&](std::size_t at) {
        return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
    };
    return std::make_shared<Png>(Png{be32(16), be32(20)});
}

std::string pngHeader(int w, int h) {
    // The length is given because the literal contains zero bytes; without it the string would end
    // at the first one.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int v : {w, h})
        for (int shift : {24, 16, 8, 0})
            s += static_cast<char>((v >> shift) & 0xff);
    return s;
}

class FakeHttp : public AssetTest {
  protected:
    void SetUp() override {
        AssetTest::SetUp();
        // A mistyped URL fails the test at once instead of passing as a quiet 404. A test that
        // expects an unrouted request installs its own handler.
        fake->setUnmatchedHandler(
            [](const HttpRequestInfo& r) { ADD_FAILURE() << "unrouted request " << r.url; });
    }
    void poll(int n = 1) {
        for (int i = 0; i < n; ++i)
            client.poll();
    }
    // Declared before the client, which is built from it; members are initialised in this order.
    std::shared_ptr<FakeHttpTransport> fake = std::make_shared<FakeHttpTransport>();
    HttpClient client{fake};
};

TEST_F(FakeHttp, NothingCompletesInTheFrameOfTheSend) {
    fake->routeGet("http://cfg.test/h5/getdata/", {200, "{\"ok\":1}"});
    std::vector<std::string> seen;
    auto req =
        client.get("http://cfg.test/h5/getdata/", [&](const HttpRequest& r) { seen.push_back(r.text()); });
    ASSERT_TRUE(req);
    EXPECT_FALSE(req->isDone());
    poll(); // the async phase of the send's own frame
    EXPECT_FALSE(req->isDone());
    EXPECT_TRUE(seen.empty());
    poll();
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(seen, std::vector<std::string>{"{\"ok\":1}"});
    EXPECT_TRUE(req->error().empty());
    EXPECT_EQ(req->status(), 200);
}

TEST_F(FakeHttp, CompletionsComeInRequestOrderAndDelaysHold) {
    // The third value is the delay: this answer comes on the third poll, after the two sent later.
    fake->routeGet("http://a.test/slow", {200, "slow", 3});
    fake->routeGet("http://a.test/fast", {200, "fast"});
    std::vector<std::string> order;
    auto note = [&](const HttpRequest& r) { order.push_back(r.text()); };
    auto s = client.get("http://a.test/slow", note);
    auto f1 = client.get("http://a.test/fast", note);
    // The route was given without a query and still matches a URL that has one.
    auto f2 = client.get("http://a.test/fast?x=1", note);
    poll(2);
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "fast"}));
    poll(1);
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "fast", "slow"}));
}

TEST_F(FakeHttp, ErrorStatusesAndTransportFailuresGiveTheirTexts) {
    fake->routeGet("http://a.test/404", {404, "nope"});
    fake->routeGet("http://a.test/500", {500, ""});
    // The fake does not follow a redirect, so a 302 ends as an error with its status line.
    fake->routeGet("http://a.test/302", {302, ""});
    // No HTTP answer exists here, so the error is the transport's own text instead of a status
    // line.
    fake->routeGet("http://a.test/timeout", FakeHttpAnswer::failure("Request timeout"));
    auto r404 = client.get("http://a.test/404");
    auto r500 = client.get("http://a.test/500");
    auto r302 = client.get("http://a.test/302");
    auto rTime = client.get("http://a.test/timeout");
    poll(2);
    EXPECT_EQ(r404->error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(r404->status(), 404);
    EXPECT_EQ(r500->error(), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(r302->error(), "HTTP/1.1 302 Found");
    EXPECT_EQ(rTime->error(), "Request timeout");
}

TEST_F(FakeHttp, RequestsAreRecordedWithMethodHeadersAndBody) {
    fake->routePost("http://stat.test/batchdataupload", {200, "ok"});
    fake->routeGet("http://cfg.test/*", {200, "{}"});
    HttpForm form;
    form.add("updata", "a b&c");
    auto p = client.postForm("http://stat.test/batchdataupload", form);
    // The second byte is zero, so the length must be passed for all three bytes to be sent.
    auto raw = client.postRaw("http://stat.test/batchdataupload", std::string("\x01\x00\x02", 3),
                              "application/octet-stream", {{"isEncrypt", "1"}});
    auto q = client.get("http://cfg.test/h5/getdata/", {{"gameid", "a"}, {"uid", "b&c d"}});
    poll(2);
    const auto& rec = fake->requests();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].method, HttpMethod::Post);
    // Form encoding turns a space into + and & into %26, while the query below writes its space as
    // %20.
    EXPECT_EQ(rec[0].body, "updata=a+b%26c");
    ASSERT_EQ(rec[0].headers.size(), 1u);
    EXPECT_EQ(rec[0].headers[0].name, "content-type");
    EXPECT_EQ(rec[0].headers[0].value, "application/x-www-form-urlencoded;charset=utf-8");
    EXPECT_EQ(rec[1].body, std::string("\x01\x00\x02", 3));
    ASSERT_EQ(rec[1].headers.size(), 2u);
    // The content type goes first and the caller's own headers follow it.
    EXPECT_EQ(rec[1].headers[0].value, "application/octet-stream");
    EXPECT_EQ(rec[1].headers[1].name, "isEncrypt");
    EXPECT_EQ(rec[2].url, "http://cfg.test/h5/getdata/?gameid=a&uid=b&c%20d");
    EXPECT_EQ(rec[2].timeoutSeconds, kHttpDefaultTimeout);
    EXPECT_EQ(rec[2].connectTimeoutSeconds, kHttpConnectTimeout);
}

TEST_F(FakeHttp, TimeOutsArePerRequestWithAClientDefault) {
    fake->routeGet("http://a.test/*", {200, ""});
    client.setDefaultTimeout(30);
    auto a = client.get("http://a.test/1");
    auto b = client.get("http://a.test/2", {}, 120);
    // No poll is needed first: the request reaches the transport, timeout included, during the get
    // call.
    EXPECT_EQ(fake->requests()[0].timeoutSeconds, 30);
    EXPECT_EQ(fake->requests()[1].timeoutSeconds, 120);
}

TEST_F(FakeHttp, ABadUrlIsRefused) {
    for (const char* url : {"not a url", "ftp://h/x", "http://", "/relative"}) {
        bool called = false;
        // A refused URL gives a null request, so callers must test the pointer before using it.
        EXPECT_FALSE(client.get(url, [&](const HttpRequest&) { called = true; })) << url;
        EXPECT_FALSE(client.postFormText(url, "a=b")) << url;
        // One poll more than a normal answer needs, so a late callback would show up.
        poll(3);
        EXPECT_FALSE(called);
    }
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(log.has(LogLevel::Warn, "not an absolute http(s) URL"));
}

TEST_F(FakeHttp, DestroyingARequestAbortsIt) {
    fake->routeGet("http://a.test/x", {200, "x", 5});
    bool called = false;
    auto req = client.get("http://a.test/x", [&](const HttpRequest&) { called = true; });
    EXPECT_EQ(client.inFlight(), 1u);
    // The request is the only handle: dropping it takes it out of the client immediately, and the
    // ten polls below pass the delay of 5 without a callback.
    req.reset();
    EXPECT_EQ(client.inFlight(), 0u);
    poll(10);
    EXPECT_FALSE(called);
}

TEST_F(FakeHttp, ACallbackMayReleaseItsRequestAndSendAnother) {
    fake->routeGet("http://a.test/*", {200, "x"});
    // Declared ahead of the send because the callback changes both by reference.
    HttpRequestPtr first, second;
    first = client.get("http://a.test/1", [&](const HttpRequest&) {
        // Drops the request while its own callback is running, so the client must not depend on
        // this handle afterwards.
        first.reset();
        second = client.get("http://a.test/2");
    });
    poll(2);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    // The second request was sent during the last poll and must not finish in it; it needs two
    // more polls, like a send from outside.
    EXPECT_FALSE(second->isDone());
    poll(2);
    EXPECT_TRUE(second->isDone());
}

TEST_F(FakeHttp, TextureDownloadsDecodeThroughTheTextureDecoder) {
    // Must be registered before the polls below, where the downloaded bytes are decoded.
    AssetDecoders::set<Png>(AssetKind::Texture, decodePngHeader);
    fake->routeGet("http://img.test/icon.png", {200, pngHeader(64, 32)});
    // At 25 bytes this passes the decoder's length check and is rejected by the signature.
    fake->routeGet("http://img.test/broken.png", {200, "<html>not an image</html>"});
    fake->routeGet("http://img.test/gone.png", {404, ""});
    auto ok = client.downloadTexture("http://img.test/icon.png");
    auto bad = client.downloadTexture("http://img.test/broken.png");
    auto gone = client.downloadTexture("http://img.test/gone.png");
    poll(2);
    ASSERT_TRUE(ok->texture().get<Png>());
    EXPECT_EQ(ok->texture().get<Png>()->width, 64);
    EXPECT_EQ(ok->texture().get<Png>()->height, 32);
    EXPECT_TRUE(ok->error().empty());
    // The status was 200, so the decode failure itself becomes the error and the texture stays
    // empty.
    EXPECT_EQ(bad->error(), "Texture decode failed");
    EXPECT_FALSE(bad->texture());
    // An HTTP error takes precedence: the empty body is not reported as a decode failure.
    EXPECT_EQ(gone->error(), "HTTP/1.1 404 Not Found");
}

TEST_F(FakeHttp, AnUnroutedRequestReachesTheHandler) {
    std::vector<std::string> unrouted;
    // Replaces the fixture's handler, which would fail this test.
    fake->setUnmatchedHandler([&](const HttpRequestInfo& r) { unrouted.push_back(r.url); });
    auto r = client.get("http://nowhere.test/x");
    poll(2);
    EXPECT_EQ(unrouted, std::vector<std::string>{"http://nowhere.test/x"});
    // After the handler has run, the request still completes, as a 404.
    EXPECT_EQ(r->error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(fake->unmatchedCount(), 1u);
}

} // namespace
} // namespace plat::test
