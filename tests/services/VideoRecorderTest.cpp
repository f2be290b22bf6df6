// The recorder's switch, clock and commands, and the review prompt's once-per-installation ask.
#include "SdkFacadeFixture.h"

#include "app/StartupPlan.h"
#include "core/FileRecord.h"

using plat::Json;

namespace {

using sdktest::SdkFacadeFixture;

class VideoRecorder : public SdkFacadeFixture {
  protected:
    // Sixty frames make one second on the recorder's clock, so 15 becomes 900 steps and must be
    // measured as exactly 15.
    void seconds(int s) { step(s * 60); }
    // The actions of the recording commands the stand-in received, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        // A message without an action is listed as "?", so it spoils the comparison instead of
        // being skipped.
        for (const auto& r : standin->received())
            if (r.cmd == "/c/recorderGameVideo") out.push_back(r.data.value("action", "?"));
        return out;
    }
};

TEST_F(VideoRecorder, BothManagersAreMadeByTheStartUp) {
    for (const char* name : {"mgrVideoRecorder", "mgrChannel"}) {
        bool found = false;
        // A name absent from the plan leaves found false, so the check fails for a missing entry
        // as well as for an unbuilt one.
        for (const StartupEntry& e : StartupPlan::managers())
            if (e.name == name) found = e.built();
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(VideoRecorder, TheSwitchIsReadFromTheRecord) {
    // The first launch stored "1".
    EXPECT_TRUE(mgrVideoRecorder::getUserOpenVideoRecord());
    EXPECT_EQ(FileRecord::getData(mgrVideoRecorder::RECORD_VIDEO_KEY), "1");
    // Only the exact text "1" means on; other text means off, except that an empty text counts as
    // no choice and gives the default, on.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0", false}, {"yes", false}, {"1", true}, {"", true}};
    for (const auto& [stored, on] : cases) {
        SCOPED_TRACE(stored);
        FileRecord::setData(mgrVideoRecorder::RECORD_VIDEO_KEY, stored);
        // The new launch starts from the text stored just before, so the two steps cannot be
        // swapped.
        relaunchFacade();
        EXPECT_EQ(mgrVideoRecorder::getUserOpenVideoRecord(), on);
    }
    // This reads what the last case left behind, so the empty text has to stay last in the list.
    EXPECT_EQ(FileRecord::getData(mgrVideoRecorder::RECORD_VIDEO_KEY), "1"); // the empty text was replaced
    mgrVideoRecorder::setUserOpenVideoRecord(false);
    EXPECT_EQ(FileRecord::getData(mgrVideoRecorder::RECORD_VIDEO_KEY), "0");
}

TEST_F(VideoRecorder, ARecordingOfFifteenSecondsMayBeSharedAndFourteenMayNot) {
    // Without support a start is refused and the loop below would have nothing to measure.
    ASSERT_TRUE(db::tessel_db::isSupportRecordShare);
    watch({BASE_MSG::SDK_VIDEO_SHARE_SUC});
    // The two lengths sit on either side of the limit: 14 is refused and 15 is the first that
    // passes.
    for (int length : {14, 15}) {
        SCOPED_TRACE(length);
        seen.clear();
        standin->clearLog();
        mgrVideoRecorder::startRecordGameVideo();
        mgrVideoRecorder::startRecordGameVideo(); // a second start while recording is refused
        seconds(length);
        // This refusal is silent: at 15 seconds seen ends up holding the later success and nothing
        // else.
        mgrSdk::shareVideo("u", "t"); // refused while recording
        mgrVideoRecorder::stopRecordGameVideo();
        EXPECT_EQ(mgrVideoRecorder::lastRecordVideoTime, length);
        EXPECT_EQ(mgrVideoRecorder::canShareVideoRecord(), length >= 15);
        // At 14 seconds this share shows the failure tip and sends no command; at 15 it sends one,
        // and the answer raises the success event with the first argument, "u".
        mgrSdk::shareVideo("u", "t");
        answers();
        EXPECT_EQ(actions(), (std::vector<std::string>{"start", "stop"}));
        EXPECT_EQ(standin->countReceived("/c/shareGameVideo"), length >= 15 ? 1u : 0u);
        EXPECT_EQ(seen, length >= 15 ? std::vector<std::string>{"SDK_VIDEO_SHARE_SUC u"}
                                     : std::vector<std::string>{"UI_SHOW_TIP 视频分享失败"});
    }
    // The length is kept after the stop.
    seconds(3);
    // Had the clock gone on after the stop, this would read 18.
    EXPECT_EQ(mgrVideoRecorder::lastRecordVideoTime, 15);
}

TEST_F(VideoRecorder, ARecordingStopsByItselfAtThreeHundredSeconds) {
    mgrVideoRecorder::startRecordGameVideo();
    // One second short of the limit the recording still runs; the next 60 frames bring it to 300
    // and no stop is called by the test.
    seconds(299);
    EXPECT_TRUE(mgrVideoRecorder::isStartRecording);
    seconds(1);
    EXPECT_FALSE(mgrVideoRecorder::isStartRecording);
    EXPECT_EQ(mgrVideoRecorder::lastRecordVideoTime, 300);
    step(2);
    EXPECT_EQ(actions(), (std::vector<std::string>{"start", "stop"}));
    const SdkStandin::Received* stop = standin->lastReceived("/c/recorderGameVideo");
    ASSERT_NE(stop, nullptr);
    // The message says 120 although the recorder measured 300, so this field does not carry the
    // measured length.
    EXPECT_EQ(stop->data["durationTime"], 120.0);
}

TEST_F(VideoRecorder, SwitchingOffDuringARecordingStillLetsItStop) {
    mgrVideoRecorder::startRecordGameVideo();
    seconds(5);
    mgrVideoRecorder::setUserOpenVideoRecord(false);
    // The stop does not look at the user's switch; if it did, a recording could not be ended once
    // the player had switched the feature off.
    mgrVideoRecorder::stopRecordGameVideo();
    EXPECT_FALSE(mgrVideoRecorder::isStartRecording);
    mgrVideoRecorder::startRecordGameVideo(); // off: refused
    mgrVideoRecorder::setUserOpenVideoRecord(true);
    mgrVideoRecorder::startRecordGameVideo();
    EXPECT_TRUE(mgrVideoRecorder::isStartRecording);
    // A new start sets the length back to 0, so the 5 seconds of the first recording are gone.
    EXPECT_EQ(mgrVideoRecorder::lastRecordVideoTime, 0);
    step(2);
    // The start tried while switched off is missing here: four calls gave three commands.
    EXPECT_EQ(actions(), (std::vector<std::string>{"start", "stop", "start"}));
}

TEST_F(VideoRecorder, WithoutTheChannelsSupportNothingIsSent) {
    db::tessel_db::isSupportRecordShare = false;
    EXPECT_FALSE(mgrVideoRecorder::isSupportRecord());
    mgrVideoRecorder::startRecordGameVideo();
    // Two seconds pass to show that a refused start does not set the clock running either.
    seconds(2);
    EXPECT_FALSE(mgrVideoRecorder::isStartRecording);
    EXPECT_EQ(mgrVideoRecorder::lastRecordVideoTime, 0);
    // A recording running when the support went away keeps counting and cannot stop.
    db::tessel_db::isSupportRecordShare = true;
    mgrVideoRecorder::startRecordGameVideo();
    db::tessel_db::isSupportRecordShare = false;
    mgrVideoRecorder::stopRecordGameVideo();
    EXPECT_TRUE(mgrVideoRecorder::isStartRecording);
    EXPECT_FALSE(mgrVideoRecorder::isTesselOpenVideoRecord());
    step(2);
    EXPECT_EQ(actions(), std::vector<std::string>{"start"});
}

// ---- review prompt ---------------------------------------------------------------------------

class ReviewPrompt : public SdkFacadeFixture {
  protected:
    std::size_t asked() const { return standin->countReceived("/c/openInviteComment"); }
    // A missing record is read as JSON null, which differs from a saved object and so fails a
    // comparison rather than the parsing.
    Json saved() const { return Json::parse(FileRecord::getData(mgrChannel::REVIEW_KEY).value_or("null")); }
};

TEST_F(ReviewPrompt, RatioZeroNeverAsks) {
    db::tessel_db::pop_review_ratio = 0;
    // Repeated tries make it likely that a draw which lets even a few through would show.
    for (int run = 0; run < 20; ++run)
        mgrChannel::tryOpenReview();
    step(2);
    EXPECT_EQ(asked(), 0u);
    // A draw that fails uses nothing up: both flags stay set, so a later try may still ask.
    EXPECT_TRUE(mgrChannel::review_data.enable);
    EXPECT_TRUE(mgrChannel::review_data.today);
}

TEST_F(ReviewPrompt, RatioHundredAsksOnceAndNeverAgainAcrossRelaunches) {
    db::tessel_db::pop_review_ratio = 100;
    mgrChannel::tryOpenReview();
    // The first call has already cleared enable, so this one is refused even though the ratio
    // would let it through.
    mgrChannel::tryOpenReview();
    step(2);
    EXPECT_EQ(asked(), 1u);
    EXPECT_TRUE(log.contains("---> openReview"));
    EXPECT_EQ(saved(), (Json{{"enable", false}, {"today", false}}));
    // Relaunches once with no time shift and once shifted by kDay, so a new day must not bring the
    // prompt back.
    for (int64_t shift : {int64_t{0}, kDay}) {
        relaunchFacade(shift);
        // With the ratio at 100 again, the refusal can only come from the saved record.
        db::tessel_db::pop_review_ratio = 100;
        mgrChannel::tryOpenReview();
        step(2);
        // The count starts from 0 after a relaunch, so the ask of the first launch is not
        // included.
        EXPECT_EQ(asked(), 0u);
        EXPECT_FALSE(mgrChannel::review_data.enable);
    }
}

TEST_F(ReviewPrompt, AnUnreadableRecordKeepsTheDefault) {
    // Three kinds of bad record: broken JSON, JSON that is not an object, and a flag that is not a
    // boolean.
    for (const char* text : {"{broken", "[true]", R"({"enable":"yes"})"}) {
        SCOPED_TRACE(text);
        FileRecord::setData(mgrChannel::REVIEW_KEY, text);
        relaunchFacade();
        EXPECT_TRUE(mgrChannel::review_data.enable);
        EXPECT_TRUE(mgrChannel::review_data.today);
    }
    // A record with today cleared holds the prompt back even at ratio 100.
    FileRecord::setData(mgrChannel::REVIEW_KEY, R"({"enable":true,"today":false})");
    relaunchFacade();
    db::tessel_db::pop_review_ratio = 100;
    // Here enable is true, so today alone stops the prompt.
    mgrChannel::tryOpenReview();
    step(2);
    EXPECT_EQ(asked(), 0u);
}

} // namespace
