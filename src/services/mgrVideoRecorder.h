// The channel's screen recording of a run: start when a battle begins, stop when it ends or after
// 300 s, the player's switch in the save record, and whether the last recording may be shared.
// A component on the persistent root object; all state is static.
#pragma once

#include <memory>

#include "platform/scene/Component.h"

class Timer;

class mgrVideoRecorder : public plat::Component {
  public:
    enum class RECORD_STATUS { PRE_RECORD = 1, RECORDING = 2, RECORD_FINISH = 3 };

    static constexpr const char* RECORD_VIDEO_KEY = "RECORD_VIDEO_KEY";
    static constexpr int minRecordTime = 15;
    static constexpr int maxRecordTime = 300;
    // The length the game asks the channel for with both commands.
    static constexpr int requestDuration = 120;

    static inline bool isStartRecording = false;
    // Whole seconds since the last start; kept after the stop.
    static inline int lastRecordVideoTime = 0;
    static inline bool _userOpenVideoRecord = true;
    static inline RECORD_STATUS recordStatus = RECORD_STATUS::PRE_RECORD;

    static inline mgrVideoRecorder* Inst = nullptr;

    void onCreated() override;
    void onDestroyed() override;

    static bool isSupportRecord();
    static bool isTesselOpenVideoRecord();
    static void startRecordGameVideo();
    // Needs the channel's support only: a recording still stops after the player switched off.
    static void stopRecordGameVideo();
    static void onTimerLoop();
    static void setUserOpenVideoRecord(bool isOpen);
    static bool getUserOpenVideoRecord() { return _userOpenVideoRecord; }
    static bool canShareVideoRecord();

    static void reset();

  private:
    std::shared_ptr<Timer> loop_;
};
