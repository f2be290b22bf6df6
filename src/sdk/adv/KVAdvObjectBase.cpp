/*
 * Runs the load and play states of one ad object and reports them to statistics. createAdvAD wraps
 * a request in a delegate whose show, close and click lead back here; openAdv then refuses it or
 * makes it the current request in dele_. The kv_ methods take the outcomes of loading and playing,
 * move the flags and pass the result to that delegate. An object serves one request at a time and
 * refuses to open until setConfigSuccess(true).
 */
#include "sdk/adv/KVAdvObjectBase.h"

#include "sdk/KVLog.h"
#include "sdk/KVStatisManager.h"
#include "sdk/adv/KVAdvManager.h"

namespace KVSDK {

using ST = KVAdvEnum::StatisType;

KVAdvObjectBase::KVAdvObjectBase(std::string arg, int32_t loadType)
    : arg_(std::move(arg)), requestedLoadType_(loadType) {}

void KVAdvObjectBase::clickAdv() {
    KVLog::logInfo(TAG, "clickAdv");
}

// Bit 1 stands for ordinary and bit 2 for preload. The request decides only when both are
// supported: support 3 with request 2 gives preload, support 3 with request 1 gives ordinary.
// Support 2 gives preload whatever was asked, and 0 or 1 gives ordinary.
void KVAdvObjectBase::resolveLoadType() {
    const int32_t support = support_loadType();
    if ((support & 3) == 3)
        loadType_ = (requestedLoadType_ & 2) ? KVAdvEnum::LoadType::preload : KVAdvEnum::LoadType::ordinary;
    else
        loadType_ = (support & 2) ? KVAdvEnum::LoadType::preload : KVAdvEnum::LoadType::ordinary;
}

std::string KVAdvObjectBase::statisAdvType() const {
    // Three types have their own names in the statistics; the others use the enum name.
    switch (advType()) {
    case KVAdvEnum::AdvType::inter: return "interstitial";
    case KVAdvEnum::AdvType::embed: return "embedded";
    case KVAdvEnum::AdvType::intervideo: return "fullscreen";
    default: return KVAdvEnum::name(advType());
    }
}

KVAdvAD::Ptr KVAdvObjectBase::createAdvAD(const std::shared_ptr<KVAdvItem>& item) {
    // The returned ad may outlive this object. Show and click then do nothing, and close still
    // marks the delegate closed.
    std::weak_ptr<KVAdvObjectBase> weak = weak_from_this();
    auto onShow = [weak](const KVAdvDelegate::Ptr& d) {
        KVLog::logInfo(TAG, "show");
        if (auto o = weak.lock()) o->openAdv(d);
    };
    auto onClose = [weak](const KVAdvDelegate::Ptr& d) {
        KVLog::logInfo(TAG, "close");
        auto o = weak.lock();
        // Only the current request may close the object. Without this check, closing a refused
        // request would stop the ad that is playing for another one.
        if (o && o->dele_ == d) {
            o->closeAdv();
            o->kv_didClosed();
            o->dele_.reset();
        } else {
            // The object serves another request (or none): only this link closes.
            d->setIsClosed(true);
        }
    };
    auto onClick = [weak](const KVAdvDelegate::Ptr& d) {
        KVLog::logInfo(TAG, "click");
        auto o = weak.lock();
        if (o && o->dele_ == d) o->clickAdv();
    };
    return std::make_shared<KVAdvAD>(std::make_shared<KVAdvDelegate>(item, onShow, onClose, onClick));
}

// Takes the item explicitly, because a refused request never becomes dele_.
void KVAdvObjectBase::report(const std::shared_ptr<KVAdvItem>& item, ST type, const std::string& failMsg) {
    if (!item) return;
    KVStatisManager::postStatisTypeNameData({"advInfo", advertiser(), statisAdvType(), KVAdvEnum::name(type),
                                             failMsg, "", item->advId, item->tag, "", arg_, ""});
}

void KVAdvObjectBase::reportAdvLog(ST type, const std::string& failMsg) {
    // Without a current request nothing is sent, so a preload in the background goes unreported.
    if (dele_) report(dele_->advItem, type, failMsg);
}

// Leaves dele_ and isPlaying_ alone, so the request being played goes on. The error is added
// before the flag, so whatever reacts to the flag finds it.
void KVAdvObjectBase::refuse(const KVAdvDelegate::Ptr& d, const std::string& message, const std::string& reported) {
    report(d->advItem, ST::failed, reported);
    d->addError(KVError(0, message, className_ + "_" + arg_));
    d->setIsfail(true);
}

void KVAdvObjectBase::openAdv(const KVAdvDelegate::Ptr& d) {
    if (!d) return;
    // Both reports name the request being opened.
    report(d->advItem, ST::branchAdvRequest, "");
    if (!configSuccess_) return refuse(d, "该广告对象未初始化好", "广告对象未初始化好");
    if (isPlaying_) return refuse(d, "该广告对象正在播放中", "该广告对象正在播放中");
    if (!KVAdvManager::isAllowPlay(advType()))
        return refuse(d, "该广告对象暂时不允许播放", "该广告对象暂时不允许播放");
    const plat::Json data = d->advItem ? d->advItem->advData : plat::Json();
    if (loadType_ == KVAdvEnum::LoadType::ordinary) {
        // Request and playing flag are set before playAdv or loadAdv, since an outcome reported
        // from inside those calls needs them.
        dele_ = d;
        isPlaying_ = true;
        if (isReady()) {
            playAdv(data);
        } else {
            // Tells kv_loadSuccess to play as soon as the load ends, or kv_loadFailed to fail the
            // request.
            loadWillShow_ = true;
            loadAdv();
        }
        return;
    }
    // In preload mode an open never starts a load: it plays what is there or is refused with the
    // last load error.
    if (isLoaded_) {
        dele_ = d;
        isPlaying_ = true;
        playAdv(data);
        return;
    }
    const std::string msg = loadError_ ? loadError_->errMsg : std::string("该广告对象未准备好");
    refuse(d, msg, msg);
}

void KVAdvObjectBase::closeAD(const KVAdvDelegate::Ptr&) {
    closeAdv();
    kv_didClosed();
    // Dropped last, because kv_didClosed still needs dele_ to report and close the request.
    dele_.reset();
}

void KVAdvObjectBase::releaseDele() {
    // The move empties dele_ before destroy runs, so a call coming back from it finds no current
    // request.
    if (KVAdvDelegate::Ptr d = std::move(dele_)) d->destroy();
    dele_.reset();
    reloadTimer_.reset();
}

void KVAdvObjectBase::setAdBaseConfigSuccess(bool v) {
    // Works once: false is ignored and a repeated true does not run initAdv again.
    if (!v || adBaseConfigSuccess_) return;
    adBaseConfigSuccess_ = true;
    initAdv();
}

void KVAdvObjectBase::setConfigSuccess(bool v) {
    if (!v) {
        // Blocks openAdv; a later true starts over and preloads again.
        configSuccess_ = false;
        return;
    }
    if (configSuccess_) return;
    configSuccess_ = true;
    isLoaded_ = false;
    if (loadType_ == KVAdvEnum::LoadType::preload)
        perload(false);
    else
        isLoaded_ = true;
}

// Passing false asks for the next ad: preload mode loads at once or after the delay, ordinary mode
// puts the flag back to true.
void KVAdvObjectBase::setIsLoaded(bool loaded, bool delay) {
    isLoaded_ = loaded;
    if (loaded) return;
    if (loadType_ == KVAdvEnum::LoadType::preload)
        perload(delay);
    else
        isLoaded_ = true;
}

void KVAdvObjectBase::perload(bool delay) {
    if (isLoaded_ || isloading_) return;
    // Set before the delay too, so another perload during the wait does not start a second timer.
    isloading_ = true;
    if (!delay) {
        loadAdv();
        return;
    }
    std::weak_ptr<KVAdvObjectBase> weak = weak_from_this();
    reloadTimer_ = KVTimer::callLater(RELOAD_DELAY, [weak] {
        if (auto o = weak.lock()) o->loadAdv();
    });
}

void KVAdvObjectBase::kv_startLoad() {
    // After perload the flag is already set, so this acts on loads begun elsewhere, such as the
    // ordinary load in openAdv. The two result methods ignore a result while the flag is off.
    if (isloading_) return;
    isloading_ = true;
    reportAdvLog(ST::loadAdvRequest, "");
}

void KVAdvObjectBase::kv_loadSuccess() {
    if (!isloading_) return;
    loadError_.reset();
    isLoaded_ = true;
    isloading_ = false;
    // If the request was closed during the load, kv_didClosed has cleared both flags and the late
    // ad is not played.
    if (loadWillShow_ && isPlaying_) {
        loadWillShow_ = false;
        playAdv(dele_ && dele_->advItem ? dele_->advItem->advData : plat::Json());
    }
    reportAdvLog(ST::loadAdvSuccess, "");
}

void KVAdvObjectBase::kv_loadFailed(const KVError& error) {
    if (!isloading_) return;
    // The last failure is kept, so that a refusal can name it.
    loadError_ = error;
    isLoaded_ = false;
    isloading_ = false;
    if (loadType_ == KVAdvEnum::LoadType::preload)
        perload(true);
    else
        isLoaded_ = true;
    if (loadWillShow_ && isPlaying_) {
        loadWillShow_ = false;
        kv_showFailed(error);
    }
    reportAdvLog(ST::loadAdvFailed, error.errMsg);
}

void KVAdvObjectBase::kv_showSuccess() {
    KVAdvDelegate::Ptr d = dele_;
    if (!d || d->isClosed()) return;
    // Reported on the first show only. A video reports just its start here; its success waits for
    // kv_didClosed.
    if (!d->isShowed()) reportAdvLog(advType() == KVAdvEnum::AdvType::video ? ST::playStart : ST::success, "");
    d->setIsShowed(true);
}

void KVAdvObjectBase::kv_showFailed(const KVError& error) {
    KVAdvDelegate::Ptr d = dele_;
    if (!d) return;
    // Freed before the check below, so the object can take a new request even if this one has
    // already failed or closed.
    isPlaying_ = false;
    if (d->isfail() || d->isClosed()) return;
    reportAdvLog(ST::failed, error.errMsg);
    d->addError(error);
    d->setIsfail(true);
}

void KVAdvObjectBase::kv_didClicked() {
    KVAdvDelegate::Ptr d = dele_;
    if (!d || d->isClosed()) return;
    // Repeated clicks are reported once per request.
    if (!d->isClicked()) reportAdvLog(ST::clicked, "");
    d->setIsClicked(true);
}

void KVAdvObjectBase::kv_didSkip() {
    // Nothing is reported yet; kv_didClosed reads the flag to decide how a video ended.
    if (KVAdvDelegate::Ptr d = dele_) d->setIsSkiped(true);
}

void KVAdvObjectBase::kv_didClosed() {
    isPlaying_ = false;
    loadWillShow_ = false;
    KVAdvDelegate::Ptr d = dele_;
    if (!d || d->isClosed()) return;
    if (advType() == KVAdvEnum::AdvType::video) {
        // A video is settled at close: skipped means failed, otherwise completion and success are
        // sent, in that order.
        if (d->isSkiped()) {
            reportAdvLog(ST::failed, "跳过了广告");
        } else {
            reportAdvLog(ST::playCompletion, "");
            reportAdvLog(ST::success, "");
        }
    }
    d->setIsClosed(true);
}

} // namespace KVSDK
