/*
 * Turns a caller's show request into a load and a display on the ad network's banner. Handles made
 * by createFor refer weakly to a KVBannerItem kept in the manager's cache, so handles with the
 * same argument share one item. The item either loads first or shows what it already has, and
 * answers come back through callbacks wrapped in once. A one-second clock counts the items down
 * and, with automatic refresh on, starts reloads that replace the banner while it is showing.
 */
#include "sdk/adv/KVAdvBannerManager.h"

#include <cstdio>

#include "sdk/KVConfig.h"
#include "sdk/KVLog.h"
#include "sdk/KVTools.h"

using plat::Json;

namespace KVSDK {

namespace {

std::string num(double v) {
    char buf[64];
    // Up to 15 significant digits without trailing zeros: 0.5 gives "0.5" and 1.0 gives "1".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string flag(bool b) {
    return b ? "True" : "False";
}

// Runs the wrapped completion the first time only.
bannerAd::ErrorCallback once(bannerAd::ErrorCallback cb) {
    // Shared because copying the callback copies its captures: the load timer and the channel hold
    // separate copies, and the first to run must silence the other.
    auto done = std::make_shared<bool>(false);
    return [done, cb = std::move(cb)](const std::optional<KVError>& e) {
        if (*done) return;
        *done = true;
        if (cb) cb(e);
    };
}

// The tag settings: a JSON object, or a text holding one.
Json styleSetting() {
    std::optional<Json> v = KVConfig::GetJsonData(KVAdvBannerManager::STYLE_SETTING_KEY);
    // An unset setting gives an empty object silently; text that holds no object, or another type,
    // reaches the warning below.
    if (!v || v->is_null()) return Json::object();
    if (v->is_string()) {
        std::string why;
        std::optional<Json> parsed = plat::readOutsideJson(v->get<std::string>(), why);
        if (parsed && parsed->is_object()) return *parsed;
    } else if (v->is_object()) {
        return *v;
    }
    KVLog::logWarning(KVAdvBannerManager::TAG,
                      std::string("【警告】") + KVAdvBannerManager::STYLE_SETTING_KEY + " 格式非法");
    return Json::object();
}

} // namespace

std::string bannerAd::Style::toString() const {
    return "x:" + num(x) + " y:" + num(y) + " width:" + num(width) + " height:" + num(height);
}

// ---- handle ----

void KVAdvBannerNormalAd::show(const Json& data) {
    if (isShowing || !showCall) return;
    // Set before the call because the completion may run at once, and an error must be able to
    // clear it.
    isShowing = true;
    std::weak_ptr<KVAdvBannerNormalAd> weak = weak_from_this();
    // A copy is called, since a callback may destroy this handle and empty showCall while it runs.
    ShowCall call = showCall;
    call(data, once([weak](const std::optional<KVError>& e) {
             auto self = weak.lock();
             if (!self) return;
             if (e) {
                 self->isShowing = false;
                 if (self->onErrorCallback) self->onErrorCallback(*e);
             } else if (self->onShowCallback) {
                 self->onShowCallback();
             }
         }));
}

void KVAdvBannerNormalAd::close() {
    // After a failed show or an earlier close, neither the item nor onCloseCallback is called.
    if (!isShowing) return;
    isShowing = false;
    if (closeCall) {
        NormalCall call = closeCall;
        call();
    }
    if (onCloseCallback) onCloseCallback();
}

void KVAdvBannerNormalAd::destroy() {
    if (destroyCall) {
        NormalCall call = destroyCall;
        call();
    }
    isShowing = false;
    showCall = nullptr;
    closeCall = nullptr;
    destroyCall = nullptr;
}

// ---- item ----

KVBannerItem::KVBannerItem(std::string arg_, std::shared_ptr<KVChannelBannerAd> channel)
    : arg(std::move(arg_)), channelAd(std::move(channel)), remainShowTime(adIntervals()),
      remainShowNumber(allowShowNum()) {
    if (channelAd) channelAd->Init(arg);
}

bool KVBannerItem::autoRefresh() {
    return KVConfig::getIntValue("i_sdk_banner_autoRefresh_mode", 0) == 1;
}
int32_t KVBannerItem::adIntervals() {
    return KVConfig::getIntValue("i_sdk_banner_refresh_intervals", 30);
}
int32_t KVBannerItem::allowShowNum() {
    return KVConfig::getIntValue("i_sdk_adv_banner_valid_show_count", 5);
}
int32_t KVBannerItem::requestCD() {
    // Milliseconds to whole seconds, truncated: 30000 gives 30, 1500 gives 1, and under 1000 gives
    // 0, which means no wait.
    return KVConfig::getIntValue("i_sdk_adv_banner_cd", 30000) / 1000;
}

// A click allows a reload even during the request wait. Otherwise the wait must be over, and a
// loaded banner must also have been shown and have used up its time or, while showing, its count.
// With the default settings, a banner shown without a break from its load is due after 30 ticks.
bool KVBannerItem::allowLoad() const {
    if (hadClick) return true;
    if (remainRequestTime != 0) return false;
    if (!loadSuccess) return true;
    return hadshown && (remainShowTime == 0 || (isShowing && remainShowNumber == 0));
}

void KVBannerItem::performSecond() {
    if (remainRequestTime > 0) --remainRequestTime;
    // Show time runs only while showing, so a hidden banner keeps what is left.
    if (isShowing && remainShowTime > 0) --remainShowTime;
    KVLog::logInfo(TAG, "allowLoad:" + flag(allowLoad()) + ",isShowing:" + flag(isShowing) +
                            ",rmRequestTime:" + std::to_string(remainRequestTime) +
                            ",rmShowTime:" + std::to_string(remainShowTime) +
                            ",rmShowNumber:" + std::to_string(remainShowNumber));
}

void KVBannerItem::callBack(const std::optional<KVError>& error) {
    if (!showCallback) return;
    // The callback may start another show and replace showCallback, so a copy is called. The
    // member stays set and refreshes report to it too, but the handle's once passes only the first
    // report.
    bannerAd::ErrorCallback cb = showCallback;
    cb(error);
}

void KVBannerItem::show(const bannerAd::Style& style, bannerAd::ErrorCallback callback) {
    // Another handle of the same argument may have the banner up; its callback must not be
    // replaced.
    if (isShowing) {
        if (callback) callback(KVError(0, "正在播放中", ""));
        return;
    }
    isShowing = true;
    showStyle = style;
    showCallback = std::move(callback);
    // If a load is already running, loadData returns at once and that load's onLoaded shows the
    // banner, because isShowing is now set.
    if (allowLoad() || isLoading) {
        loadData();
    } else if (loadSuccess) {
        channelShow();
    } else {
        // Reached, for example, when a load failed 2 seconds after its start and 28 seconds of the
        // wait remain: the last error is reported.
        isShowing = false;
        callBack(err ? *err : KVError(0, "未知错误", ""));
    }
}

void KVBannerItem::loadData() {
    if (isLoading) return;
    isLoading = true;
    remainRequestTime = requestCD();
    std::weak_ptr<KVBannerItem> weak = weak_from_this();
    bannerAd::ErrorCallback done = once([weak](const std::optional<KVError>& e) {
        if (auto self = weak.lock()) self->onLoaded(e);
    });
    // Without an answer isLoading would stay set and block further loads. The timer is not
    // cancelled, but done belongs to this load alone, so a late timeout cannot end a later one.
    KVTimer::callLater(LOAD_TIMEOUT, [done] { done(KVError(0, "加载超时", "")); });
    if (channelAd) {
        std::shared_ptr<KVChannelBannerAd> channel = channelAd;
        channel->load(done);
    }
}

void KVBannerItem::onLoaded(const std::optional<KVError>& error) {
    if (!isLoading) return;
    isLoading = false;
    err = error;
    if (error) {
        loadSuccess = false;
    } else {
        loadSuccess = true;
        hadshown = false;
        hadClick = false;
        remainRequestTime = requestCD();
        remainShowTime = adIntervals();
        remainShowNumber = allowShowNum();
    }
    // Runs after a failure too, so that a waiting show receives the error.
    channelShow();
}

void KVBannerItem::channelShow() {
    if (!isShowing) return;
    if (!loadSuccess || !channelAd) {
        callBack(err ? *err : KVError(0, "未知错误", ""));
        return;
    }
    std::weak_ptr<KVBannerItem> weak = weak_from_this();
    std::shared_ptr<KVChannelBannerAd> channel = channelAd;
    channel->show(showStyle, once([weak](const std::optional<KVError>& e) {
                      auto self = weak.lock();
                      if (!self) return;
                      // The item was closed while the channel was still opening the banner, so it
                      // is closed again and nothing is reported.
                      if (!self->isShowing) {
                          if (self->channelAd) self->channelAd->close();
                          return;
                      }
                      if (e) {
                          // Counting as not loaded lets allowLoad request a new banner once the
                          // wait is over.
                          self->loadSuccess = false;
                          self->err = e;
                      } else {
                          self->hadshown = true;
                          --self->remainShowNumber;
                      }
                      self->callBack(e);
                  }),
                  [weak] {
                      if (auto self = weak.lock()) self->hadClick = true;
                  });
}

// The loaded banner and its counters stay, so a later show may need no new load.
void KVBannerItem::close() {
    isShowing = false;
    if (channelAd) channelAd->close();
}

void KVBannerItem::destroy() {
    close();
    if (channelAd) channelAd->destroy();
    channelAd.reset();
}

// ---- manager ----

KVAdvBannerManager::~KVAdvBannerManager() = default;

void KVAdvBannerManager::Init() {
    KVLog::logInfo(TAG, "Init");
    // Expires with this manager. After a reset hasInstance() can be true for a new manager, and
    // the old clock would then age its items a second time.
    std::weak_ptr<int> alive = alive_;
    clock_ = KVTimer::callLoop(1.0f, [alive](KVTimer& t) {
        // A clock left from a manager that was reset stops itself.
        if (alive.expired() || !hasInstance()) {
            t.stop();
            return;
        }
        Instance().onSecond();
    });
}

void KVAdvBannerManager::onSecond() {
    // Items may go while the walk runs (a callback destroying a handle): walk a copy.
    std::map<std::string, std::shared_ptr<KVBannerItem>> items = bannerItemCache_;
    for (auto& [arg, item] : items) {
        item->performSecond();
        // Also loads items nobody has shown yet: a new item has no wait and no load, so its first
        // tick starts one.
        if (KVBannerItem::autoRefresh() && item->allowLoad()) item->loadData();
    }
}

std::shared_ptr<KVBannerItem> KVAdvBannerManager::item(const std::string& arg) const {
    auto it = bannerItemCache_.find(arg);
    return it == bannerItemCache_.end() ? nullptr : it->second;
}

bannerAd::Style KVAdvBannerManager::resolveStyle(const Json& data) {
    const std::string tag =
        KVTools::getStringValue(data, "tag").value_or(KVTools::getStringValue(data, "advId", ""));
    const Json setting = styleSetting();
    std::optional<Json> layout = KVTools::GetJsonData(data, "layout");
    std::optional<Json> byTag = KVTools::GetJsonData(setting, tag);
    std::optional<Json> byAll = KVTools::GetJsonData(setting, "*");
    KVLog::logInfo(TAG, "data.layout:" + (layout ? plat::dumpJson(*layout) : std::string("null")));
    KVLog::logInfo(TAG,
                   "this.channelBannerStyle[tag]:" + (byTag ? plat::dumpJson(*byTag) : std::string("null")));
    KVLog::logInfo(TAG,
                   "this.channelBannerStyle[*]:" + (byAll ? plat::dumpJson(*byAll) : std::string("null")));
    // The first source present is used whole, without merging. A layout of {"y":1} gives x 0.5, y
    // 1, width 1 and height 1, even if the tag's setting has another x.
    const Json use = layout ? *layout : byTag ? *byTag : byAll ? *byAll : Json::object();
    const Json obj = use.is_object() ? use : Json::object();
    bannerAd::Style s;
    s.x = KVTools::getDoubleValue(obj, "x", 0.5);
    s.y = KVTools::getDoubleValue(obj, "y", 0);
    s.width = KVTools::getDoubleValue(obj, "width", 1);
    s.height = KVTools::getDoubleValue(obj, "height", 1);
    return s;
}

std::shared_ptr<KVAdvBannerAd>
KVAdvBannerManager::createFor(const std::string& arg,
                              const std::function<std::shared_ptr<KVChannelBannerAd>()>& make) {
    // make runs only for a new argument; later handles share the existing channel, whatever type
    // they ask for.
    if (!bannerItemCache_.count(arg)) bannerItemCache_[arg] = std::make_shared<KVBannerItem>(arg, make());
    std::weak_ptr<KVBannerItem> weak = bannerItemCache_[arg];
    auto handle = std::make_shared<KVAdvBannerNormalAd>(arg);
    handle->showCall = [weak](const Json& data, bannerAd::ErrorCallback completion) {
        auto item = weak.lock();
        if (!item) {
            if (completion) completion(KVError(0, "广告已销毁", ""));
            return;
        }
        item->show(resolveStyle(data), std::move(completion));
    };
    handle->closeCall = [weak] {
        if (auto item = weak.lock()) item->close();
    };
    handle->destroyCall = [weak, arg] {
        auto item = weak.lock();
        if (!item) return;
        item->destroy();
        if (!hasInstance()) return;
        auto& cache = Instance().bannerItemCache_;
        auto it = cache.find(arg);
        // Compared by pointer, so that an old handle cannot remove a newer item cached under the
        // same argument.
        if (it != cache.end() && it->second == item) cache.erase(it);
    };
    return handle;
}

} // namespace KVSDK
