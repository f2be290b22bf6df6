// The statistics recorder: turns events into flat records with the SDK's fields at their places,
// keeps them in the statistics queue and uploads them in batches every 5 s while statistics are
// on, and at once when the application goes to the background.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVSingleton.h"
#include "sdk/KVStatisEnum.h"
#include "sdk/KVTimer.h"

namespace KVSDK {

class KVStatisManager : public KVSingleton<KVStatisManager> {
  public:
    static constexpr const char* TAG = "Statis/KVStatisManager";
    static constexpr const char* CMD_SDK_ON_GAME_PAUSE = "/sdk/onGamePause";
    static constexpr const char* CMD_SDK_ON_GAME_RESUME = "/sdk/onGameResume";
    static constexpr float UPLOAD_INTERVAL = 5.0f;
    static constexpr std::size_t kTextCut = 120; // UTF-16 units

    static constexpr int32_t KVStatis_quorvane_max_count = 100;

    void Init() override;

    static void startWork();
    static bool postStatisTypeNameData(const std::vector<std::string>& data);
    static bool postSornData(const std::vector<std::string>& data);
    static bool postQuorvaneWithType(KVStatisReportType type, const std::vector<std::string>& data);
    static void reportTesselResultWithFailMsg(std::optional<std::string> tesselText,
                                              std::optional<std::string> failMsg);
    // Installs the two runtime entries this recorder owns (the remote outcomes, the body mask).
    static void fillSeams();
    // The scrambled body's one-byte mask: 1 + (length in bytes mod 255).
    static std::uint8_t scrambleMask(const std::string& body);
    // At most `units` UTF-16 units, never splitting a character.
    static std::string cutUtf16(const std::string& text, std::size_t units);

    // One upload step (the timer's and the background's).
    static void uploadOnce();

    bool isStartStatis = false;
    std::string statisAppid;
    std::string kvsdkVersion;
    std::string accountAddr;
    bool isQuorvaneEncrypt = true;
    std::shared_ptr<KVTimer> timer;
    std::string gameStartTimeFormattedStr;
    std::map<std::string, int64_t> levelStartMsgList; // level -> start ticks
    std::map<std::string, std::string> level_2_isGuide;
    int64_t isGameShowDate = 0; // ticks
    bool isGameShow = true;
    std::map<std::string, int32_t> tesselFailMsgCountMap;

  private:
    void readSettings();
    void onBackground();
    void onForeground();
    std::vector<KVEventCallBack> listeners_;
};

} // namespace KVSDK
