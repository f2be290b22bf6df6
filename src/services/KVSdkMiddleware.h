// The one facade through which the game reaches the SDK the build binds: start, requests, the
// response path, and the game's file calls (the save record and its side files).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace KVSDK {

using BoolCallback = std::function<void(bool)>;
using TextCallback = std::function<void(const std::string&)>;

// A bound SDK implementation.
class KVSDKBridge {
  public:
    virtual ~KVSDKBridge() = default;
    // Reports the start through callback; every answer text goes to resCallback.
    virtual void initSDK(BoolCallback callback, TextCallback resCallback) = 0;
    // `cmd` is the whole message text.
    virtual void request(const std::string& cmd, TextCallback callback) = 0;
    // The whole text ("" when missing) handed to callback before returning.
    virtual void readFile(const std::string& file, TextCallback callback) = 0;
    // True when the whole text is stored (atomically: the old text or the new, never a mix).
    virtual bool writeFile(const std::string& file, const std::string& data) = 0;
    // True when the file is gone afterwards.
    virtual bool deleteFile(const std::string& file) = 0;
    // The engine message entry through which this bridge's host answers ("android2ostrel").
    virtual std::string_view hostEntry() const = 0;
};

class KVSdkMiddleware {
  public:
    // The bound bridge: an AndroidBridge, made on first use.
    static KVSDKBridge& sdkBridge();
    // Receiver of every SDK answer; set by the command bridge.
    static inline TextCallback responeCallBack;
    // False until the bound bridge has reported its start, then the value it reported.
    static inline bool isAllowStartGame = false;

    static void initKvsdk();
    static bool init();
    static void initSDK(BoolCallback callback);
    static void request(const std::string& cmd, TextCallback callback = {});
    static void readFile(const std::string& file, TextCallback action);
    static bool writeFile(const std::string& file, const std::string& data);
    static bool deleteFile(const std::string& file);
    static void recieveFromSdk(const std::string& jsonStr);
    static void respone(TextCallback resCallback);
    static void setVersion(TextCallback callback);

    // The platform's plain-name rule: a name that stays inside the game-file folder.
    static bool isPlainFileName(std::string_view name);

    // Replaces the bound bridge (tests that need a failing or recording bridge).
    static void bind(std::unique_ptr<KVSDKBridge> bridge);
    // Back to the state before the first use (a new engine starts fresh).
    static void reset();
};

} // namespace KVSDK
