/*
 * Runs the engine side of the SDK channel: init sets up the component and starts the middleware,
 * sendJson carries requests out, and fromHost lets engine messages in. Sending and start-up add
 * entries to a shared wait list, which onUpdate checks each frame. A missing answer only produces
 * warnings here; it never ends the wait or fails the start.
 */
#include "services/SdkBridge.h"

#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "services/KVSdkMiddleware.h"

using plat::Json;
using plat::Log;

namespace {

// Requests whose answer start-up waits for, checking without a limit.
struct AwaitedAnswer {
    const char* request;
    const char* answer;
    const char* what;
};
constexpr AwaitedAnswer kAwaited[] = {
    {"/c/setVersion", "/c/channelInfoResult", "the channel information"},
};

// The comma expression registers the hook as a side effect of initialising this constant.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { SdkBridge::reset(); }), true);

} // namespace

void SdkBridge::init() {
    if (Inst) return;
    plat::Engine* e = plat::Engine::current();
    if (!e) {
        Log::error("SdkBridge.init: no engine");
        return;
    }
    plat::World& w = e->world();
    plat::SceneObject* obj = w.createObject("SdkBridge");
    w.dontDestroyOnLoad(obj);
    obj->addComponent<SdkBridge>(); // sets Inst
    // Set before initKvsdk, so that an answer given during the start already has a receiver.
    KVSDK::KVSdkMiddleware::responeCallBack = [](const std::string& text) { recieveFromSdk(text); };
    KVSDK::KVSdkMiddleware::initKvsdk();
    // An empty path marks the wait for the start allowance. No message ends it; onUpdate drops it
    // once the flag is set.
    if (!KVSDK::KVSdkMiddleware::isAllowStartGame)
        waits().push_back(Wait{"", "the SDK start (isAllowStartGame)"});
}

bool SdkBridge::isAllowStartGame() {
    return KVSDK::KVSdkMiddleware::isAllowStartGame;
}

void SdkBridge::sendToSdk(const std::string& cmd) {
    sendJson(cmd, Json(nullptr));
}

void SdkBridge::sendJson(const std::string& cmd, const Json& data) {
    // The wait is recorded before the request goes out, so an answer that arrives during the call
    // can still end it. Repeating the request while waiting adds no second entry.
    for (const AwaitedAnswer& a : kAwaited)
        if (cmd == a.request && !isWaitingFor(a.answer)) waitFor(a.answer, a.what);
    KVSDK::KVSdkMiddleware::request(messageText(cmd, data));
}

void SdkBridge::fromHost(std::string_view entry, const std::string& jsonStr) {
    std::string_view host = KVSDK::KVSdkMiddleware::sdkBridge().hostEntry();
    // A bridge whose hostEntry is "", such as NativeBridge, matches none of the three registered
    // entries, so all their messages are refused.
    if (entry != host) {
        Log::warn("SdkBridge.{}: this build takes SDK messages only through {}; ignored: {}", entry, host,
                  clip(jsonStr, 256));
        return;
    }
    recieveFromSdk(jsonStr);
}

void SdkBridge::onCreated() {
    Inst = this;
    registerMessage("js2ostrel", [this](const std::string& t) { js2ostrel(t); });
    registerMessage("android2ostrel", [this](const std::string& t) { android2ostrel(t); });
    registerMessage("ios2ostrel", [this](const std::string& t) { ios2ostrel(t); });
}

void SdkBridge::onUpdate() {
    auto& list = waits();
    if (list.empty()) return;
    const float dt = plat::Engine::get().time().unscaledDeltaTime();
    std::erase_if(list,
                  [](const Wait& w) { return w.path.empty() && KVSDK::KVSdkMiddleware::isAllowStartGame; });
    for (Wait& w : list) {
        w.elapsed += dt;
        // The small tolerance absorbs rounding in the summed frame times: 4.99995 already counts
        // as 5.
        if (w.elapsed + 1e-4f < w.nextWarn) continue;
        if (w.path.empty())
            Log::warn("SdkBridge: still waiting for {} after {} s", w.what, static_cast<int>(w.nextWarn));
        else
            Log::warn("SdkBridge: still waiting for {} ({}) after {} s", w.what, w.path,
                      static_cast<int>(w.nextWarn));
        // Steps from the threshold, not from the elapsed time, so warnings name 5, 10, 15 s. After
        // a single 12 s frame, 5 is logged now and 10 on the next update.
        w.nextWarn += kWaitWarnInterval;
    }
}

void SdkBridge::onDestroyed() {
    // Destroying another instance must not clear a pointer that already refers to a newer one.
    if (Inst == this) Inst = nullptr;
}
