/*
 * Keeps one uuid per installation and reads the game's name and language from the configuration.
 * Init takes the uuid from the stored JSON record, or makes one and stores it for later runs.
 */
#include "sdk/KVUserDevice.h"

#include "platform/data/Json.h"
#include "sdk/KVLog.h"
#include "sdk/KVStorageManager.h"
#include "sdk/KVTools.h"

namespace KVSDK {

namespace {

std::string configValue(const std::string& key) {
    if (!KVUserDevice::configText) return "";
    return KVUserDevice::configText(key).value_or("");
}

} // namespace

void KVUserDevice::Init() {
    const std::string stored = KVStorageManager::getStorage(kUuidKey, "");
    if (!stored.empty()) {
        std::string why;
        std::optional<plat::Json> json = plat::tryParseJson(stored, {}, why);
        // A record that parses but holds no text "uuid" is treated like broken JSON: it is logged
        // and replaced.
        std::optional<std::string> id = json ? KVTools::getStringValue(*json, "uuid") : std::nullopt;
        if (id) {
            uuid_ = *id;
            return;
        }
        plat::Log::error("KVUserDevice: stored uuid record is unusable ({}); a new uuid is made",
                         json ? std::string("no text \"uuid\"") : why);
    }
    // The channel id is read only when a uuid is made, so a stored one keeps its suffix. Without
    // tesselChannelId the uuid ends in "_".
    uuid_ = KVTools::generateUUID() + "_" + (tesselChannelId ? tesselChannelId() : std::string());
    plat::Json record = plat::Json::object();
    record["uuid"] = uuid_;
    if (!KVStorageManager::setStorage(kUuidKey, plat::dumpJson(record)))
        KVLog::logError(TAG, "cannot store the uuid");
}

std::string KVUserDevice::uuid() {
    return Instance().uuid_;
}

std::string KVUserDevice::gameName() {
    Instance();
    return configValue("s_game_name");
}

std::string KVUserDevice::gameLanguage() {
    Instance();
    return configValue("s_sdk_game_language");
}

} // namespace KVSDK
