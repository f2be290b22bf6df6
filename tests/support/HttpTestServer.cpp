/*
 * Runs an httplib server on loopback whose handler records each GET or POST, picks the next
 * scripted answer for its path and then plays it. A listener thread serves the port, while a
 * watchdog thread stops the server when its lifetime runs out or the destructor asks. Scripts,
 * records and the hook are shared with the test thread under mutex_, which the handler lets go of
 * before it calls the hook or stalls.
 */
#include "support/HttpTestServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <strings.h>

#include "platform/net/Url.h"

namespace plat::test {

// Scans linearly because the multimap orders names case-sensitively: find("content-type") would
// miss a header sent as "Content-Type". The first match wins when a name repeats.
std::string RecordedHttpRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

HttpTestServer::HttpTestServer(double lifetimeSeconds) : server_(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Answer s;
        bool found = false;
        RequestHook hook;
        RecordedHttpRequest seen;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            RecordedHttpRequest r;
            r.method = req.method;
            r.path = req.path;
            r.target = req.target;
            r.body = req.body;
            for (const auto& [k, v] : req.headers)
                r.headers.emplace(k, v);
            if (auto q = req.target.find('?'); q != std::string::npos)
                r.query = plat::decodeQuery(std::string_view(req.target).substr(q + 1));
            // Recorded before the script is looked up, so requests that end in the 404 below are
            // counted too.
            requests_.push_back(r);
            if (auto it = scripts_.find(req.path); it != scripts_.end() && !it->second.answers.empty()) {
                Script& script = it->second;
                // The clamp makes the last answer repeat. With answers A and B, next goes 0, 1, 2
                // and stays there, giving A, B, then B for every later request.
                s = script.answers[std::min(script.next, script.answers.size() - 1)];
                if (script.next < script.answers.size()) ++script.next;
                found = true;
            }
            hook = hook_;
            if (hook) seen = std::move(r);
        }
        // Called without the lock, so a hook may use requests() or sequence(), which take mutex_
        // themselves. The answer is already chosen by now; a script changed in the hook applies
        // from the next request.
        if (hook) hook(seen);
        if (!found) {
            res.status = 404;
            res.set_content("no script", "text/plain");
            return;
        }
        switch (s.kind) {
        case Answer::Kind::Ok:
            res.status = 200;
            res.set_content(s.body, s.contentType.c_str());
            break;
        case Answer::Kind::Status:
            res.status = s.code;
            res.set_content(s.body, s.contentType.c_str());
            break;
        case Answer::Kind::Stall: {
            auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.seconds);
            // Sleeping in 10 ms slices lets a shutdown cut the stall short; otherwise joining the
            // listener would have to wait for the whole of it.
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.status = 200;
            res.set_content("late", "text/plain");
            break;
        }
        case Answer::Kind::BadBody:
            res.status = 200;
            // Announces 1000 bytes and writes 5, so the client gets a 200 status and headers first
            // and the failure only while reading the body.
            res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("short", 5);
                return false; // drop the connection before the announced length
            });
            break;
        case Answer::Kind::Redirect:
            res.set_redirect(s.body);
            break;
        }
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // One request per connection, so no idle kept-alive connection holds a worker thread during
    // shutdown.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    // With no port, no thread is started: running() reports false, and the joinable() checks in
    // the destructor skip both threads.
    if (port_ <= 0) {
        port_ = 0;
        return;
    }
    listener_ = std::thread([this] {
        server_->listen_after_bind();
        {
            // The flag changes under the mutex so that waitUntilStopped() cannot test it and then
            // miss the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stoppedCv_.notify_all();
    });
    watchdog_ = std::thread([this, lifetimeSeconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        // Wakes at the end of the lifetime or when the destructor sets stopping_, whichever comes
        // first; the predicate filters out spurious wake-ups. Setting stopping_ afterwards covers
        // the timeout case, so stalled handlers end as well.
        stopCv_.wait_for(lock, std::chrono::duration<double>(lifetimeSeconds),
                         [this] { return stopping_.load(); });
        stopping_ = true;
        lock.unlock();
        server_->stop();
    });
    // Waits for the listener so a test can send as soon as the constructor returns. A lifetime
    // that runs out first also ends the wait.
    while (!server_->is_running() && !stopping_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Both threads capture this, so they are joined before any member goes. stopping_ is set under the
// mutex so the watchdog cannot check it, find it false and then sleep through the notification.
HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopCv_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    server_->stop();
    if (listener_.joinable()) listener_.join();
}

std::string HttpTestServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

// The key is the path without a query, so "/a" also answers "/a?b=1". A new list replaces the old
// one and starts from its first answer.
void HttpTestServer::sequence(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answers.empty()) {
        scripts_.erase(path);
        return;
    }
    scripts_[path] = Script{std::move(answers), 0};
}

void HttpTestServer::onRequest(RequestHook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

void HttpTestServer::ok(const std::string& path, std::string body, std::string contentType) {
    set(path, Answer::ok(std::move(body), std::move(contentType)));
}
void HttpTestServer::status(const std::string& path, int code, std::string body) {
    set(path, Answer::status(code, std::move(body)));
}
void HttpTestServer::stall(const std::string& path, double seconds) {
    set(path, Answer::stall(seconds));
}
void HttpTestServer::badBody(const std::string& path) {
    set(path, Answer{Answer::Kind::BadBody, 200, {}, "text/plain", 0});
}
// The target travels in the answer's body field; the handler passes it to set_redirect, which
// supplies the status itself.
void HttpTestServer::redirect(const std::string& path, const std::string& to) {
    set(path, Answer{Answer::Kind::Redirect, 302, to, {}, 0});
}

// Returns a copy made under the lock, so the caller can walk it while more requests arrive.
std::vector<RecordedHttpRequest> HttpTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t HttpTestServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

bool HttpTestServer::waitUntilStopped(double seconds) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return stoppedCv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped_; });
}

} // namespace plat::test
