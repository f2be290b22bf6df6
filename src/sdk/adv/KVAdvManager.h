// The ad engine's entry: builds the ad tree from the remote configuration "o_sdk_adv_show_list",
// keeps the request in progress for each ad id, routes close and click to it and reports one
// outcome per open request.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVSDKEventDispatcher.h"
#include "sdk/KVSingleton.h"
#include "sdk/adv/KVAdvBase.h"
#include "sdk/adv/KVAdvEnum.h"
#include "sdk/adv/KVAdvItem.h"
#include "sdk/adv/KVAdvTemplate.h"

namespace KVSDK {

class KVAdvManager : public KVSingleton<KVAdvManager> {
  public:
    static constexpr const char* TAG = "Base/trimAd/KVAdvManager";
    static constexpr const char* SHOW_LIST_KEY = "o_sdk_adv_show_list";
    using Callback = std::function<void(const std::shared_ptr<KVAdvItem>&)>;

    static void startWork();
    static void openAdv(const std::string& advId, const plat::Json& advData, Callback callback);
    static void closeAdv(const std::string& advId, bool isUserClose);
    static void clickAdv(const std::string& advId);
    static bool isAllowPlay(KVAdvEnum::AdvType adType);
    static void updateExp(const std::string& templateId, KVAdvEnum::AdvType advType, KVAdvEnum::CountExp countExp);
    // The seam entries of the runtime's manager.
    static void fillSeams();

    KVAdvManager();
    void Init() override;
    void creatAdvBase();
    void tesselDidChange();
    void updateAdv(const plat::Json& templates, const plat::Json& advSlots);
    void updateAdvExpKey();
    static std::vector<std::string> systemExpKeyArray();
    void openAdvForAdvId(const std::string& advId, const plat::Json& advData, Callback callback);
    void closeAdvForAdvId(const std::string& advId, bool isUserClose);
    void clickAdvForAdvId(const std::string& advId);
    void reportAdvTotalRequest(const KVAdvItem& item);

    int64_t initTime = 0; // ms of KVTools::GetTimeStamp
    // class full name -> the ad base that owns it
    std::map<std::string, std::shared_ptr<KVAdvBase>> advObjectTypeToAdvBaseCache;
    // short name -> class
    std::map<std::string, KVAdvObjectType> allAdvObjectTypeCache;
    std::map<std::string, KVAdvTemplate::Ptr> advTemplateCache;
    std::map<std::string, KVAdvSlot::Ptr> advSlotCache;
    std::map<std::string, KVAdvAD::Ptr> playingADCache;
    // Template ids in document order, for the counter keys.
    std::vector<std::string> templateOrder;

  private:
    KVAdvObjectBase::Ptr objectFor(const std::string& moduleName, const std::string& arg, int32_t loadType);
    KVEventCallBack tesselListener_;
};

} // namespace KVSDK
