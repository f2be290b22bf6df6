/*
 * Plays the ad network's side for banners and native ads. Init files a source under its placement
 * in a static registry, where a test looks it up through of(). Each load is then answered at once
 * from the preset fields, or its callback is held until the test answers it; banner shows work the
 * same way.
 */
#include "sdk/FakeAdChannels.h"

#include <map>

namespace nwtest {

namespace {

// Weak pointers leave ownership with whoever made the source. Entries outlive a test until
// clearAll() runs, but one whose source is gone yields null from of().
std::map<std::string, std::weak_ptr<FakeBannerChannel>>& banners() {
    static std::map<std::string, std::weak_ptr<FakeBannerChannel>> m;
    return m;
}

std::map<std::string, std::weak_ptr<FakeNativeChannel>>& natives() {
    static std::map<std::string, std::weak_ptr<FakeNativeChannel>> m;
    return m;
}

} // namespace

// ---- banner ----

std::shared_ptr<FakeBannerChannel> FakeBannerChannel::of(const std::string& arg) {
    auto it = banners().find(arg);
    return it == banners().end() ? nullptr : it->second.lock();
}

void FakeBannerChannel::clearAll() {
    banners().clear();
}

void FakeBannerChannel::Init(const std::string& arg_) {
    arg = arg_;
    // weak_from_this() is empty unless a shared_ptr owns the object, and of() would then return
    // null. A second source on the same placement replaces the first.
    banners()[arg] = weak_from_this();
}

void FakeBannerChannel::load(KVSDK::bannerAd::ErrorCallback callback) {
    ++loads;
    if (loadAnswer == FakeAnswer::now) {
        if (callback) callback(loadError);
        return;
    }
    // One slot only: another held load overwrites this callback, and the earlier one is never
    // answered.
    pendingLoad = std::move(callback);
}

void FakeBannerChannel::show(const KVSDK::bannerAd::Style& style, KVSDK::bannerAd::ErrorCallback showBack,
                             std::function<void()> clickBack_) {
    ++shows;
    lastStyle = style;
    // Stored before the show is answered, so userClick() works even while the show is held or
    // after it failed.
    clickBack = std::move(clickBack_);
    if (showAnswer == FakeAnswer::now) {
        if (showBack) showBack(showError);
        return;
    }
    pendingShow = std::move(showBack);
}

bool FakeBannerChannel::answerLoad(std::optional<KVSDK::KVError> error) {
    if (!pendingLoad) return false;
    auto cb = std::move(pendingLoad);
    // The slot is emptied before the call, because the callback may start another load, whose held
    // callback must not be wiped. A moved-from std::function is not guaranteed to be empty, hence
    // the explicit reset.
    pendingLoad = nullptr;
    cb(error);
    return true;
}

bool FakeBannerChannel::answerShow(std::optional<KVSDK::KVError> error) {
    if (!pendingShow) return false;
    auto cb = std::move(pendingShow);
    pendingShow = nullptr;
    cb(error);
    return true;
}

void FakeBannerChannel::userClick() {
    if (clickBack) clickBack();
}

// ---- native ----

std::shared_ptr<FakeNativeChannel> FakeNativeChannel::of(const std::string& arg) {
    auto it = natives().find(arg);
    return it == natives().end() ? nullptr : it->second.lock();
}

void FakeNativeChannel::clearAll() {
    natives().clear();
}

KVSDK::KVAdvNativeData FakeNativeChannel::sampleData(const std::string& title) {
    KVSDK::KVAdvNativeData d;
    d.title = title;
    d.desc = "Cross the clouds";
    d.icon = "https://ads.example/icon.png";
    d.url = "https://ads.example/ferry";
    d.targetTitle = "Install";
    d.adSource = "fake";
    return d;
}

void FakeNativeChannel::Init(const std::string& arg_) {
    arg = arg_;
    natives()[arg] = weak_from_this();
}

void FakeNativeChannel::load(KVSDK::NativeLoadCallback callback) {
    ++loads;
    if (loadAnswer == FakeAnswer::now) {
        if (!callback) return;
        // The callback gets either data or an error, with the other left empty; a set loadError
        // wins over `data`.
        if (loadError)
            callback(std::nullopt, loadError);
        else
            callback(data, std::nullopt);
        return;
    }
    pendingLoad = std::move(callback);
}

bool FakeNativeChannel::answerLoad(std::optional<KVSDK::KVError> error) {
    // An error is delivered here; without one, the current `data` goes through answerLoadWith(),
    // so a test can change it while the load is held.
    if (error) {
        if (!pendingLoad) return false;
        auto cb = std::move(pendingLoad);
        pendingLoad = nullptr;
        cb(std::nullopt, error);
        return true;
    }
    return answerLoadWith(data);
}

bool FakeNativeChannel::answerLoadWith(const KVSDK::KVAdvNativeData& d) {
    if (!pendingLoad) return false;
    auto cb = std::move(pendingLoad);
    pendingLoad = nullptr;
    cb(d, std::nullopt);
    return true;
}

} // namespace nwtest
