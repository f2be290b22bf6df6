/*
 * Forwards the bridge interface to the runtime's managers: start-up and requests go to
 * KVSdkManager, the three file calls to KVStorageManager.
 */
#include "services/NativeBridge.h"

#include "sdk/KVSdkManager.h"
#include "sdk/KVStorageManager.h"

namespace KVSDK::Reflecter {

void NativeBridge::initSDK(BoolCallback callback, TextCallback resCallback) {
    KVSdkManager::Init(std::move(callback), std::move(resCallback));
}

void NativeBridge::request(const std::string& cmd, TextCallback /*callback*/) {
    KVSdkManager::JsonAPI(cmd);
}

void NativeBridge::readFile(const std::string& file, TextCallback callback) {
    // Filled by reference from the lambda, so the storage has to run it before readFile returns;
    // nullopt becomes an empty text.
    std::string text;
    KVStorageManager::readFile(file, [&text](const std::optional<std::string>& t) { text = t.value_or(""); });
    if (callback) callback(text);
}

bool NativeBridge::writeFile(const std::string& file, const std::string& data) {
    return KVStorageManager::writeFile(file, data);
}

bool NativeBridge::deleteFile(const std::string& file) {
    return KVStorageManager::deleteFile(file);
}

} // namespace KVSDK::Reflecter
