#include "support/HttpTestServer.h"

#include <httplib.h>

#include <chrono>
#include <strings.h>

namespace plat::test {

std::string RecordedHttpRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

HttpTestServer::HttpTestServer(double lifetimeSeconds) : server_(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Script s;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            RecordedHttpRequest r;
            r.method = req.method;
            r.path = req.path;
            r.target = req.target;
            r.body = req.body;
            for (const auto& [k, v] : req.headers)
                r.headers.emplace(k, v);
            requests_.push_back(std::move(r));
            auto it = scripts_.find(req.path);
            if (it == scripts_.end()) {
                res.status = 404;
                res.set_content("no script", "text/plain");
                return;
            }
            s = it->second;
        }
        switch (s.kind) {
        case Script::Kind::Ok:
            res.status = 200;
            res.set_content(s.body, s.contentType.c_str());
            break;
        case Script::Kind::Status:
            res.status = s.code;
            res.set_content(s.body, "text/plain");
            break;
        case Script::Kind::Stall: {
            auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.seconds);
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.status = 200;
            res.set_content("late", "text/plain");
            break;
        }
        case Script::Kind::BadBody:
            res.status = 200;
            res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("short", 5);
                return false; // drop the connection before the announced length
            });
            break;
        case Script::Kind::Redirect:
            res.set_redirect(s.body);
            break;
        }
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        port_ = 0;
        return;
    }
    listener_ = std::thread([this] {
        server_->listen_after_bind();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stoppedCv_.notify_all();
    });
    watchdog_ = std::thread([this, lifetimeSeconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        stopCv_.wait_for(lock, std::chrono::duration<double>(lifetimeSeconds),
                         [this] { return stopping_.load(); });
        stopping_ = true;
        lock.unlock();
        server_->stop();
    });
    while (!server_->is_running() && !stopping_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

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

void HttpTestServer::set(const std::string& path, Script s) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[path] = std::move(s);
}

void HttpTestServer::ok(const std::string& path, std::string body, std::string contentType) {
    set(path, Script{Script::Kind::Ok, 200, std::move(body), std::move(contentType), 0});
}
void HttpTestServer::status(const std::string& path, int code, std::string body) {
    set(path, Script{Script::Kind::Status, code, std::move(body), {}, 0});
}
void HttpTestServer::stall(const std::string& path, double seconds) {
    set(path, Script{Script::Kind::Stall, 200, {}, {}, seconds});
}
void HttpTestServer::badBody(const std::string& path) {
    set(path, Script{Script::Kind::BadBody, 200, {}, {}, 0});
}
void HttpTestServer::redirect(const std::string& path, const std::string& to) {
    set(path, Script{Script::Kind::Redirect, 302, to, {}, 0});
}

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
