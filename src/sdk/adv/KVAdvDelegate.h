// One link of an open request's chain: commands (show, close, click) go down to the level that can
// act on them, flag events (shown, clicked, skipped, closed, failed, rewarded) go up. A link owns
// the link below it and sees the one above weakly, so the top handle holds the whole chain; every
// walk keeps the links it visits alive, whatever their handlers drop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sdk/KVError.h"
#include "sdk/adv/KVAdvEnum.h"
#include "sdk/adv/KVAdvItem.h"

namespace KVSDK {

class KVAdvDelegate : public std::enable_shared_from_this<KVAdvDelegate> {
  public:
    static constexpr const char* TAG = "KVAdvDelegate:";
    using Ptr = std::shared_ptr<KVAdvDelegate>;
    // The owner's operations, given the link.
    using Callback = std::function<void(const Ptr&)>;
    using VoidCallback = std::function<void()>;
    using ErrCallback = std::function<void(const std::vector<KVError>&)>;
    using CloseCallback = std::function<void(bool isUserClose)>;

    KVAdvDelegate(std::shared_ptr<KVAdvItem> advItem, Callback showCallback, Callback closeCallback,
                  Callback clickCallback);

    std::shared_ptr<KVAdvItem> advItem;
    // Set by the level above or the manager.
    VoidCallback onShow, onClick, onReward;
    ErrCallback onError;
    CloseCallback onClose;

    Callback showCallback, closeCallback, clickCallback;

    Ptr childDele;
    std::weak_ptr<KVAdvDelegate> supDele;
    KVAdvEnum::RewardType rewardType = KVAdvEnum::RewardType::show;
    bool isUserClose = false;
    std::vector<KVError> errList;

    void show(KVAdvEnum::RewardType type);
    void close(bool userClose);
    void click();
    void destroy();
    void addError(const std::optional<KVError>& err, const std::vector<KVError>* errs = nullptr);
    void bindSubDele(const Ptr& subDele);
    void bindSupDele(const Ptr& sup);
    void unBindSupDele() { supDele.reset(); }
    std::vector<KVError> errStack() const { return errList; }

    // Each flag turns true at most once; false is ignored.
    bool isShowed() const { return isShowed_; }
    bool isClicked() const { return isClicked_; }
    bool isSkiped() const { return isSkiped_; }
    bool isClosed() const { return isClosed_; }
    bool isfail() const { return isfail_; }
    bool isReward() const { return isReward_; }
    void setIsShowed(bool v);
    void setIsClicked(bool v);
    void setIsSkiped(bool v);
    void setIsClosed(bool v);
    void setIsfail(bool v);
    void setIsReward(bool v);

  private:
    void rewardChain();

    bool isShowed_ = false, isClicked_ = false, isSkiped_ = false, isClosed_ = false, isfail_ = false,
         isReward_ = false;
};

// A level's handle on its link.
class KVAdvAD {
  public:
    using Ptr = std::shared_ptr<KVAdvAD>;
    using Callback = KVAdvDelegate::VoidCallback;
    using ErrCallback = KVAdvDelegate::ErrCallback;
    using CloseCallback = KVAdvDelegate::CloseCallback;

    explicit KVAdvAD(KVAdvDelegate::Ptr dele_) : dele(std::move(dele_)) {}

    KVAdvDelegate::Ptr dele;

    void show(KVAdvEnum::RewardType type);
    void close(bool isUserClose);
    void click();
    void destroy();
    void onShow(Callback cb);
    void onClick(Callback cb);
    void onReward(Callback cb);
    void onError(ErrCallback cb);
    void onClose(CloseCallback cb);
    void bindSupDele(const KVAdvDelegate::Ptr& sup);
    bool isReward() const { return dele && dele->isReward(); }
    std::vector<KVError> errStack() const { return dele ? dele->errStack() : std::vector<KVError>{}; }
};

} // namespace KVSDK
