// The ad tree's three levels. A slot answers for one or more ad ids, keeps a cool-down between
// accepted requests and draws one scheme by weight; a scheme is guarded by an expression and draws
// templates by weight, falling back to the rest when one fails; a template names an ad object
// class and its placements, is guarded by its own expression, draws objects the same way, fixes the
// reward rule and counts what happens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/adv/KVAdvDelegate.h"
#include "sdk/adv/KVAdvEnum.h"
#include "sdk/adv/KVAdvItem.h"
#include "sdk/adv/KVAdvObjectBase.h"

namespace KVSDK {

namespace KVAdvDraw {
// Slot draw: r = u + 1 over the sum; the first when nothing is taken; -1 for an empty list.
int32_t slotIndex(const std::vector<int32_t>& weights);
// Scheme and template draw: r = min(u + 1, 100); -1 when nothing can be drawn.
int32_t fallbackIndex(const std::vector<int32_t>& weights);
// The JSON integer at index i when it fits in 32 bits.
std::optional<int32_t> intAt(const plat::Json& array, std::size_t i);
} // namespace KVAdvDraw

class KVAdvTemplate : public std::enable_shared_from_this<KVAdvTemplate> {
  public:
    static constexpr const char* TAG = "trimAd/KVAdvTemplate";
    using Ptr = std::shared_ptr<KVAdvTemplate>;
    // Template id -> template, or none.
    using Callback = std::function<Ptr(const std::string& templateId)>;

    KVAdvTemplate(std::string templateId, const plat::Json& templateData, const KVAdvObjectBase::Callback& callback);

    std::string templateId;
    plat::Json templateData;
    bool initSuccess = false;
    std::string moduleName;
    KVAdvEnum::RewardType rewardType = KVAdvEnum::RewardType::show;
    std::vector<std::string> args;
    std::vector<KVAdvObjectBase::Ptr> advObjectArray;
    std::vector<int32_t> argWeights;
    std::vector<int32_t> loadTypes;
    std::string exp;

    KVAdvAD::Ptr createAdvAD(const std::shared_ptr<KVAdvItem>& item);
    void openAdv(const KVAdvDelegate::Ptr& dele);
    void findAdvObjectToOpenAdv(const KVAdvDelegate::Ptr& dele, std::vector<KVAdvObjectBase::Ptr> objects,
                                std::vector<int32_t> weights);

  private:
    void fail(const KVAdvDelegate::Ptr& dele, const std::string& msg);
};

class KVAdvScheme : public std::enable_shared_from_this<KVAdvScheme> {
  public:
    static constexpr const char* TAG = "trimAd/KVAdvScheme";
    using Ptr = std::shared_ptr<KVAdvScheme>;

    KVAdvScheme(const plat::Json& schemeData, const KVAdvTemplate::Callback& callback);

    plat::Json schemeData;
    bool initSuccess = false;
    std::vector<std::string> tids;
    std::vector<KVAdvTemplate::Ptr> templates;
    std::vector<int32_t> tidWeights;
    std::string exp;
    int32_t weight = 100;

    KVAdvAD::Ptr createAdvAD(const std::shared_ptr<KVAdvItem>& item);
    void openAdv(const KVAdvDelegate::Ptr& dele);
    void findTemplateToOpenAdv(const KVAdvDelegate::Ptr& dele, std::vector<KVAdvTemplate::Ptr> available,
                               std::vector<int32_t> availableWeights);
};

class KVAdvSlot : public std::enable_shared_from_this<KVAdvSlot> {
  public:
    static constexpr const char* TAG = "trimAd/KVAdvSlot";
    using Ptr = std::shared_ptr<KVAdvSlot>;

    KVAdvSlot(std::string key, const plat::Json& slotData, const KVAdvTemplate::Callback& callback);

    std::string slotId;
    plat::Json slotData;
    bool initSuccess = false;
    std::vector<KVAdvScheme::Ptr> schemes;
    std::vector<std::string> subAids;
    int32_t rcd = 0;
    int64_t lastRequestTime = 0;

    KVAdvAD::Ptr createAdvAD(const std::shared_ptr<KVAdvItem>& item);
    void openAdv(const KVAdvDelegate::Ptr& dele);
    KVAdvScheme::Ptr getAvailableScheme() const;
};

} // namespace KVSDK
