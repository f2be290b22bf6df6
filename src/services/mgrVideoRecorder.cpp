/*
 * Keeps track of one channel recording at a time. Start and stop go out through
 * mgrSdk::recordGameVideo, while a loop timer counts the length in lastRecordVideoTime; that count
 * ends an overlong recording and later decides whether it may be shared.
 */
#include "services/mgrVideoRecorder.h"

#include "core/FileRecord.h"
#include "core/Timer.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "services/SdkStruct.h"
#include "services/mgrSdk.h"

namespace {
[[maybe_unused]] const bool kResetHooked =
    (plat::Engine::addResetHook([] { mgrVideoRecorder::reset(); }), true);
} // namespace

void mgrVideoRecorder::reset() {
    isStartRecording = false;
    lastRecordVideoTime = 0;
    _userOpenVideoRecord = true;
    recordStatus = RECORD_STATUS::PRE_RECORD;
    Inst = nullptr;
}

void mgrVideoRecorder::onCreated() {
    Inst = this;
    recordStatus = RECORD_STATUS::PRE_RECORD;
    loop_ = Timer::callLoop(
        1.0f, [] { onTimerLoop(); }, this);
    std::optional<std::string> v = FileRecord::getData(RECORD_VIDEO_KEY);
    // No stored choice counts as on and is written back as "1"; a stored text other than "1" reads
    // as off.
    if (!v || v->empty()) {
        _userOpenVideoRecord = true;
        FileRecord::setData(RECORD_VIDEO_KEY, "1");
    } else {
        _userOpenVideoRecord = *v == "1";
    }
}

void mgrVideoRecorder::onDestroyed() {
    if (loop_) loop_->stop();
    loop_.reset();
    if (Inst == this) Inst = nullptr;
}

bool mgrVideoRecorder::isSupportRecord() {
    return db::tessel_db::isSupportRecordShare && _userOpenVideoRecord;
}

bool mgrVideoRecorder::isTesselOpenVideoRecord() {
    return db::tessel_db::isSupportRecordShare;
}

void mgrVideoRecorder::startRecordGameVideo() {
    if (!isSupportRecord() || isStartRecording) return;
    isStartRecording = true;
    lastRecordVideoTime = 0;
    mgrSdk::recordGameVideo(RecordVideoAction::Start, requestDuration);
}

void mgrVideoRecorder::stopRecordGameVideo() {
    if (!db::tessel_db::isSupportRecordShare || !isStartRecording) return;
    isStartRecording = false;
    mgrSdk::recordGameVideo(RecordVideoAction::Stop, requestDuration);
}

void mgrVideoRecorder::onTimerLoop() {
    if (!isStartRecording) return;
    ++lastRecordVideoTime;
    // At 300 the stop clears isStartRecording, so later ticks return early and the count stays for
    // the share check.
    if (lastRecordVideoTime >= maxRecordTime) stopRecordGameVideo();
}

void mgrVideoRecorder::setUserOpenVideoRecord(bool isOpen) {
    _userOpenVideoRecord = isOpen;
    FileRecord::setData(RECORD_VIDEO_KEY, isOpen ? "1" : "0");
}

bool mgrVideoRecorder::canShareVideoRecord() {
    // In whole seconds, more than 14 is the same as at least 15, the limit that mgrSdk::shareVideo
    // applies.
    return isSupportRecord() && lastRecordVideoTime > minRecordTime - 1;
}
