// Native placements: one item per placement argument around the ad network's native source. The
// item keeps the loaded texts, hands them to every handle that asks, counts shows and decides
// when new data may be loaded; nothing reloads while the game draws the current data. A handle's
// show sends the data to the game as "/c/openNativeAdvResult".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVError.h"
#include "sdk/KVSingleton.h"
#include "sdk/KVTimer.h"
#include "sdk/adv/KVAdvEnum.h"

namespace KVSDK {

namespace nativeAd {

// A placement offered to channel implementations; the manager does not read it.
struct Style {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

} // namespace nativeAd

// One native ad.
struct KVAdvNativeData {
    std::string title;
    std::string desc;
    std::string icon;
    std::string url;
    std::string targetTitle;
    std::string adSource;

    // From a network's JSON answer: members that are not texts become "".
    static KVAdvNativeData fromJson(const plat::Json& json);
    plat::Json toJson() const;
};

enum class KVAdvNativeAdShowType : int32_t { game = 0, sdk = 1 };

// The data, or none and an error.
using NativeLoadCallback =
    std::function<void(const std::optional<KVAdvNativeData>& data, const std::optional<KVError>& error)>;

// One ad network's native source; made without arguments.
class KVChannelNativeAd {
  public:
    virtual ~KVChannelNativeAd() = default;
    virtual void Init(const std::string& arg) = 0;
    virtual void load(NativeLoadCallback callback) = 0;
    virtual void click() = 0;
    virtual void show() = 0;
};

// What callers hold.
class KVAdvNativeAd {
  public:
    virtual ~KVAdvNativeAd() = default;
    virtual bool showing() const = 0;
    virtual void onError(std::function<void(const KVError&)> callback) = 0;
    virtual void onShow(std::function<void()> callback) = 0;
    virtual void onClick(std::function<void()> callback) = 0;
    virtual void onClose(std::function<void()> callback) = 0;
    virtual void click() = 0;
    virtual void show(const plat::Json& data) = 0;
    virtual void close() = 0;
    virtual void destroy() = 0;
};

class KVAdvGameNativeAd : public KVAdvNativeAd, public std::enable_shared_from_this<KVAdvGameNativeAd> {
  public:
    static constexpr const char* TAG = "nativeAd/KVAdvGameNativeAd";
    using Ptr = std::shared_ptr<KVAdvGameNativeAd>;
    using LoadCall = std::function<void(NativeLoadCallback)>;
    using NormalCall = std::function<void(const Ptr& handle)>;

    KVAdvGameNativeAd(std::string arg_, KVAdvEnum::AdvType adType_) : adType(adType_), arg(std::move(arg_)) {}

    bool showing() const override { return showing_; }
    void onError(std::function<void(const KVError&)> callback) override {
        onErrorCallback = std::move(callback);
    }
    void onShow(std::function<void()> callback) override { onShowCallback = std::move(callback); }
    void onClick(std::function<void()> callback) override { onClickCallback = std::move(callback); }
    void onClose(std::function<void()> callback) override { onCloseCallback = std::move(callback); }
    void click() override;
    void show(const plat::Json& data) override;
    void close() override;
    void destroy() override;

    // The "/c/openNativeAdvResult" record of a show.
    static plat::Json openResultRecord(const plat::Json& showData, KVAdvEnum::AdvType adType,
                                       const std::optional<KVAdvNativeData>& data,
                                       const std::optional<KVError>& error);

    KVAdvEnum::AdvType adType;
    std::string arg;
    LoadCall loadCall;
    NormalCall clickCall;
    NormalCall showCall;
    NormalCall closeCall;
    NormalCall destroyCall;
    std::function<void(const KVError&)> onErrorCallback;
    std::function<void()> onShowCallback;
    std::function<void()> onClickCallback;
    std::function<void()> onCloseCallback;

  private:
    bool showing_ = false;
};

// One placement around the channel's native source.
class KVNativeItem : public std::enable_shared_from_this<KVNativeItem> {
  public:
    static constexpr const char* TAG = "bannerAd/KVNativeItem";
    static constexpr float LOAD_TIMEOUT = 20.0f;

    KVNativeItem(std::string arg_, std::shared_ptr<KVChannelNativeAd> channel);

    // The settings, read each time.
    static bool autoRefresh();
    static int32_t adIntervals();
    static int32_t allowShowNum();
    // Whole seconds between load starts.
    static int32_t requestCD();

    bool isShowing() const;
    bool allowLoad() const;
    void performSecond();
    void load(NativeLoadCallback callback);
    void loadChannelData();
    void show(const KVAdvGameNativeAd::Ptr& handle, KVAdvNativeAdShowType showType);
    void click();
    void close(const KVAdvGameNativeAd::Ptr& handle, KVAdvNativeAdShowType showType);
    void destroy() {}

    std::string arg;
    std::shared_ptr<KVChannelNativeAd> channelAd;
    std::optional<KVError> err;
    std::optional<KVAdvNativeData> inUseData;
    bool hadClick = false;
    bool hadshown = false;
    bool isLoading = false;
    int32_t remainRequestTime = 0;
    int32_t remainShowTime = 0;
    int32_t remainShowNumber = 0;
    std::vector<NativeLoadCallback> loadingActionList;
    // Held weakly: a handle that is gone no longer counts as showing.
    std::vector<std::weak_ptr<KVAdvGameNativeAd>> sdkShowNativeAdList;
    std::vector<std::weak_ptr<KVAdvGameNativeAd>> gameShowNativeAdList;

  private:
    void onLoaded(const std::optional<KVAdvNativeData>& data, const std::optional<KVError>& error);
    std::vector<std::weak_ptr<KVAdvGameNativeAd>>& listOf(KVAdvNativeAdShowType showType) {
        return showType == KVAdvNativeAdShowType::game ? gameShowNativeAdList : sdkShowNativeAdList;
    }
};

class KVAdvNativeManager : public KVSingleton<KVAdvNativeManager> {
  public:
    static constexpr const char* TAG = "nativeAd/KVAdvNativeManager";

    void Init() override;

    template <class T>
    static std::shared_ptr<KVAdvNativeAd> CreateNativeAd(const std::string& arg, KVAdvEnum::AdvType type,
                                                         KVAdvNativeAdShowType showType) {
        return Instance().template createNativeAd<T>(arg, type, showType);
    }
    template <class T>
    std::shared_ptr<KVAdvNativeAd> createNativeAd(const std::string& arg, KVAdvEnum::AdvType type,
                                                  KVAdvNativeAdShowType showType) {
        return createFor(arg, type, showType, [] { return std::make_shared<T>(); });
    }

    const std::map<std::string, std::shared_ptr<KVNativeItem>>& nativeItemCache() const {
        return nativeItemCache_;
    }
    std::shared_ptr<KVNativeItem> item(const std::string& arg) const;

  private:
    std::shared_ptr<KVAdvNativeAd> createFor(const std::string& arg, KVAdvEnum::AdvType type,
                                             KVAdvNativeAdShowType showType,
                                             const std::function<std::shared_ptr<KVChannelNativeAd>()>& make);
    void onSecond();

    std::map<std::string, std::shared_ptr<KVNativeItem>> nativeItemCache_;
    std::shared_ptr<KVTimer> clock_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace KVSDK
