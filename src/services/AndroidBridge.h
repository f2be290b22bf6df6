// The Android binding of the SDK: requests go to the Java class through the platform's Java-side
// channel, answers come back as engine messages to the persistent receiver "KVAndroidBridge",
// and game files are local files in ".rd/" under the persistent data folder. The desktop build
// binds it the same way, over the desktop channel and its stand-in responder.
#pragma once

#include <string>

#include "platform/net/JavaChannel.h"
#include "platform/scene/Component.h"
#include "services/KVSdkMiddleware.h"

namespace KVSDK::Reflecter {

class AndroidBridge : public KVSDKBridge {
  public:
    static constexpr const char* kRecordFolder = ".rd";

    // The persistent data folder + "/.rd/" of the running engine.
    static std::string record_path();
    // record_path() + key; the empty text (logged) for a key that is not a plain file name.
    static std::string getCacheGameFile(const std::string& key);

    void initSDK(BoolCallback callback, TextCallback resCallback) override;
    void request(const std::string& cmd, TextCallback callback) override;
    void readFile(const std::string& file, TextCallback callback) override;
    bool writeFile(const std::string& file, const std::string& data) override;
    bool deleteFile(const std::string& file) override;
    std::string_view hostEntry() const override { return "android2ostrel"; }
};

// The receiver of the Java side's answers.
class KVAndroidBridge : public plat::Component {
  public:
    static constexpr const char* kObjectName = "KVAndroidBridge";
    static constexpr const char* kMethod = "android2ostrel";
    static constexpr const char* kJavaClass = "com.kestrovan.common.KVOstrelBridge";

    static inline bool bInited = false;
    static inline KVAndroidBridge* Inst = nullptr;
    static inline TextCallback responeCallback;
    static inline plat::JavaClassPtr kvOstrelBridge;

    static void Init(TextCallback resCallback);
    static void sendToSdk(const std::string& jsonStr);
    void android2ostrel(const std::string& jsonStr);

    static void reset();

    void onCreated() override;
    void onDestroyed() override;
};

} // namespace KVSDK::Reflecter
