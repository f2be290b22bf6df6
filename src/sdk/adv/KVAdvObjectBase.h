// One placement of one ad network: its load and play life, the kv_* entries the network calls, and
// its "advInfo" statistics. A network derives one class per ad format and declares it by a
// descriptor (short name, full name, factory); the factory resolves the load type from the class's
// support right after construction, before the object is bound to its ad base.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/data/Json.h"
#include "sdk/KVError.h"
#include "sdk/KVTimer.h"
#include "sdk/adv/KVAdvDelegate.h"
#include "sdk/adv/KVAdvEnum.h"

namespace KVSDK {

class KVAdvObjectBase : public std::enable_shared_from_this<KVAdvObjectBase> {
  public:
    static constexpr const char* TAG = "Ad.KVAdvObjectBase";
    static constexpr float RELOAD_DELAY = 20.0f;
    using Ptr = std::shared_ptr<KVAdvObjectBase>;
    // Module name, argument, requested load type -> the shared object, or none.
    using Callback = std::function<Ptr(const std::string& moduleName, const std::string& arg, int32_t loadType)>;

    KVAdvObjectBase(std::string arg, int32_t loadType);
    virtual ~KVAdvObjectBase() = default;

    // Network answers.
    virtual KVAdvEnum::AdvType advType() const = 0;
    virtual std::string advertiser() const = 0;
    // Bits: 1 ordinary, 2 preload, 3 both.
    virtual int32_t support_loadType() const = 0;
    virtual void initAdv() = 0;
    virtual void playAdv(const plat::Json& data) = 0;
    virtual void loadAdv() = 0;
    virtual void closeAdv() = 0;
    virtual bool isReady() = 0;
    virtual void clickAdv();

    // The requested load type narrowed to what the class supports; run once by the factory.
    void resolveLoadType();
    void setClassName(std::string fullName) { className_ = std::move(fullName); }
    const std::string& className() const { return className_; }

    std::string statisAdvType() const;

    // Called by the engine.
    KVAdvAD::Ptr createAdvAD(const std::shared_ptr<KVAdvItem>& item);
    void openAdv(const KVAdvDelegate::Ptr& d);
    void closeAD(const KVAdvDelegate::Ptr& d);
    // Drops the held request's chain (the runtime going away).
    void releaseDele();

    // Called by the network.
    bool adBaseConfigSuccess() const { return adBaseConfigSuccess_; }
    void setAdBaseConfigSuccess(bool v);
    bool configSuccess() const { return configSuccess_; }
    void setConfigSuccess(bool v);
    void setIsLoaded(bool loaded, bool delay);
    void perload(bool delay);
    void kv_startLoad();
    void kv_loadSuccess();
    void kv_loadFailed(const KVError& error);
    void kv_showSuccess();
    void kv_showFailed(const KVError& error);
    void kv_didClicked();
    void kv_didSkip();
    void kv_didClosed();
    void reportAdvLog(KVAdvEnum::StatisType type, const std::string& failMsg);

    const std::string& arg() const { return arg_; }
    KVAdvEnum::LoadType loadType() const { return loadType_; }
    bool isLoaded() const { return isLoaded_; }
    bool isloading() const { return isloading_; }
    bool loadWillShow() const { return loadWillShow_; }
    bool isPlaying() const { return isPlaying_; }
    const std::optional<KVError>& loadError() const { return loadError_; }
    const KVAdvDelegate::Ptr& dele() const { return dele_; }

  private:
    void refuse(const KVAdvDelegate::Ptr& d, const std::string& message, const std::string& reported);
    void report(const std::shared_ptr<KVAdvItem>& item, KVAdvEnum::StatisType type, const std::string& failMsg);

    std::string arg_;
    int32_t requestedLoadType_ = 0;
    KVAdvEnum::LoadType loadType_ = KVAdvEnum::LoadType::ordinary;
    std::string className_;
    bool adBaseConfigSuccess_ = false;
    bool configSuccess_ = false;
    bool isLoaded_ = false;
    bool isloading_ = false;
    bool loadWillShow_ = false;
    bool isPlaying_ = false;
    std::optional<KVError> loadError_;
    KVAdvDelegate::Ptr dele_;
    std::shared_ptr<KVTimer> reloadTimer_;
};

// An ad object class as its ad base lists it.
struct KVAdvObjectType {
    std::string shortName;
    std::string fullName;
    std::function<KVAdvObjectBase::Ptr(const std::string& arg, int32_t loadType)> create;

    // T declares kShortName and kFullName and is constructible from (arg, loadType).
    template <class T> static KVAdvObjectType of() {
        KVAdvObjectType t;
        t.shortName = T::kShortName;
        t.fullName = T::kFullName;
        std::string full = t.fullName;
        t.create = [full](const std::string& arg, int32_t loadType) -> KVAdvObjectBase::Ptr {
            auto o = std::make_shared<T>(arg, loadType);
            o->setClassName(full);
            o->resolveLoadType();
            return o;
        };
        return t;
    }
};

} // namespace KVSDK
