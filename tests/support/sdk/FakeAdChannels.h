// Scripted banner and native sources standing in for an ad network. The managers make them
// without arguments; each registers itself when the manager starts it, so a test finds it by
// its placement argument and answers its loads, shows and clicks when it chooses.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/KVError.h"
#include "sdk/adv/KVAdvBannerManager.h"
#include "sdk/adv/KVAdvNativeManager.h"

namespace nwtest {

// When a load or a show is answered: at once, or when the test says so (or never).
enum class FakeAnswer { now, held };

class FakeBannerChannel : public KVSDK::KVChannelBannerAd,
                          public std::enable_shared_from_this<FakeBannerChannel> {
  public:
    // The live source of a placement (null when none or destroyed).
    static std::shared_ptr<FakeBannerChannel> of(const std::string& arg);
    static void clearAll();

    void Init(const std::string& arg) override;
    void load(KVSDK::bannerAd::ErrorCallback callback) override;
    void show(const KVSDK::bannerAd::Style& style, KVSDK::bannerAd::ErrorCallback showBack,
              std::function<void()> clickBack) override;
    void close() override { ++closes; }
    void destroy() override { ++destroys; }

    // Answers the last held load or show; false when none is pending.
    bool answerLoad(std::optional<KVSDK::KVError> error = std::nullopt);
    bool answerShow(std::optional<KVSDK::KVError> error = std::nullopt);
    // The user taps the banner shown last.
    void userClick();

    FakeAnswer loadAnswer = FakeAnswer::now;
    std::optional<KVSDK::KVError> loadError; // what an immediate load answers
    FakeAnswer showAnswer = FakeAnswer::now;
    std::optional<KVSDK::KVError> showError;

    std::string arg;
    int loads = 0, shows = 0, closes = 0, destroys = 0;
    KVSDK::bannerAd::Style lastStyle;
    KVSDK::bannerAd::ErrorCallback pendingLoad, pendingShow;
    std::function<void()> clickBack;
};

class FakeNativeChannel : public KVSDK::KVChannelNativeAd,
                          public std::enable_shared_from_this<FakeNativeChannel> {
  public:
    static std::shared_ptr<FakeNativeChannel> of(const std::string& arg);
    static void clearAll();
    // The data an answered load gives by default.
    static KVSDK::KVAdvNativeData sampleData(const std::string& title = "Sky Ferry");

    void Init(const std::string& arg) override;
    void load(KVSDK::NativeLoadCallback callback) override;
    void click() override { ++clicks; }
    void show() override { ++shows; }

    // Answers the held load with data, or with an error when one is given.
    bool answerLoad(std::optional<KVSDK::KVError> error = std::nullopt);
    bool answerLoadWith(const KVSDK::KVAdvNativeData& data);

    FakeAnswer loadAnswer = FakeAnswer::now;
    std::optional<KVSDK::KVError> loadError;
    KVSDK::KVAdvNativeData data = sampleData();

    std::string arg;
    int loads = 0, clicks = 0, shows = 0;
    KVSDK::NativeLoadCallback pendingLoad;
};

} // namespace nwtest
