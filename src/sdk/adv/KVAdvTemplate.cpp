/*
 * Holds the weighted draw shared by slots, schemes and templates, and the template level of the ad
 * tree. A template builds its ad objects once through the callback and keeps them in lists
 * parallel to their weights. For each request it draws an object from copies of those lists, hooks
 * the counters onto the object's ad and shows it; an error removes that object from the running
 * and draws again from the rest. The request fails when nothing more can be drawn.
 */
#include "sdk/adv/KVAdvTemplate.h"

#include <algorithm>
#include <limits>

#include "sdk/KVLog.h"
#include "sdk/KVTools.h"
#include "sdk/adv/KVAdvExpManager.h"
#include "sdk/adv/KVAdvManager.h"

namespace KVSDK {

namespace KVAdvDraw {

namespace {

// Negative weights count as zero. The total is built in 64 bits and capped at the int32_t maximum
// because the random call takes a 32-bit bound.
int64_t sum(const std::vector<int32_t>& weights) {
    int64_t s = 0;
    for (int32_t w : weights)
        s += std::max<int32_t>(w, 0);
    return std::min<int64_t>(s, std::numeric_limits<int32_t>::max());
}

// Finds the entry in whose share r falls, with r starting at 1 or more. A weight is subtracted
// only when it is smaller than r, so r stays at least 1 and a zero weight is never taken. For {30,
// 50} and r = 46, 30 is passed, r becomes 16 and index 1 is returned.
int32_t walk(const std::vector<int32_t>& weights, int64_t r) {
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const int64_t w = std::max<int32_t>(weights[i], 0);
        if (w >= r) return static_cast<int32_t>(i);
        r -= w;
    }
    return -1;
}

int64_t draw(int64_t s) {
    return s > 0 ? KVTools::random(0, static_cast<int32_t>(s)) : 0;
}

} // namespace

int32_t slotIndex(const std::vector<int32_t>& weights) {
    if (weights.empty()) return -1;
    const int32_t i = walk(weights, draw(sum(weights)) + 1);
    // When the walk takes nothing, as with {0, 0} where r is 1, the first entry is used, so a
    // non-empty list gives a result.
    return i < 0 ? 0 : i;
}

int32_t fallbackIndex(const std::vector<int32_t>& weights) {
    if (weights.empty()) return -1;
    // The cap means an entry of weight 100 or more is taken whenever the walk reaches it. With
    // {100, 100} the result is index 0, and the second entry gets its turn once the first has been
    // removed, so default weights are tried in list order. All-zero weights give -1.
    return walk(weights, std::min<int64_t>(draw(sum(weights)) + 1, 100));
}

std::optional<int32_t> intAt(const plat::Json& array, std::size_t i) {
    if (!array.is_array() || i >= array.size()) return std::nullopt;
    const plat::Json& v = array[i];
    // Unsigned values are compared as uint64_t, so a huge one is refused and cannot turn negative
    // in a signed conversion. 2147483648 gives nullopt and the caller's default applies.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return static_cast<int32_t>(u);
    }
    if (!v.is_number_integer()) return std::nullopt;
    const auto x = v.get<int64_t>();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(x);
}

} // namespace KVAdvDraw

namespace {

const plat::Json* member(const plat::Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string textMember(const plat::Json& obj, const char* key) {
    const plat::Json* v = member(obj, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

} // namespace

KVAdvTemplate::KVAdvTemplate(std::string id, const plat::Json& data, const KVAdvObjectBase::Callback& callback)
    : templateId(std::move(id)), templateData(KVTools::DeepCopy(data)) {
    exp = textMember(data, "exp");
    moduleName = textMember(data, "moduleName");
    if (moduleName.empty()) {
        KVLog::logWarning(TAG, "【警告】广告模板【 " + templateId + " 】缺少必配字段moduleName,或该字段格式非法");
        return;
    }
    if (textMember(data, "rewardType") == "click") rewardType = KVAdvEnum::RewardType::click;
    const plat::Json* a = member(data, "args");
    if (!a || !a->is_array()) {
        KVLog::logWarning(TAG, "【警告】广告模板【 " + templateId + " 】缺少必配字段args,或该字段格式非法");
        return;
    }
    const plat::Json* w = member(data, "argWeightsData");
    const plat::Json* l = member(data, "loadTypes");
    for (std::size_t i = 0; i < a->size(); ++i) {
        // Weight and load type are read by the index in args before an entry is skipped, so a
        // dropped argument does not shift the values of those after it. Missing or unusable
        // entries become 100 and 0.
        const int32_t weight = w ? KVAdvDraw::intAt(*w, i).value_or(100) : 100;
        const int32_t loadType = l ? KVAdvDraw::intAt(*l, i).value_or(0) : 0;
        if (!(*a)[i].is_string()) continue;
        const std::string arg = (*a)[i].get<std::string>();
        KVAdvObjectBase::Ptr obj = callback ? callback(moduleName, arg, loadType) : nullptr;
        if (!obj) {
            KVLog::logWarning(TAG, "【警告】广告模板【 " + templateId + ":" + arg + "】创建广告实例对象错误");
            continue;
        }
        args.push_back(arg);
        advObjectArray.push_back(obj);
        argWeights.push_back(weight);
        loadTypes.push_back(loadType);
    }
    // Reached even if no object could be created; requests then fail in findAdvObjectToOpenAdv on
    // the empty list.
    initSuccess = true;
}

KVAdvAD::Ptr KVAdvTemplate::createAdvAD(const std::shared_ptr<KVAdvItem>& item) {
    Ptr self = shared_from_this();
    return std::make_shared<KVAdvAD>(std::make_shared<KVAdvDelegate>(
        item, [self](const KVAdvDelegate::Ptr& d) { self->openAdv(d); }, nullptr, nullptr));
}

void KVAdvTemplate::fail(const KVAdvDelegate::Ptr& dele, const std::string& msg) {
    // The error is added first, so it is already on the request when the failure is marked.
    dele->addError(KVError(0, msg, "Template:" + templateId));
    dele->setIsfail(true);
}

void KVAdvTemplate::openAdv(const KVAdvDelegate::Ptr& dele) {
    if (!initSuccess) return fail(dele, "该模板【" + templateId + "】未初始化成功，请检查配置");
    if (!KVAdvExpManager::calcExp(exp)) return fail(dele, "该模板 calcExp false exp:" + exp);
    findAdvObjectToOpenAdv(dele, advObjectArray, argWeights);
}

void KVAdvTemplate::findAdvObjectToOpenAdv(const KVAdvDelegate::Ptr& dele, std::vector<KVAdvObjectBase::Ptr> objects,
                                           std::vector<int32_t> weights) {
    const int32_t i = KVAdvDraw::fallbackIndex(weights);
    if (objects.empty() || i < 0) return fail(dele, "该模板 所有广告对象都不可用");
    KVAdvObjectBase::Ptr obj = objects[static_cast<std::size_t>(i)];
    objects.erase(objects.begin() + i);
    weights.erase(weights.begin() + i);

    KVAdvAD::Ptr ad = obj->createAdvAD(dele->advItem);
    ad->bindSupDele(dele);
    const KVAdvEnum::AdvType type = obj->advType();
    const std::string tid = templateId;
    Ptr self = shared_from_this();
    std::weak_ptr<KVAdvDelegate> up = dele;
    ad->onError([self, up, type, objects, weights](const std::vector<KVError>& errs) {
        // Counted before the parent is looked up, so the failure is recorded even when the request
        // no longer exists and no further object is tried.
        KVAdvManager::updateExp(self->templateId, type, KVAdvEnum::CountExp::fc);
        KVAdvDelegate::Ptr parent = up.lock();
        if (!parent) return;
        parent->addError(std::nullopt, &errs);
        self->findAdvObjectToOpenAdv(parent, objects, weights);
    });
    ad->onShow([tid, type] {
        KVLog::logInfo(TAG, "onShow");
        KVAdvManager::updateExp(tid, type, KVAdvEnum::CountExp::sc);
    });
    ad->onClick([tid, type] {
        KVLog::logInfo(TAG, "onClick");
        KVAdvManager::updateExp(tid, type, KVAdvEnum::CountExp::cc);
    });
    ad->onClose([tid, type](bool isUserClose) {
        KVLog::logInfo(TAG, std::string("onClose isUserClose:") + (isUserClose ? "True" : "False"));
        if (isUserClose) KVAdvManager::updateExp(tid, type, KVAdvEnum::CountExp::mcc);
    });
    // For video a plain show rule is replaced by CloseNotSkip; a configured click rule is kept for
    // every ad type.
    KVAdvEnum::RewardType rule = rewardType;
    if (rule == KVAdvEnum::RewardType::show && type == KVAdvEnum::AdvType::video)
        rule = KVAdvEnum::RewardType::CloseNotSkip;
    // The handlers above are attached first, so an event raised during this call finds them. If an
    // error is raised that early, the next object is tried before rc is counted for this one.
    ad->show(rule);
    KVAdvManager::updateExp(templateId, type, KVAdvEnum::CountExp::rc);
}

} // namespace KVSDK
