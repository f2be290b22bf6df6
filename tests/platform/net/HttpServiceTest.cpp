#include <gtest/gtest.h>

#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpService.h"
#include "support/EngineFixture.h"

namespace plat::test {
namespace {

class HttpServiceTest : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        fake->setUnmatchedHandler(
            [](const HttpRequestSpec& r) { ADD_FAILURE() << "unrouted request " << r.url; });
        engine().service<HttpService>().useTransport(fake);
    }
    HttpClient& http() { return engine().service<HttpService>().client(); }
    std::shared_ptr<FakeHttpTransport> fake = std::make_shared<FakeHttpTransport>();
};

TEST_F(HttpServiceTest, RequestsCompleteAtTheAsyncPhaseOfTheNextFrame) {
    fake->routeGet("https://res.test/notice/policy/pelvarinpolicy.json", {200, "{\"policyText\":\"p\"}"});
    std::vector<std::string> got;
    auto req = http().get("https://res.test/notice/policy/pelvarinpolicy.json",
                          [&](const HttpRequest& r) { got.push_back(r.text()); });
    step();
    EXPECT_TRUE(got.empty());
    step();
    EXPECT_EQ(got, std::vector<std::string>{"{\"policyText\":\"p\"}"});
}

Routine fetch(HttpClient* http, std::string url, std::string* out) {
    auto req = http->get(url);
    co_await *req;
    *out = req->error().empty() ? req->text() : req->error();
}

TEST_F(HttpServiceTest, ARoutineCanAwaitARequest) {
    fake->routeGet("http://cfg.test/h5/getdata/*", {404, ""});
    std::string out;
    engine().routines().startRoutine(fetch(&http(), "http://cfg.test/h5/getdata/?gameid=1", &out));
    step(4);
    EXPECT_EQ(out, "HTTP/1.1 404 Not Found");
}

} // namespace
} // namespace plat::test
