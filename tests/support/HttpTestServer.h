// A local HTTP server for tests: 127.0.0.1 on a free port, scripted answers (one, or a sequence
// per path whose last answer repeats), every request recorded. It stops itself after a bounded
// lifetime and when destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace plat::test {

struct RecordedHttpRequest {
    std::string method;
    std::string path;
    std::string target; // path with the query as sent
    std::string body;
    std::multimap<std::string, std::string> headers;        // names as sent
    std::vector<std::pair<std::string, std::string>> query; // decoded pairs, in the order sent

    std::string header(const std::string& name) const; // case-insensitive; "" when missing
};

class HttpTestServer {
  public:
    // One scripted answer.
    struct Answer {
        enum class Kind { Ok, Status, Stall, BadBody, Redirect } kind = Kind::Ok;
        int code = 200;
        std::string body;
        std::string contentType = "text/plain";
        double seconds = 0;

        static Answer ok(std::string body, std::string contentType = "text/plain") {
            return {Kind::Ok, 200, std::move(body), std::move(contentType), 0};
        }
        static Answer status(int code, std::string body = {}) {
            return {Kind::Status, code, std::move(body)};
        }
        static Answer stall(double seconds) { return {Kind::Stall, 200, {}, "text/plain", seconds}; }
    };
    // Called on the server's thread with every request, after it is recorded and before it is answered.
    using RequestHook = std::function<void(const RecordedHttpRequest&)>;

    explicit HttpTestServer(double lifetimeSeconds = 60.0);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& pathAndQuery) const;

    // Scripted answers by path (GET and POST alike).
    void ok(const std::string& path, std::string body, std::string contentType = "text/plain");
    void status(const std::string& path, int code, std::string body = {});
    void stall(const std::string& path, double seconds); // answers only after that long
    void badBody(const std::string& path);               // announces more bytes than it sends
    void redirect(const std::string& path, const std::string& to);
    // Answers in turn, the last one for every request after it; an empty list removes the script.
    void sequence(const std::string& path, std::vector<Answer> answers);
    void onRequest(RequestHook hook);

    std::vector<RecordedHttpRequest> requests() const;
    std::size_t requestCount() const;
    // Waits until the server has stopped listening (its lifetime ran out); false after `seconds`.
    bool waitUntilStopped(double seconds) const;

  private:
    struct Script {
        std::vector<Answer> answers;
        std::size_t next = 0;
    };
    void set(const std::string& path, Answer a) { sequence(path, {std::move(a)}); }

    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    std::thread watchdog_;
    mutable std::mutex mutex_;
    std::condition_variable stopCv_;
    mutable std::condition_variable stoppedCv_;
    std::atomic<bool> stopping_{false};
    bool stopped_ = false; // the listener has returned; guarded by mutex_
    std::map<std::string, Script> scripts_;
    std::vector<RecordedHttpRequest> requests_;
    RequestHook hook_;
    int port_ = 0;
};

} // namespace plat::test
