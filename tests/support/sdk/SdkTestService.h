// The runtime's services on the loopback test server: remote configuration "/h5/getdata/" and
// statistics batches "/batchdataupload", each request kept with its raw target, its decoded
// query pairs in order, its headers and its body.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "support/HttpTestServer.h"

namespace nwtest {

class SdkTestService {
  public:
    using Answer = plat::test::HttpTestServer::Answer;
    using Request = plat::test::RecordedHttpRequest;

    static constexpr const char* kTesselPath = "/h5/getdata/";
    static constexpr const char* kBatchPath = "/batchdataupload";
    static constexpr const char* kCdkPath = "/commoncdk/usecdk";

    // The gift-code service's answers: a grant in the service's own shape (code "0" and the goods
    // list as an unescaped quoted array under "message"), a refusal (code "-1" and a text), the
    // goods list escaped as proper JSON, an answer without data, a body that is not JSON, a 500,
    // and a stall.
    enum class CdkMode { Success, Refusal, Escaped, NoData, NotJson, Error500, Stall };
    static Answer cdkAnswer(CdkMode mode, const std::string& goodsJson = R"([{"goodsid":"1","count":10}])",
                            double stallSeconds = 30.0);
    void answerCdk(std::vector<Answer> answers) { server_.sequence(kCdkPath, std::move(answers)); }
    std::string cdkUrl() const { return url(kCdkPath); }
    std::vector<Request> cdkRequests() const { return requestsTo(kCdkPath); }

    explicit SdkTestService(double lifetimeSeconds = 60.0);

    bool running() const { return server_.running(); }
    int port() const { return server_.port(); }
    std::string url(const std::string& pathAndQuery) const { return server_.url(pathAndQuery); }
    std::string tesselUrl() const { return url(kTesselPath); }
    std::string batchUrl() const { return url(kBatchPath); }
    plat::test::HttpTestServer& server() { return server_; }

    // A 200 that comes only after `seconds`, meant to arrive within the client's time-out (a late
    // success). A stall (Answer::stall) is the same hold meant to outlast the time-out.
    static Answer slow(double seconds) { return Answer::stall(seconds); }

    // Answers in turn, the last one repeating. Unscripted paths answer 404.
    void answerTessel(std::vector<Answer> answers) { server_.sequence(kTesselPath, std::move(answers)); }
    void answerBatch(std::vector<Answer> answers) { server_.sequence(kBatchPath, std::move(answers)); }

    // Scripts from a JSON object: path -> array of answers, each {"status": 200, "body": text or
    // any JSON (sent as its text), "contentType": text, "stall": seconds, "slow": seconds}. False
    // with the reason in `why` when the description does not fit; nothing is changed then.
    bool loadAnswers(const plat::Json& description, std::string& why);

    std::vector<Request> requests() const { return server_.requests(); }
    std::vector<Request> requestsTo(const std::string& path) const;
    std::vector<Request> tesselRequests() const { return requestsTo(kTesselPath); }
    std::vector<Request> batchRequests() const { return requestsTo(kBatchPath); }

    // One statistics item as the service reads it back.
    struct BatchItem {
        std::string typeId;
        std::vector<std::string> updata;
        bool operator==(const BatchItem&) const = default;
    };
    // A scrambled body undone by the documented rule (written here again, not the runtime's).
    static std::string unscramble(const std::string& body);
    // The items of one batch upload: the scrambled body undone (the header "isEncrypt" = "1") or
    // the form field "updata" read. None when the body is no array of items.
    static std::optional<std::vector<BatchItem>> readBatch(const Request& request);
    // Every batch received so far, readable or not, in arrival order.
    std::vector<std::optional<std::vector<BatchItem>>> batches() const;

    // One request as a JSON object (method, path, target, query pairs, headers, body, bodyHex);
    // a statistics upload also carries "batch": its items as {"typeid", "updata"}, null when
    // the body is no array of items.
    static plat::Json toJson(const Request& request);

  private:
    plat::test::HttpTestServer server_;
};

} // namespace nwtest
