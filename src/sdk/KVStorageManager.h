// Persistent key-value and game-file storage behind a replaceable delegate. The built-in delegate
// keeps keys in <data>/kvsdk/<key> and game files in <data>/game/<file>; a channel module may put
// its own storage in its place once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/KVSingleton.h"

namespace KVSDK {

using FileCallback = std::function<void(const std::optional<std::string>&)>;

class KVStorageInterface {
  public:
    virtual ~KVStorageInterface() = default;
    // The stored text; nullopt when there is none.
    virtual std::optional<std::string> hook_getStorage(const std::string& key) = 0;
    // False (logged) when the text could not be stored.
    virtual bool hook_setStorage(const std::string& key, const std::string& data) = 0;
    // Calls action with the file's text, nullopt when the file is missing ("" is a file).
    virtual void hook_readFile(const std::string& file, FileCallback action) = 0;
    virtual bool hook_writeFile(const std::string& file, const std::string& data) = 0;
    // True when the file is gone afterwards.
    virtual bool hook_deleteFile(const std::string& file) = 0;
};

// Files under the persistent data folder. Keys and file names must be plain names.
class KVCacheStorage : public KVStorageInterface {
  public:
    std::optional<std::string> hook_getStorage(const std::string& key) override;
    bool hook_setStorage(const std::string& key, const std::string& data) override;
    void hook_readFile(const std::string& file, FileCallback action) override;
    bool hook_writeFile(const std::string& file, const std::string& data) override;
    bool hook_deleteFile(const std::string& file) override;
};

class KVStorageManager : public KVSingleton<KVStorageManager> {
  public:
    static constexpr const char* TAG = "Tools/KVStorageManager";

    KVStorageManager();

    // Replaces the built-in delegate only (once), logging "设置存档module:" + shortClassName.
    static void setStorageDelegate(std::shared_ptr<KVStorageInterface> delegate,
                                   const std::string& shortClassName);
    static KVStorageInterface& storageDelegate();

    // def when the key holds nothing or the empty text.
    static std::string getStorage(const std::string& key, const std::string& def = "");
    static bool setStorage(const std::string& key, const std::string& value);
    static void readFile(const std::string& file, FileCallback callback);
    static bool writeFile(const std::string& file, const std::string& data);
    static bool deleteFile(const std::string& file);

  private:
    std::shared_ptr<KVStorageInterface> delegate_;
    bool builtIn_ = true;
};

} // namespace KVSDK
