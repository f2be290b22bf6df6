/*
 * Connects the handles that callers hold with shared native items, one per placement argument. A
 * handle's show asks its item for data, sends the result to the game and then registers the handle
 * with the item as showing; close removes it again. Handles and items refer to each other weakly,
 * and the manager's cache keeps the items. A one-second clock counts down each item's waits and
 * starts a reload when auto refresh is on and allowLoad agrees.
 */
#include "sdk/adv/KVAdvNativeManager.h"

#include <algorithm>

#include "sdk/KVConfig.h"
#include "sdk/KVConstant.h"
#include "sdk/KVLog.h"
#include "sdk/KVSdkManager.h"
#include "sdk/KVTools.h"

using plat::Json;

namespace KVSDK {

namespace {

std::string flag(bool b) {
    return b ? "True" : "False";
}

// Runs the wrapped completion the first time only.
NativeLoadCallback once(NativeLoadCallback cb) {
    // Held by shared pointer because std::function is copied: the timeout and the channel each get
    // a copy of the wrapper and must see the same flag.
    auto done = std::make_shared<bool>(false);
    return
        [done, cb = std::move(cb)](const std::optional<KVAdvNativeData>& d, const std::optional<KVError>& e) {
            if (*done) return;
            *done = true;
            if (cb) cb(d, e);
        };
}

// The handles of a list that are still alive.
bool anyAlive(const std::vector<std::weak_ptr<KVAdvGameNativeAd>>& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& w) { return !w.expired(); });
}

} // namespace

// ---- data ----

KVAdvNativeData KVAdvNativeData::fromJson(const Json& json) {
    KVAdvNativeData d;
    d.title = KVTools::getStringValue(json, "title", "");
    d.desc = KVTools::getStringValue(json, "desc", "");
    d.icon = KVTools::getStringValue(json, "icon", "");
    d.url = KVTools::getStringValue(json, "url", "");
    d.targetTitle = KVTools::getStringValue(json, "targetTitle", "");
    d.adSource = KVTools::getStringValue(json, "adSource", "");
    return d;
}

Json KVAdvNativeData::toJson() const {
    Json j = Json::object();
    j["title"] = title;
    j["desc"] = desc;
    j["icon"] = icon;
    j["url"] = url;
    j["targetTitle"] = targetTitle;
    j["adSource"] = adSource;
    return j;
}

// ---- handle ----

Json KVAdvGameNativeAd::openResultRecord(const Json& showData, KVAdvEnum::AdvType adType,
                                         const std::optional<KVAdvNativeData>& data,
                                         const std::optional<KVError>& error) {
    const std::string advId = KVTools::getStringValue(showData, "advId", "");
    Json r = Json::object();
    r["code"] = data ? 1 : 0;
    // Data wins over an error: the error text is used only when there is no data.
    r["msg"] = data ? std::string("播放成功") : error ? error->errMsg : std::string("未知错误");
    r["userData"] = KVTools::GetJsonData(showData, "userData", Json(""));
    r["advId"] = advId;
    // Falls back to the ad id when the lookup yields no tag: {"advId":"a1"} is sent with tag "a1".
    r["tag"] = KVTools::getStringValue(showData, "tag").value_or(advId);
    r["nativeType"] = KVAdvEnum::name(adType);
    // A failed load has no data: its texts are sent empty.
    r["nativeData"] = (data ? *data : KVAdvNativeData{}).toJson();
    return r;
}

void KVAdvGameNativeAd::show(const Json& data) {
    if (showing_) return;
    // Set before the data arrives, so it means that a show was asked for. A second show during the
    // load is ignored.
    showing_ = true;
    if (!loadCall) return;
    std::weak_ptr<KVAdvGameNativeAd> weak = weak_from_this();
    LoadCall call = loadCall;
    call(once([weak, data](const std::optional<KVAdvNativeData>& d, const std::optional<KVError>& e) {
        auto self = weak.lock();
        // A handle closed or destroyed during the load drops the answer, and the game gets no
        // record for it.
        if (!self || !self->showing_) return;
        // Sent for failures too, so the game learns the outcome either way.
        KVSdkManager::SendMsgToGame(KVConstant::KVCmd::RECMD_OPENNATIVEADV_RESULT,
                                    openResultRecord(data, self->adType, d, e), true);
        if (d) {
            if (self->showCall) {
                // Runs from a copy, because the call may lead to destroy(), which clears the
                // member while the function is still executing. close, click and destroy do the
                // same.
                NormalCall op = self->showCall;
                op(self);
            }
            if (self->onShowCallback) self->onShowCallback();
        } else if (self->onErrorCallback) {
            self->onErrorCallback(e ? *e : KVError(0, "未知错误", ""));
        }
    }));
}

void KVAdvGameNativeAd::close() {
    if (!showing_) return;
    // Cleared before the callbacks, so a close called from inside one of them returns at the check
    // above.
    showing_ = false;
    if (closeCall) {
        NormalCall op = closeCall;
        // Gives null if no shared pointer owns the handle, where shared_from_this would throw.
        op(weak_from_this().lock());
    }
    if (onCloseCallback) onCloseCallback();
}

void KVAdvGameNativeAd::click() {
    if (!showing_) return;
    if (clickCall) {
        NormalCall op = clickCall;
        op(weak_from_this().lock());
    }
    if (onClickCallback) onClickCallback();
}

// Tells the item first and then cuts the links, so a second destroy no longer reaches it.
// onCloseCallback is not run. loadCall stays, so a later show gets the destroyed error once the
// item is gone.
void KVAdvGameNativeAd::destroy() {
    showing_ = false;
    if (destroyCall) {
        NormalCall op = destroyCall;
        op(weak_from_this().lock());
    }
    clickCall = nullptr;
    showCall = nullptr;
    closeCall = nullptr;
    destroyCall = nullptr;
}

// ---- item ----

KVNativeItem::KVNativeItem(std::string arg_, std::shared_ptr<KVChannelNativeAd> channel)
    : arg(std::move(arg_)), channelAd(std::move(channel)), remainShowTime(adIntervals()),
      remainShowNumber(allowShowNum()) {
    // The channel learns its argument before any load. Without a channel a load still ends,
    // through the timeout.
    if (channelAd) channelAd->Init(arg);
}

bool KVNativeItem::autoRefresh() {
    // Only the value 1 turns it on.
    return KVConfig::getIntValue("i_sdk_native_autoRefresh_mode", 0) == 1;
}
int32_t KVNativeItem::adIntervals() {
    return KVConfig::getIntValue("i_sdk_native_autoRefresh_intervals", 30);
}
int32_t KVNativeItem::allowShowNum() {
    return KVConfig::getIntValue("i_sdk_native_valid_show_count", 5);
}
int32_t KVNativeItem::requestCD() {
    // The setting is in milliseconds and the division drops the rest: 30000 gives 30, 1500 gives
    // 1, and 999 gives 0, which means no wait.
    return KVConfig::getIntValue("i_sdk_adv_native_life_time", 30000) / 1000;
}

// Counts registered handles that are still alive and does not look at their own showing flag.
bool KVNativeItem::isShowing() const {
    return anyAlive(sdkShowNativeAdList) || anyAlive(gameShowNativeAdList);
}

// The order of the checks matters. A live game handle blocks loading even after a click; otherwise
// a click overrides every wait. Next the request wait must be over, and without data that is
// enough. Existing data must have been shown and be used up, either by display time or by show
// count. With the defaults, data shown for 30 ticks by an sdk handle has both waits at 0 and may
// be replaced.
bool KVNativeItem::allowLoad() const {
    if (anyAlive(gameShowNativeAdList)) return false;
    if (hadClick) return true;
    if (remainRequestTime != 0) return false;
    if (!inUseData) return true;
    return hadshown && (remainShowTime == 0 || (isShowing() && remainShowNumber == 0));
}

void KVNativeItem::performSecond() {
    if (remainRequestTime > 0) --remainRequestTime;
    // Display time runs only while a live handle shows: with 30 seconds set and 10 shown, 20
    // remain until the next show.
    if (isShowing() && remainShowTime > 0) --remainShowTime;
    KVLog::logInfo(TAG, "allowLoad:" + flag(allowLoad()) + ",isShowing:" + flag(isShowing()) +
                            ",rmRequestTime:" + std::to_string(remainRequestTime) +
                            ",rmShowTime:" + std::to_string(remainShowTime) +
                            ",rmShowNumber:" + std::to_string(remainShowNumber));
}

// Answers in one of three ways: by joining or starting a load, at once with the data in use, or
// with the last error while the request wait still runs.
void KVNativeItem::load(NativeLoadCallback callback) {
    if (allowLoad() || isLoading) {
        // Queued before the load starts, because a channel that answers inside load() runs
        // onLoaded, which empties the list. Added afterwards, this callback would wait for the
        // next load.
        if (callback) loadingActionList.push_back(std::move(callback));
        loadChannelData();
    } else if (inUseData) {
        if (callback) callback(inUseData, std::nullopt);
    } else if (callback) {
        callback(std::nullopt, err ? *err : KVError(0, "未知错误", ""));
    }
}

void KVNativeItem::loadChannelData() {
    if (isLoading) return;
    isLoading = true;
    // Started with the load, so a failure also has to wait: with the default 30, a load that times
    // out at 20 seconds leaves about 10. Success restarts it in onLoaded.
    remainRequestTime = requestCD();
    std::weak_ptr<KVNativeItem> weak = weak_from_this();
    NativeLoadCallback done =
        once([weak](const std::optional<KVAdvNativeData>& d, const std::optional<KVError>& e) {
            if (auto self = weak.lock()) self->onLoaded(d, e);
        });
    // Shares done with the channel, so the first of the two to answer counts and the other is
    // dropped.
    KVTimer::callLater(LOAD_TIMEOUT, [done] { done(std::nullopt, KVError(0, "加载超时", "")); });
    if (channelAd) {
        // The local copy keeps the channel alive through load(), even if a callback drops the
        // item.
        std::shared_ptr<KVChannelNativeAd> channel = channelAd;
        channel->load(done);
    }
}

void KVNativeItem::onLoaded(const std::optional<KVAdvNativeData>& data, const std::optional<KVError>& error) {
    if (!isLoading) return;
    std::optional<KVError> e = error;
    // From here on, a result without data carries an error.
    if (!data && !e) e = KVError(0, "未知错误", "");
    KVLog::logInfo(TAG, "onLoad err:" + (e ? e->toString() : std::string()));
    isLoading = false;
    err = e;
    // A failed load also clears the previous data, so callers get the stored error until the next
    // load is allowed.
    inUseData = data;
    if (data) {
        // New data starts with fresh counters; a failure leaves them as they were.
        hadshown = false;
        hadClick = false;
        remainRequestTime = requestCD();
        remainShowTime = adIntervals();
        remainShowNumber = allowShowNum();
    }
    // Taken out before the calls: a callback that calls load() again appends to the emptied member
    // and not to the list being walked.
    std::vector<NativeLoadCallback> waiting = std::move(loadingActionList);
    loadingActionList.clear();
    for (NativeLoadCallback& cb : waiting)
        cb(data, data ? std::nullopt : e);
}

void KVNativeItem::show(const KVAdvGameNativeAd::Ptr& handle, KVAdvNativeAdShowType showType) {
    listOf(showType).push_back(handle);
    // Each handle's show counts, while the channel's show runs once per loaded data. With 5
    // allowed, three handles leave 2 and the channel was called once.
    --remainShowNumber;
    if (!hadshown) {
        if (channelAd) channelAd->show();
        hadshown = true;
    }
}

void KVNativeItem::click() {
    if (channelAd) channelAd->click();
    // Lets allowLoad skip the remaining waits until new data resets it.
    hadClick = true;
}

void KVNativeItem::close(const KVAdvGameNativeAd::Ptr& handle, KVAdvNativeAdShowType showType) {
    auto& list = listOf(showType);
    // Also sweeps out entries whose handle is already gone.
    std::erase_if(list, [&](const std::weak_ptr<KVAdvGameNativeAd>& w) {
        auto h = w.lock();
        return !h || h == handle;
    });
}

// ---- manager ----

void KVAdvNativeManager::Init() {
    KVLog::logInfo(TAG, "Init");
    // The token dies with the manager that started this clock. If another manager has taken over,
    // hasInstance() is true but the token has expired, so the old clock stops and the items are
    // not ticked twice.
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

void KVAdvNativeManager::onSecond() {
    // Handlers may destroy items during the walk: walk a copy.
    std::map<std::string, std::shared_ptr<KVNativeItem>> items = nativeItemCache_;
    for (auto& [arg, item] : items) {
        item->performSecond();
        // Checked after the countdown, so a wait that reaches 0 reloads in the same tick. No one
        // waits for the result: it only replaces the item's data.
        if (KVNativeItem::autoRefresh() && item->allowLoad()) item->load(nullptr);
    }
}

std::shared_ptr<KVNativeItem> KVAdvNativeManager::item(const std::string& arg) const {
    auto it = nativeItemCache_.find(arg);
    return it == nativeItemCache_.end() ? nullptr : it->second;
}

std::shared_ptr<KVAdvNativeAd>
KVAdvNativeManager::createFor(const std::string& arg, KVAdvEnum::AdvType type, KVAdvNativeAdShowType showType,
                              const std::function<std::shared_ptr<KVChannelNativeAd>()>& make) {
    // The channel is made only for a new argument. Later handles share the item and its channel,
    // whatever type they ask for.
    if (!nativeItemCache_.count(arg)) nativeItemCache_[arg] = std::make_shared<KVNativeItem>(arg, make());
    std::weak_ptr<KVNativeItem> weak = nativeItemCache_[arg];
    auto handle = std::make_shared<KVAdvGameNativeAd>(arg, type);
    // Weak, so a handle does not keep a destroyed item alive: load then answers with an error, and
    // the other calls do nothing.
    handle->loadCall = [weak](NativeLoadCallback cb) {
        auto item = weak.lock();
        if (!item) {
            if (cb) cb(std::nullopt, KVError(0, "广告已销毁", ""));
            return;
        }
        item->load(std::move(cb));
    };
    handle->clickCall = [weak](const KVAdvGameNativeAd::Ptr&) {
        if (auto item = weak.lock()) item->click();
    };
    // showType is fixed per handle, so show and close work on the same list.
    handle->showCall = [weak, showType](const KVAdvGameNativeAd::Ptr& h) {
        if (auto item = weak.lock()) item->show(h, showType);
    };
    handle->closeCall = [weak, showType](const KVAdvGameNativeAd::Ptr& h) {
        if (auto item = weak.lock()) item->close(h, showType);
    };
    // The item is shared, so destroying one handle removes it from the cache for every handle of
    // that argument; the next createFor builds a new one. The comparison spares a newer item
    // stored under the same argument.
    handle->destroyCall = [weak, arg](const KVAdvGameNativeAd::Ptr&) {
        auto item = weak.lock();
        if (!item) return;
        item->destroy();
        if (!hasInstance()) return;
        auto& cache = Instance().nativeItemCache_;
        auto it = cache.find(arg);
        if (it != cache.end() && it->second == item) cache.erase(it);
    };
    return handle;
}

} // namespace KVSDK
