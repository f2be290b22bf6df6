// Banner placements: one item per placement argument around the ad network's banner, loaded,
// shown, refreshed and hidden over time. The manager ages every item once a second and, with
// automatic refresh on, reloads the ones that are due. Callers hold `KVAdvBannerAd` handles.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/data/Json.h"
#include "sdk/KVError.h"
#include "sdk/KVSingleton.h"
#include "sdk/KVTimer.h"

namespace KVSDK {

namespace bannerAd {

// Where a banner goes; the numbers are the channel's to interpret.
struct Style {
    double x = 0.5;
    double y = 0;
    double width = 1;
    double height = 0;

    // "x:{0} y:{1} width:{2} height:{3}".
    std::string toString() const;
};

// A completion with an error, or none on success.
using ErrorCallback = std::function<void(const std::optional<KVError>&)>;

} // namespace bannerAd

// One ad network's banner; made without arguments.
class KVChannelBannerAd {
  public:
    virtual ~KVChannelBannerAd() = default;
    virtual void Init(const std::string& arg) = 0;
    // callback: an error on failure, none on success.
    virtual void load(bannerAd::ErrorCallback callback) = 0;
    virtual void show(const bannerAd::Style& style, bannerAd::ErrorCallback showBack,
                      std::function<void()> clickBack) = 0;
    virtual void close() = 0;
    virtual void destroy() = 0;
};

// What callers hold.
class KVAdvBannerAd {
  public:
    virtual ~KVAdvBannerAd() = default;
    virtual void onError(std::function<void(const KVError&)> callback) = 0;
    virtual void onShow(std::function<void()> callback) = 0;
    virtual void onClick(std::function<void()> callback) = 0;
    virtual void onClose(std::function<void()> callback) = 0;
    virtual void show(const plat::Json& data) = 0;
    virtual void close() = 0;
    virtual void destroy() = 0;
};

class KVAdvBannerNormalAd : public KVAdvBannerAd, public std::enable_shared_from_this<KVAdvBannerNormalAd> {
  public:
    static constexpr const char* TAG = "bannerAd/KVAdvBannerNormalAd";
    using ShowCall = std::function<void(const plat::Json& data, bannerAd::ErrorCallback completion)>;
    using NormalCall = std::function<void()>;

    explicit KVAdvBannerNormalAd(std::string arg_) : arg(std::move(arg_)) {}

    void onError(std::function<void(const KVError&)> callback) override {
        onErrorCallback = std::move(callback);
    }
    void onShow(std::function<void()> callback) override { onShowCallback = std::move(callback); }
    void onClick(std::function<void()> callback) override { onClickCallback = std::move(callback); }
    void onClose(std::function<void()> callback) override { onCloseCallback = std::move(callback); }
    void show(const plat::Json& data) override;
    void close() override;
    void destroy() override;

    bool isShowing = false;
    std::string arg;
    ShowCall showCall;
    NormalCall closeCall;
    NormalCall destroyCall;
    std::function<void(const KVError&)> onErrorCallback;
    std::function<void()> onShowCallback;
    std::function<void()> onClickCallback;
    std::function<void()> onCloseCallback;
};

// One placement around the channel's banner.
class KVBannerItem : public std::enable_shared_from_this<KVBannerItem> {
  public:
    static constexpr const char* TAG = "bannerAd/KVBannerItem";
    static constexpr float LOAD_TIMEOUT = 20.0f;

    KVBannerItem(std::string arg_, std::shared_ptr<KVChannelBannerAd> channel);

    // The settings, read each time.
    static bool autoRefresh();
    static int32_t adIntervals();
    static int32_t allowShowNum();
    // Whole seconds between load starts.
    static int32_t requestCD();

    bool allowLoad() const;
    void performSecond();
    void show(const bannerAd::Style& style, bannerAd::ErrorCallback callback);
    void loadData();
    void channelShow();
    void close();
    void destroy();

    std::string arg;
    std::shared_ptr<KVChannelBannerAd> channelAd;
    std::optional<KVError> err;
    bool isShowing = false;
    bool hadClick = false;
    bool hadshown = false;
    bool isLoading = false;
    bool loadSuccess = false;
    int32_t remainRequestTime = 0;
    int32_t remainShowTime = 0;
    int32_t remainShowNumber = 0;
    bannerAd::Style showStyle;
    bannerAd::ErrorCallback showCallback;

  private:
    void onLoaded(const std::optional<KVError>& error);
    void callBack(const std::optional<KVError>& error);
};

class KVAdvBannerManager : public KVSingleton<KVAdvBannerManager> {
  public:
    static constexpr const char* TAG = "bannerAd/KVAdvBannerManager";
    static constexpr const char* STYLE_SETTING_KEY = "t_sdk_adv_banner_tags_style_setting";

    ~KVAdvBannerManager() override;
    void Init() override;

    template <class T> static std::shared_ptr<KVAdvBannerAd> CreateBannerAd(const std::string& arg) {
        return Instance().template createBannerAd<T>(arg);
    }
    template <class T> std::shared_ptr<KVAdvBannerAd> createBannerAd(const std::string& arg) {
        return createFor(arg, [] { return std::make_shared<T>(); });
    }

    // The placement of a show from its data, the tag settings and the defaults.
    static bannerAd::Style resolveStyle(const plat::Json& data);

    const std::map<std::string, std::shared_ptr<KVBannerItem>>& bannerItemCache() const {
        return bannerItemCache_;
    }
    std::shared_ptr<KVBannerItem> item(const std::string& arg) const;

  private:
    std::shared_ptr<KVAdvBannerAd> createFor(const std::string& arg,
                                             const std::function<std::shared_ptr<KVChannelBannerAd>()>& make);
    void onSecond();

    std::map<std::string, std::shared_ptr<KVBannerItem>> bannerItemCache_;
    std::shared_ptr<KVTimer> clock_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace KVSDK
