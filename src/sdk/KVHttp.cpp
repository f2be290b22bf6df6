/*
 * Sends HTTP requests for the rest of the runtime and reports each outcome through a callback. The
 * public request functions only prepare an address and a body; they meet in start, which creates
 * the component on demand and runs requestRoutine on it. That routine checks the address, picks
 * the client call by Kind, waits, and reduces the result to either a body or an error text. Inst
 * and the time-out are static state shared by all requests, and an engine reset restores both.
 */
#include "sdk/KVHttp.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Seams.h"
#include "core/build_config.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpService.h"
#include "platform/scene/PersistentObject.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

namespace KVSDK {

namespace {

// A function-local static is filled on first use, so it does not depend on the order of static
// initialisation. The reference lets setTimeout and reset write to the same value.
double& timeoutSeconds() {
    static double seconds = static_cast<double>(build_config::sdkHttpTimeout());
    return seconds;
}

void logInfo(const std::string& msg) {
    plat::Log::info(std::string("KVSDK/") + KVHttp::TAG + ": " + msg);
}
void logError(const std::string& msg) {
    plat::Log::error(std::string("KVSDK/") + KVHttp::TAG + ": " + msg);
}

// The comma expression exists for its side effect: the hook is registered while this translation
// unit's statics are initialised.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { KVHttp::reset(); }), true);

} // namespace

void KVHttp::Init() {
    if (Inst) {
        logInfo("KVHttp 已初始化");
        return;
    }
    bool created = false;
    plat::SceneObject* main = plat::findOrCreatePersistent(plat::Engine::get().world(), "Main", &created);
    if (created) logInfo("KVHttp 创建Main");
    // Inst is not assigned here but in onCreated, which is why start tests it again after Init.
    main->addComponent<KVHttp>();
}

void KVHttp::onCreated() {
    Inst = this;
    world().dontDestroyOnLoad(&object());
    logInfo("KVHttp 初始化完成");
}

void KVHttp::onDestroyed() {
    // Only the current instance clears the pointer, so an older component destroyed late cannot
    // wipe out its successor.
    if (Inst == this) Inst = nullptr;
}

void KVHttp::reset() {
    Inst = nullptr;
    timeoutSeconds() = static_cast<double>(build_config::sdkHttpTimeout());
}

// Zero, a negative number or NaN brings back the build's setting. The value is read when a request
// is made, so one already sent keeps its old limit.
void KVHttp::setTimeout(double seconds) {
    timeoutSeconds() = seconds > 0 ? seconds : static_cast<double>(build_config::sdkHttpTimeout());
}

double KVHttp::timeout() {
    return timeoutSeconds();
}

void KVHttp::GetRequest(const std::string& baseUrl, const Query& query, ResultCallback callback) {
    std::vector<std::pair<std::string, std::string>> pairs(query.begin(), query.end());
    GetRequest(plat::withQuery(baseUrl, pairs), std::move(callback));
}

void KVHttp::GetRequest(const std::string& url, ResultCallback callback) {
    start(Kind::Get, url, {}, std::move(callback));
}

void KVHttp::PostRequest(const std::string& url, const plat::HttpForm& formFields, ResultCallback callback) {
    start(Kind::PostForm, url, formFields.encode(), std::move(callback));
}

// The text goes down the same path as an encoded HttpForm and nothing is encoded here, so the
// caller passes it already encoded.
void KVHttp::PostRequest(const std::string& url, const std::string& formFields, ResultCallback callback) {
    start(Kind::PostText, url, formFields, std::move(callback));
}

void KVHttp::PostEncryption(const std::string& url, const std::string& content, ResultCallback callback) {
    // The mask is taken from the plain content before any byte changes. With a mask of 0x5A, for
    // example, "A" (0x41) is sent as 0x1B.
    const std::uint8_t mask = Seams::KVHttp.scrambleMask(content);
    std::string body = content;
    for (char& c : body)
        c = static_cast<char>(static_cast<std::uint8_t>(c) ^ mask);
    start(Kind::PostEncryption, url, std::move(body), std::move(callback));
}

void KVHttp::start(Kind kind, const std::string& url, std::string body, ResultCallback callback) {
    if (!Inst) Init();
    // Without an instance nothing can run the routine, so the request ends here and the callback
    // is not called.
    if (!Inst) return;
    Inst->startRoutine(requestRoutine(kind, url, std::move(body), std::move(callback)));
}

// The strings and the callback are taken by value because the coroutine outlives the call to
// start; references would dangle after the first suspension.
plat::Routine KVHttp::requestRoutine(Kind kind, std::string url, std::string body, ResultCallback callback) {
    const char* prefix = kind == Kind::Get        ? "_GetRequest Error:"
                         : kind == Kind::PostText ? "_PostRequest1 Error:"
                         : kind == Kind::PostForm ? "_PostRequest2 Error:"
                                                  : "_PostEncryption Error:";
    std::string error;
    std::string text;
    // Only absolute http(s) addresses reach the client; the log never carries the
    // address, whose query may hold a gift code.
    auto address = plat::Url::parseAbsolute(url);
    plat::HttpRequestPtr request;
    if (address) {
        plat::HttpClient& client = plat::Engine::get().service<plat::HttpService>().client();
        const double limit = timeoutSeconds();
        switch (kind) {
        case Kind::Get:
            request = client.get(address->text, {}, limit);
            break;
        case Kind::PostText:
        case Kind::PostForm:
            request = client.postFormText(address->text, body, {}, limit);
            break;
        case Kind::PostEncryption:
            request = client.postRaw(address->text, std::move(body), "application/octet-stream",
                                     {{"isEncrypt", "1"}}, {}, limit);
            break;
        }
    }
    if (!request) {
        // Waiting one frame keeps the failure asynchronous too, so the callback never runs inside
        // the caller's own request call.
        co_await plat::wait::nextFrame();
        error = kInvalidUrl;
    } else {
        co_await *request;
        // A transport error takes precedence; the status is looked at only without one. Status 204
        // succeeds, while 304 becomes an error text.
        error = request->error();
        if (error.empty() && (request->status() < 200 || request->status() > 299))
            error = plat::httpStatusError(request->status());
        if (error.empty()) text = request->text();
        request.reset(); // released before the callback
    }
    // Success is judged by the error text alone, so an empty body still counts as success.
    if (error.empty()) {
        if (callback) callback(true, text);
    } else {
        logError(prefix + error);
        if (callback) callback(false, error);
    }
}

} // namespace KVSDK
