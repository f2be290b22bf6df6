/*
 * Moves commands and ad events along a chain of delegates. close and click walk down to the first
 * link with a matching operation; the set methods record a flag once and climb through supDele, so
 * links must be bound before events arrive. A shown, clicked or closed event starts a reward only
 * at a link without a child, and rewardChain hands it upwards.
 */
#include "sdk/adv/KVAdvDelegate.h"

#include "sdk/KVLog.h"

namespace KVSDK {

using Ptr = KVAdvDelegate::Ptr;

KVAdvDelegate::KVAdvDelegate(std::shared_ptr<KVAdvItem> item, Callback show, Callback close, Callback click)
    : advItem(std::move(item)), showCallback(std::move(show)), closeCallback(std::move(close)),
      clickCallback(std::move(click)) {}

void KVAdvDelegate::show(KVAdvEnum::RewardType type) {
    if (!showCallback) return;
    // Stored before the call, because setIsShowed may run inside the callback and reads it to
    // decide on the reward.
    rewardType = type;
    Ptr self = shared_from_this();
    Callback cb = showCallback;
    cb(self);
}

// Writes userClose into the links it passes, down to the one that acts, so that setIsClosed can
// later hand it to onClose.
void KVAdvDelegate::close(bool userClose) {
    Ptr d = shared_from_this();
    while (d) {
        d->isUserClose = userClose;
        if (d->closeCallback) {
            Callback cb = d->closeCallback;
            cb(d);
            return;
        }
        d = d->childDele;
    }
}

void KVAdvDelegate::click() {
    Ptr d = shared_from_this();
    while (d) {
        if (d->clickCallback) {
            Callback cb = d->clickCallback;
            cb(d);
            return;
        }
        d = d->childDele;
    }
}

void KVAdvDelegate::destroy() {
    supDele.reset();
    onShow = nullptr;
    onClick = nullptr;
    onReward = nullptr;
    onError = nullptr;
    onClose = nullptr;
    Ptr child = std::move(childDele);
    childDele.reset();
    if (child) child->destroy();
}

void KVAdvDelegate::addError(const std::optional<KVError>& err, const std::vector<KVError>* errs) {
    if (err) {
        KVLog::logInfo(TAG, err->toString());
        errList.push_back(*err);
    }
    if (errs) errList.insert(errList.end(), errs->begin(), errs->end());
}

// Sets the downward pointer only; events from the child climb once bindSupDele has set the other
// one.
void KVAdvDelegate::bindSubDele(const Ptr& subDele) {
    if (childDele && childDele != subDele) childDele->supDele.reset();
    childDele = subDele;
}

void KVAdvDelegate::bindSupDele(const Ptr& sup) {
    supDele = sup;
    if (!sup) return;
    Ptr self = shared_from_this();
    // A different child already under sup loses its way up before it is replaced.
    if (sup->childDele && sup->childDele != self) sup->childDele->supDele.reset();
    sup->childDele = self;
}

void KVAdvDelegate::rewardChain() {
    Ptr d = shared_from_this();
    while (d && !d->isReward_) {
        d->isReward_ = true;
        // Locked before the handler runs, since a handler that calls destroy would clear supDele
        // and end the climb early.
        Ptr next = d->supDele.lock();
        if (VoidCallback cb = d->onReward) cb();
        d = next;
    }
}

// For a fresh child and parent with type show on the child, the order is child onShow, parent
// onShow, child onReward, parent onReward.
void KVAdvDelegate::setIsShowed(bool v) {
    if (!v || isShowed_) return;
    isShowed_ = true;
    Ptr self = shared_from_this();
    Ptr sup = supDele.lock();
    if (VoidCallback cb = onShow) cb();
    if (sup) sup->setIsShowed(true);
    if (!childDele && rewardType == KVAdvEnum::RewardType::show) rewardChain();
}

void KVAdvDelegate::setIsClicked(bool v) {
    if (!v || isClicked_) return;
    isClicked_ = true;
    Ptr self = shared_from_this();
    Ptr sup = supDele.lock();
    if (VoidCallback cb = onClick) cb();
    if (sup) sup->setIsClicked(true);
    if (!childDele && rewardType == KVAdvEnum::RewardType::click) rewardChain();
}

// Matters only before setIsClosed, which tests this flag before it grants the CloseNotSkip reward.
void KVAdvDelegate::setIsSkiped(bool v) {
    if (!v) return;
    Ptr d = shared_from_this();
    while (d && !d->isSkiped_) {
        d->isSkiped_ = true;
        d = d->supDele.lock();
    }
}

void KVAdvDelegate::setIsClosed(bool v) {
    if (!v) return;
    Ptr d = shared_from_this();
    while (d && !d->isClosed_) {
        d->isClosed_ = true;
        Ptr next = d->supDele.lock();
        // The reward runs before onClose, so a close handler can already see it.
        if (!d->childDele && d->rewardType == KVAdvEnum::RewardType::CloseNotSkip && !d->isSkiped_)
            d->rewardChain();
        if (CloseCallback cb = d->onClose) cb(d->isUserClose);
        d = next;
    }
}

// Stops at the first link with onError. A child with one error and no handler passes it on, so a
// parent with two of its own reports three, its own first.
void KVAdvDelegate::setIsfail(bool v) {
    if (!v) return;
    Ptr d = shared_from_this();
    while (d && !d->isfail_) {
        d->isfail_ = true;
        Ptr next = d->supDele.lock();
        if (ErrCallback cb = d->onError) {
            std::vector<KVError> errs = d->errList;
            cb(errs);
            return;
        }
        if (next) next->errList.insert(next->errList.end(), d->errList.begin(), d->errList.end());
        d = next;
    }
}

void KVAdvDelegate::setIsReward(bool v) {
    if (v) rewardChain();
}

void KVAdvAD::show(KVAdvEnum::RewardType type) {
    if (KVAdvDelegate::Ptr d = dele) d->show(type);
}
void KVAdvAD::close(bool isUserClose) {
    if (KVAdvDelegate::Ptr d = dele) d->close(isUserClose);
}
void KVAdvAD::click() {
    if (KVAdvDelegate::Ptr d = dele) d->click();
}
void KVAdvAD::destroy() {
    // Moved out first, so a call that comes back through this handle during destroy finds no link.
    if (KVAdvDelegate::Ptr d = std::move(dele)) d->destroy();
    dele.reset();
}
void KVAdvAD::onShow(Callback cb) {
    if (dele) dele->onShow = std::move(cb);
}
void KVAdvAD::onClick(Callback cb) {
    if (dele) dele->onClick = std::move(cb);
}
void KVAdvAD::onReward(Callback cb) {
    if (dele) dele->onReward = std::move(cb);
}
void KVAdvAD::onError(ErrCallback cb) {
    if (dele) dele->onError = std::move(cb);
}
void KVAdvAD::onClose(CloseCallback cb) {
    if (dele) dele->onClose = std::move(cb);
}
void KVAdvAD::bindSupDele(const KVAdvDelegate::Ptr& sup) {
    if (dele) dele->bindSupDele(sup);
}

} // namespace KVSDK
