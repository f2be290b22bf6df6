/*
 * Forwards the game's SDK and file calls to a single bound bridge. The bridge is made on first use
 * unless bind() has set one. Answers travel back through recieveFromSdk() to the handler installed
 * by respone(), while the start result goes to isAllowStartGame.
 */
#include "services/KVSdkMiddleware.h"

#include "platform/core/Engine.h"
#include "platform/sys/FileSys.h"
#include "services/AndroidBridge.h"

namespace KVSDK {

namespace {

std::unique_ptr<KVSDKBridge>& bound() {
    static std::unique_ptr<KVSDKBridge> b;
    return b;
}

// One start callback, made once and reused.
const BoolCallback& startResult() {
    static const BoolCallback cb = [](bool ok) { KVSdkMiddleware::isAllowStartGame = ok; };
    return cb;
}

[[maybe_unused]] const bool kResetHooked =
    (plat::Engine::addResetHook([] { KVSdkMiddleware::reset(); }), true);

} // namespace

KVSDKBridge& KVSdkMiddleware::sdkBridge() {
    // Null before the first use, after reset() and after binding null; each time an AndroidBridge
    // is made. The returned reference lasts only until the next bind() or reset().
    auto& b = bound();
    if (!b) b = std::make_unique<Reflecter::AndroidBridge>();
    return *b;
}

void KVSdkMiddleware::initKvsdk() {
    init();
}

bool KVSdkMiddleware::init() {
    initSDK(startResult());
    // True says only that the start was requested; its outcome arrives in isAllowStartGame.
    return true;
}

void KVSdkMiddleware::initSDK(BoolCallback callback) {
    // The handler is looked up per answer, not captured here, so respone() may be called after the
    // start.
    sdkBridge().initSDK(std::move(callback), [](const std::string& text) { recieveFromSdk(text); });
}

void KVSdkMiddleware::request(const std::string& cmd, TextCallback callback) {
    sdkBridge().request(cmd, std::move(callback));
}

void KVSdkMiddleware::readFile(const std::string& file, TextCallback action) {
    sdkBridge().readFile(file, std::move(action));
}

bool KVSdkMiddleware::writeFile(const std::string& file, const std::string& data) {
    return sdkBridge().writeFile(file, data);
}

bool KVSdkMiddleware::deleteFile(const std::string& file) {
    return sdkBridge().deleteFile(file);
}

void KVSdkMiddleware::recieveFromSdk(const std::string& jsonStr) {
    // An answer that arrives while no handler is set is dropped, not queued.
    if (responeCallBack) responeCallBack(jsonStr);
}

void KVSdkMiddleware::respone(TextCallback resCallback) {
    responeCallBack = std::move(resCallback);
}

void KVSdkMiddleware::setVersion(TextCallback /*callback*/) {
    request("{\"cmd\":\"/c/setVersion\",\"data\":{}}", [](const std::string& text) { recieveFromSdk(text); });
}

bool KVSdkMiddleware::isPlainFileName(std::string_view name) {
    return plat::FileSys::isPlainFileName(name);
}

void KVSdkMiddleware::bind(std::unique_ptr<KVSDKBridge> bridge) {
    bound() = std::move(bridge);
}

void KVSdkMiddleware::reset() {
    bound().reset();
    responeCallBack = nullptr;
    isAllowStartGame = false;
}

} // namespace KVSDK
