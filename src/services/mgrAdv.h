// The advert manager: ad points, their availability and the requests to the SDK. Screens ask for
// an ad by point name and reward on "ADV_SHOW_SUC" for that name; the answers of the SDK become
// events here. It keeps the lifetime show counts and the daily free-video allowance in the save
// record, and opens the local banner and interstitial screens. All state is static.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/IEventListener.h"
#include "core/db.h"
#include "platform/data/FieldTable.h"
#include "platform/scene/Component.h"
#include "services/SdkStruct.h"

// The values of an ad point's `advType`.
struct AdvType {
    static constexpr const char* video = "video";
    static constexpr const char* interstitial = "interstitial";
    static constexpr const char* banner = "banner";
    static constexpr const char* url = "url";
    static constexpr const char* embedded = "embedded"; // a native ad drawn by the game
};

class mgrAdv : public plat::Component, public IEventListener {
  public:
    struct ADV_INFO {
        bool enable = true;
        float deltaTime = 0; // cooldown, seconds
        float nextTime = 0;  // engine time from which it may be shown again
        int32_t maxCount = 0; // lifetime limit; 0: no remote limit
    };
    struct FreeAdvInfo {
        int32_t count = 0;    // allowance left today
        int64_t lastTime = 0; // seconds of the last refill, local clock
        int32_t maxCount = 0; // daily allowance
    };
    // A request sent to the SDK and not answered yet.
    struct PendingRequest {
        AdvUserData userData;
        float shownTime = 0; // unscaled seconds waited while the application was shown
    };

    static constexpr const char* KEY_ADV_DATA = "KEY_ADV_DATA";
    static constexpr const char* FREE_ADV_DATA = "free_adv_data";
    static constexpr const char* NO_BANNER_INST = "no_banner_inst";
    static constexpr const char* WHITE_DOT = "ui://base/white_dot";

    static inline mgrAdv* Inst = nullptr;

    static inline std::map<std::string, ADV_INFO> advCnf;
    static inline std::map<std::string, ADV_INFO> advPointCnf;
    static inline std::map<std::string, std::vector<int32_t>> TESSEL_RATIOS;
    static inline std::map<std::string, int32_t> advData;
    static inline bool _isNoBannerAndInst = false;
    static FreeAdvInfo free_adv_data;
    static inline bool bSoundPaused = false;
    static inline std::vector<PendingRequest> pendingRequests;
    static inline bool appShown = true;

    void onCreated() override;
    void onUpdate() override;
    void onDestroyed() override;
    bool isListenerValid() const override { return Inst == this; }

    static bool dispatchAdv(const std::string& advName, const std::string& param = {}, bool ignoreCheck = false,
                            bool showLoading = false);
    static bool hasAdv(const std::string& advName);
    static const db_d::adv_db* getAdvDb(const std::string& advName);
    static bool getActive(const std::string& adName);
    static bool checkActive(const std::string& advName, bool checkGuide = false);
    static int32_t getTesselRatByKey(const std::string& key, int32_t idx, int32_t defaultRate);

    static void closeAdv(const std::string& advName);
    static void closeNativeAdv(const std::string& adName, bool bManualClose);
    static void onNativeAdvClick(const std::string& advName, std::optional<AdvUserData> userData);
    static void statisVideoShow(const std::string& adName);
    static void statisVideoClick(const std::string& adName);

    static bool isNoBannerAndInst() { return _isNoBannerAndInst; }
    static void setNoBannerAndInst(bool v);
    static int32_t freeAdvCount() { return free_adv_data.count; }
    static void setFreeAdvCount(int32_t v);
    static int32_t maxFreeAdvCount() { return free_adv_data.maxCount; }
    static void resetMaxFreeAdvCount(int32_t value);
    static void saveRecord();

    // Rebuilds ratios, cooldowns and limits from the remote configuration.
    static void hotfixTessel();

    // Answers of the SDK.
    static void onAdvShowResult_V6(const SdkStruct::R_openAdvResult& r);
    static void openNativeAdvResult(const SdkStruct::R_openNativeAdvResult& r);
    static void clickNativeAdvResult_V6(const SdkStruct::R_clickNativeAdvResult& r);
    static void clickAdvResult_V6(const SdkStruct::R_clickAdvResult& r);

    static void onAdvSuc(const AdvUserData& userData);
    static void onAdvFail(const AdvUserData& userData, const std::string& msg);

    // Back to the start-of-process state (engine reset hook).
    static void reset();

  private:
    static void dispatchToSdk(const std::string& advName, const std::string& param);
    static void addCount(const std::string& advName);
    static void pauseSoundFor(const db_d::adv_db& row);
    static void resumeSoundFor(const db_d::adv_db& row);
    static void forgetRequest(const AdvUserData& userData);
    static void checkTimeouts(float unscaledDt);
    static void showNative(std::optional<SdkStruct::NativeData> nativeData, const AdvUserData& userData);
    static float engineTime();
};

inline mgrAdv::FreeAdvInfo mgrAdv::free_adv_data{};

PLAT_FIELDS(mgrAdv::FreeAdvInfo, count, lastTime, maxCount)
