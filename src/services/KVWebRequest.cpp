/*
 * Runs GET, form POST and image requests as routines on the component that Inst points to. The
 * public calls wrap their arguments in a routine and pass it to start(), so Init() has to come
 * first. Text results go straight to the one callback. Image results go through onLoadFinish(),
 * which serves every callback waiting for that URL, and may also enter the texture cache.
 */
#include "services/KVWebRequest.h"

#include <exception>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpService.h"
#include "platform/scene/PersistentObject.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

#ifndef NW_GAME_RES_FILE_HOST
// Applies only when the build defines no value itself; it seeds gameResFileHost below.
#define NW_GAME_RES_FILE_HOST ""
#endif
#ifndef NW_ANALYTICS_HOST
#define NW_ANALYTICS_HOST ""
#endif

using plat::Log;

namespace {
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { KVWebRequest::reset(); }), true);

// These prefixes go to the log only; callbacks receive the bare error text.
constexpr const char* kGetPrefix = "_GetRequest Error:";
constexpr const char* kPost1Prefix = "_PostRequest1 Error:";
constexpr const char* kPost2Prefix = "_PostRequest2 Error:";
constexpr const char* kFormContentType = "application/x-www-form-urlencoded;charset=utf-8";
} // namespace

plat::OrderedMap<std::string, plat::TexturePtr>& KVWebRequest::texture2dCache() {
    static plat::OrderedMap<std::string, plat::TexturePtr> cache;
    return cache;
}

plat::OrderedMap<std::string, std::vector<KVWebRequest::TextureCallback>>&
KVWebRequest::texture2dCallbacks() {
    // A key in this map means that a download for the URL is under way, even if the callback
    // stored with it is empty.
    static plat::OrderedMap<std::string, std::vector<TextureCallback>> waiting;
    return waiting;
}

void KVWebRequest::Init() {
    if (Inst) {
        Log::info("KVWebRequest 已初始化");
        return;
    }
    bool created = false;
    plat::SceneObject* main = plat::findOrCreatePersistent(plat::Engine::get().world(), "Main", &created);
    if (created) Log::info("KVWebRequest 创建Main");
    // Inst is not set here but in onCreated(), when the new component comes up.
    main->addComponent<KVWebRequest>();
}

void KVWebRequest::onCreated() {
    Inst = this;
    world().dontDestroyOnLoad(&object());
    Log::info("KVWebRequest 初始化完成");
}

void KVWebRequest::onDestroyed() {
    // The comparison keeps the end of an older component from clearing the pointer to a newer one.
    if (Inst == this) Inst = nullptr;
}

void KVWebRequest::reset() {
    Inst = nullptr;
    texture2dCache().clear();
    // Waiting callbacks are dropped without being called; a download that ends later finds no
    // entry in onLoadFinish() and does nothing.
    texture2dCallbacks().clear();
}

std::string KVWebRequest::gameResFileHost = NW_GAME_RES_FILE_HOST;
std::string KVWebRequest::analyticsHost = NW_ANALYTICS_HOST;

std::string KVWebRequest::policyUrl() {
    // Host and path are joined without a separator because the path constants begin with a slash.
    return gameResFileHost.empty() ? std::string() : "https://" + gameResFileHost + kPolicyPath;
}

std::string KVWebRequest::batchUploadUrl() {
    return analyticsHost.empty() ? std::string() : "http://" + analyticsHost + kBatchUploadPath;
}

plat::HttpClient& KVWebRequest::client() {
    return plat::Engine::get().service<plat::HttpService>().client();
}

std::string KVWebRequest::errorOf(const plat::HttpRequest& request) {
    // A transport error takes precedence over the status. Without one, 204 passes, while 304 and
    // 404 are failures and get a text made from the status.
    if (!request.error().empty()) return request.error();
    const long status = request.status();
    if (status < 200 || status > 299) return plat::httpStatusError(status);
    return {};
}

bool KVWebRequest::start(plat::Routine routine, const char* what) {
    // Routines need a live component to run on. GetImageRequest() uses the false result to release
    // the waiting list it has just made.
    if (!Inst) {
        Log::error(::fmt::format("KVWebRequest 未初始化: {}", what));
        return false;
    }
    Inst->startRoutine(std::move(routine));
    return true;
}

void KVWebRequest::GetRequest(const std::string& url, ResultCallback callback) {
    start(getRequestRoutine(url, std::move(callback)), "GetRequest");
}

void KVWebRequest::PostRequest(const std::string& url, const std::string& formFields,
                               ResultCallback callback) {
    start(postRequestRoutine(url, formFields, std::move(callback), kPost1Prefix), "PostRequest");
}

void KVWebRequest::PostRequest(const std::string& url, const plat::HttpForm& formFields,
                               ResultCallback callback) {
    // The form is encoded before the routine starts, so the caller's object need not outlive this
    // call. The prefix tells the two overloads apart in the log.
    start(postRequestRoutine(url, formFields.encode(), std::move(callback), kPost2Prefix), "PostRequest");
}

// Every request goes with the client's default time-out (0 asks for it).
plat::Routine KVWebRequest::getRequestRoutine(std::string url, ResultCallback callback) {
    // The parameters are taken by value so that they live in the coroutine frame; the caller's own
    // strings may be gone when the routine resumes after the wait.
    auto address = plat::Url::parseAbsolute(url);
    if (!address) co_return;
    plat::HttpRequestPtr request = client().get(address->text);
    if (!request) co_return;
    co_await *request;
    std::string error = errorOf(*request);
    // The body is copied out here because the request is released before the callback runs.
    std::string text = error.empty() ? request->text() : std::string();
    request.reset(); // released before the callback, which may throw
    if (error.empty()) {
        if (callback) callback(true, text);
    } else {
        Log::error(kGetPrefix + error);
        if (callback) callback(false, error);
    }
}

plat::Routine KVWebRequest::postRequestRoutine(std::string url, std::string body, ResultCallback callback,
                                               std::string prefix) {
    // postFormText sets the form content type with the charset; nothing else to replace.
    plat::HttpRequestPtr request = client().postFormText(url, body);
    // Doubles as the outcome: still empty after the wait means success.
    std::string error;
    std::string text;
    if (!request) {
        // Refused by the client: a failure like any other, in a later frame.
        co_await plat::wait::nextFrame();
        error = "Malformed URL: " + url;
    } else {
        co_await *request;
        error = errorOf(*request);
        if (error.empty()) text = request->text();
        request.reset();
    }
    if (error.empty()) {
        if (callback) callback(true, text);
    } else {
        Log::error(prefix + error);
        if (callback) callback(false, error);
    }
}

void KVWebRequest::GetImageRequest(const std::string& url, TextureCallback callback, bool isCache) {
    // Three cases in order: a cached texture answers at once, a download under way takes one more
    // callback, and otherwise a new download starts. Three calls for one new URL before its answer
    // thus make one download and a list of three callbacks.
    auto& cache = texture2dCache();
    if (auto hit = cache.find(url); hit != cache.end()) {
        if (callback) callback(hit->second);
        return;
    }
    auto& waiting = texture2dCallbacks();
    if (auto it = waiting.find(url); it != waiting.end()) {
        it->second.push_back(std::move(callback));
        return;
    }
    // The entry must exist before start(): if that fails, onLoadFinish() finds the callback
    // through it and answers with null before this call returns.
    waiting.insert_or_assign(url, std::vector<TextureCallback>{std::move(callback)});
    if (!start(getImageRequestRoutine(url, isCache), "GetImageRequest")) onLoadFinish(url, nullptr);
}

plat::Routine KVWebRequest::getImageRequestRoutine(std::string url, bool isCache) {
    // Only http(s) addresses are fetched; anything else (a local path, "file://") and a URL that
    // does not parse release the waiting list with none, a frame later like any answer.
    auto address = plat::Url::parseAbsolute(url);
    plat::HttpRequestPtr request = address ? client().downloadTexture(address->text) : nullptr;
    if (!request) {
        Log::warn("KVWebRequest: not an http(s) image URL: " + url);
        co_await plat::wait::nextFrame();
        onLoadFinish(url, nullptr);
        co_return;
    }
    co_await *request;
    // Error and texture are both read before the request is released.
    const std::string error = errorOf(*request);
    plat::TexturePtr texture;
    if (error.empty()) texture = request->texture().get<plat::Texture>();
    request.reset();
    if (error.empty()) {
        // Stored before the callbacks run, so one that asks for the same URL again hits the cache.
        // A null or invalid texture is not cached, yet it is still handed on.
        if (isCache && texture && texture->valid()) texture2dCache().insert_or_assign(url, texture);
        onLoadFinish(url, std::move(texture));
    } else {
        Log::error(kGetPrefix + error);
        onLoadFinish(url, nullptr);
    }
}

void KVWebRequest::onLoadFinish(const std::string& url, plat::TexturePtr texture) {
    auto& waiting = texture2dCallbacks();
    auto it = waiting.find(url);
    if (it == waiting.end()) return;
    // The list is moved out and its entry erased before any callback runs. A callback may then
    // request the same URL again: that opens a new entry instead of growing the vector being
    // looped over.
    std::vector<TextureCallback> callbacks = std::move(it->second);
    waiting.erase(url);
    for (auto& cb : callbacks) {
        if (!cb) continue;
        try {
            cb(texture);
        } catch (...) {
            // One failing consumer does not keep the texture from the others.
        }
    }
}

// Only looks up: a miss gives null and starts no download.
plat::TexturePtr KVWebRequest::GetFromCache(const std::string& url) {
    auto& cache = texture2dCache();
    auto it = cache.find(url);
    return it == cache.end() ? nullptr : it->second;
}

void KVWebRequest::ClearCache(const std::string& url) {
    auto& cache = texture2dCache();
    auto it = cache.find(url);
    if (it == cache.end()) return;
    // Taken out before the erase, which would drop the cache's pointer. destroy() acts on the
    // texture itself, so whoever still shows it is affected too.
    plat::TexturePtr texture = std::move(it->second);
    cache.erase(url);
    if (texture) texture->destroy();
}
