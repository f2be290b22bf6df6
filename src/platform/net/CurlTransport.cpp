/*
 * Runs HTTP requests through libcurl's multi interface. start() configures a transfer and queues
 * it, poll() moves the transfers forward and completes those that are done, and take() hands over
 * a finished response and forgets it. A body goes to memory, or for a download to a ".part" file
 * that is renamed on success. A request that fails to start is stored as finished, so its error
 * also arrives through take(). The data moves inside poll(), so it has to be called repeatedly.
 */
#include "platform/net/CurlTransport.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/sys/Log.h"

namespace plat {

namespace {
// libcurl's global setup has to come before its other use; call_once keeps it to one run however
// many transports are created.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl holds raw pointers to this object and its errbuf, so it must stay at one address while the
// easy handle lives. The map therefore stores it by unique_ptr.
struct Transfer {
    HttpTransport::Id id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::FILE* file = nullptr;
    std::string filePath;
    std::string partPath;
    bool writeFailed = false;
    std::string reason; // of the last status line
    std::vector<HttpHeader> responseHeaders;
    char errbuf[CURL_ERROR_SIZE] = {};
    bool finished = false;
    HttpResponse response;

    // Does not release the easy handle: finish(), drop() or a failed start() must have done so.
    // That order also matters for the header list, which curl uses until the handle is gone.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (file) std::fclose(file);
    }
};

size_t onWrite(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    if (t->file) {
        if (std::fwrite(data, 1, len, t->file) != len) {
            t->writeFailed = true;
            // Any count other than len makes curl abort the transfer with a write error.
            return 0;
        }
    } else {
        t->body.append(data, len);
    }
    return len;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // The data is not null-terminated, so the length has to be passed.
    std::string line(data, len);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or a 100 Continue): keep only the last one's.
        t->responseHeaders.clear();
        t->reason.clear();
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, which leaves "Not Found".
        // Without a second space the reason stays empty.
        auto sp1 = line.find(' ');
        auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
        if (sp2 != std::string::npos) t->reason = line.substr(sp2 + 1);
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        // Splits at the first colon, so a value may contain colons itself.
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        t->responseHeaders.push_back({line.substr(0, colon), value});
    }
    return len;
}
} // namespace

struct CurlTransport::Impl {
    CURLM* multi = nullptr;
    std::map<Id, std::unique_ptr<Transfer>> transfers;
    Id next = 1;

    void finish(Transfer& t, CURLcode rc) {
        t.finished = true;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Stays 0 when no answer arrived.
        t.response.status = status;
        t.response.headers = std::move(t.responseHeaders);
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            t.response.error = "Request timeout";
        } else if (rc != CURLE_OK) {
            t.response.error = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(rc));
        } else if (status < 200 || status > 299) {
            // To curl, a 404 is a successful transfer, so the status has to be turned into an
            // error here.
            t.response.error = httpStatusError(status, t.reason);
        }
        if (t.file) {
            // fclose writes out the last buffered bytes and can fail on a full disk, so its result
            // counts before the rename.
            bool closed = std::fclose(t.file) == 0;
            t.file = nullptr;
            std::error_code ec;
            if (t.response.ok() && closed && !t.writeFailed) {
                // Renaming last means that the target path does not show a half-written download.
                std::filesystem::rename(t.partPath, t.filePath, ec);
                if (ec) t.response.error = "cannot write " + t.filePath + ": " + ec.message();
            } else if (t.response.ok()) {
                t.response.error = "cannot write " + t.filePath;
            }
            // Checked again because the branches above may have set an error themselves.
            if (!t.response.ok()) std::filesystem::remove(t.partPath, ec);
        } else {
            t.response.body = std::move(t.body);
        }
        // libcurl wants an easy handle taken off the multi handle before it is cleaned up. The
        // null then tells drop() that nothing is left to release.
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    // Abandons a transfer and deletes its partial file. After finish() both the handle and the
    // file are null, so a completed download is left alone.
    void drop(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.file) {
            std::fclose(t.file);
            t.file = nullptr;
            std::error_code ec;
            std::filesystem::remove(t.partPath, ec);
        }
    }
};

CurlTransport::CurlTransport() : impl_(std::make_unique<Impl>()) {
    globalInit();
    impl_->multi = curl_multi_init();
}

CurlTransport::~CurlTransport() {
    // The easy handles must go before curl_multi_cleanup().
    for (auto& [id, t] : impl_->transfers)
        impl_->drop(*t);
    impl_->transfers.clear();
    curl_multi_cleanup(impl_->multi);
}

HttpTransport::Id CurlTransport::start(const HttpRequestInfo& info) {
    auto t = std::make_unique<Transfer>();
    t->id = impl_->next++;
    Id id = t->id;
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    // Moves t into the map, so the caller must return at once. It is used just while the handle is
    // not on the multi handle, so a plain cleanup is enough.
    auto failNow = [&](const std::string& text) {
        t->response.error = text;
        t->finished = true;
        if (t->easy) curl_easy_cleanup(t->easy);
        t->easy = nullptr;
        impl_->transfers.emplace(id, std::move(t));
        return id;
    };
    if (!e) return failNow("cannot create a transfer");
    curl_easy_setopt(e, CURLOPT_URL, info.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects get the same limit as the first URL, so an answer cannot lead to a file or ftp
    // address.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which does not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kHttpMaxRedirects));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(info.connectTimeoutSeconds * 1000.0));
    // curl takes a timeout of 0 as no limit, so zero and negative values are replaced by the
    // default.
    double total = info.timeoutSeconds > 0 ? info.timeoutSeconds : kHttpDefaultTimeout;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total * 1000.0));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    if (info.method == HttpMethod::Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes; otherwise curl
        // would stop at the first zero byte. Because of the copy, info.body need not outlive this
        // call.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(info.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, info.body.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    bool hasExpect = false;
    for (const auto& h : info.headers) {
        std::string line = h.name + ": " + h.value;
        // "Name;" is curl's form for a header with an empty value; "Name:" would remove the header
        // instead.
        if (h.value.empty()) line = h.name + ";";
        t->headers = curl_slist_append(t->headers, line.c_str());
        if (h.name == "Expect") hasExpect = true;
    }
    // An empty Expect keeps curl from sending "Expect: 100-continue" with larger posts and waiting
    // for the server's go-ahead.
    if (!hasExpect) t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (!info.downloadPath.empty()) {
        t->filePath = info.downloadPath;
        t->partPath = info.downloadPath + ".part";
        std::error_code ec;
        auto parent = std::filesystem::path(t->filePath).parent_path();
        // A failure here is not reported separately; opening the file below then fails and gives
        // the error.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        t->file = std::fopen(t->partPath.c_str(), "wb");
        if (!t->file) return failNow("cannot write " + t->filePath);
    }
    if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) return failNow("cannot start the transfer");
    // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to curl stay
    // valid.
    impl_->transfers.emplace(id, std::move(t));
    return id;
}

// An unknown or already taken id is ignored.
void CurlTransport::cancel(Id id) {
    auto it = impl_->transfers.find(id);
    if (it == impl_->transfers.end()) return;
    impl_->drop(*it->second);
    impl_->transfers.erase(it);
}

void CurlTransport::poll() {
    int running = 0;
    // Does not wait for the network. onWrite and onHeader run inside this call, on the caller's
    // thread.
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        for (auto& [id, t] : impl_->transfers)
            if (t->easy == msg->easy_handle) {
                // The result is passed by value because finish() removes the handle, after which
                // msg may no longer be read.
                impl_->finish(*t, msg->data.result);
                break;
            }
    }
}

std::optional<HttpResponse> CurlTransport::take(Id id) {
    auto it = impl_->transfers.find(id);
    // Empty both for an unknown id and for a transfer still running.
    if (it == impl_->transfers.end() || !it->second->finished) return std::nullopt;
    HttpResponse r = std::move(it->second->response);
    impl_->transfers.erase(it);
    return r;
}

void CurlTransport::wait(int ms) {
    int n = 0;
    // Sleeps until there is network activity or ms have passed. poll() must follow to process what
    // arrived.
    curl_multi_poll(impl_->multi, nullptr, 0, ms, &n);
}

} // namespace plat
