/*
 * Checks names and turns them into file paths for the built-in storage, and forwards the static
 * storage calls to the installed delegate. In the built-in delegate a refused name travels on as
 * nullopt, so reads end as "nothing there" and writes and deletes end as false without reaching
 * the disk. The manager owns one delegate at a time, and a call made after a replacement goes to
 * the new one.
 */
#include "sdk/KVStorageManager.h"

#include "platform/sys/FileSys.h"
#include "sdk/KVLog.h"
#include "sdk/KVTools.h"

using plat::FileSys;

namespace KVSDK {

namespace {

constexpr const char* kCacheTag = "Tools/KVCacheStorage";

// The path of a plain name, or nullopt (logged) for one that would leave its folder.
std::optional<std::string> checkedPath(const std::string& name, const char* op, bool game) {
    // The name is judged before it is joined to a folder, and the log keeps only its first 256
    // bytes so that a huge name cannot flood it.
    if (!FileSys::isPlainFileName(name)) {
        plat::Log::error("KVCacheStorage.{}: refused name \"{}\"", op, name.substr(0, 256));
        return std::nullopt;
    }
    return game ? KVTools::getCacheGamePath(name) : KVTools::getCacheKVSDKPath(name);
}

bool write(const std::optional<std::string>& path, const std::string& data, const char* op) {
    // checkedPath has already logged the refusal, so there is no second message here.
    if (!path) return false;
    if (KVTools::WriteAllText(*path, data)) return true;
    plat::Log::error("KVCacheStorage.{}: cannot write {}", op, *path);
    KVLog::logError(kCacheTag, std::string(op) + " failed: " + *path);
    return false;
}

} // namespace

std::optional<std::string> KVCacheStorage::hook_getStorage(const std::string& key) {
    auto path = checkedPath(key, "hook_getStorage", false);
    if (!path) return std::nullopt;
    return KVTools::ReadAllText(*path);
}

bool KVCacheStorage::hook_setStorage(const std::string& key, const std::string& data) {
    return write(checkedPath(key, "hook_setStorage", false), data, "hook_setStorage");
}

void KVCacheStorage::hook_readFile(const std::string& file, FileCallback action) {
    std::optional<std::string> text;
    // A refused name reaches the action as nullopt, just like a missing file, and the action runs
    // before this call returns.
    if (auto path = checkedPath(file, "hook_readFile", true)) text = KVTools::ReadAllText(*path);
    if (action) action(text);
}

bool KVCacheStorage::hook_writeFile(const std::string& file, const std::string& data) {
    return write(checkedPath(file, "hook_writeFile", true), data, "hook_writeFile");
}

bool KVCacheStorage::hook_deleteFile(const std::string& file) {
    auto path = checkedPath(file, "hook_deleteFile", true);
    return path && KVTools::DeleteFile(*path);
}

KVStorageManager::KVStorageManager() : delegate_(std::make_shared<KVCacheStorage>()) {}

void KVStorageManager::setStorageDelegate(std::shared_ptr<KVStorageInterface> delegate,
                                          const std::string& shortClassName) {
    KVStorageManager& m = Instance();
    // The first delegate that is not null wins; later ones are dropped without a log line.
    if (!delegate || !m.builtIn_) return;
    m.delegate_ = std::move(delegate);
    m.builtIn_ = false;
    KVLog::logInfo(TAG, "设置存档module:" + shortClassName);
}

KVStorageInterface& KVStorageManager::storageDelegate() {
    // Don't keep this reference across setStorageDelegate, which releases the manager's share of
    // the old delegate.
    return *Instance().delegate_;
}

std::string KVStorageManager::getStorage(const std::string& key, const std::string& def) {
    std::optional<std::string> v = storageDelegate().hook_getStorage(key);
    return v && !v->empty() ? *v : def;
}

bool KVStorageManager::setStorage(const std::string& key, const std::string& value) {
    return storageDelegate().hook_setStorage(key, value);
}

void KVStorageManager::readFile(const std::string& file, FileCallback callback) {
    storageDelegate().hook_readFile(file, std::move(callback));
}

bool KVStorageManager::writeFile(const std::string& file, const std::string& data) {
    return storageDelegate().hook_writeFile(file, data);
}

bool KVStorageManager::deleteFile(const std::string& file) {
    return storageDelegate().hook_deleteFile(file);
}

} // namespace KVSDK
