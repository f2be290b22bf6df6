/*
 * Opens an ad request by trying templates one after another until one does not fail or the list
 * runs out. The constructor fills parallel lists of ids, templates and weights. openAdv checks the
 * expression and passes copies of the lists to findTemplateToOpenAdv, which removes the entry it
 * draws and runs again from that entry's error handler. The member lists stay unchanged, so each
 * request starts from the full set.
 */
#include "sdk/adv/KVAdvScheme.h"

#include <algorithm>

#include "sdk/KVLog.h"
#include "sdk/KVTools.h"
#include "sdk/adv/KVAdvExpManager.h"

namespace KVSDK {

KVAdvScheme::KVAdvScheme(const plat::Json& data, const KVAdvTemplate::Callback& callback)
    : schemeData(KVTools::DeepCopy(data)) {
    exp = KVTools::getStringValue(data, "exp", "");
    weight = std::min(KVTools::getParseIntValue(data, "weight", 100), 100);
    auto t = data.is_object() ? data.find("tids") : data.end();
    const std::string warning = "【警告】策略【 " + plat::dumpJson(data) + " 】缺少必配字段tids,或该字段格式非法";
    if (!data.is_object() || t == data.end() || !t->is_array()) {
        KVLog::logWarning(TAG, warning);
        return;
    }
    auto w = data.find("tidWeights");
    const bool hasWeights = w != data.end() && w->is_array();
    for (std::size_t i = 0; i < t->size(); ++i) {
        // Read by the index in tids before anything is skipped, so a weight stays with its id: for
        // tids [A, B] and tidWeights [30, 70] with no template for A, B keeps 70.
        const int32_t tw = hasWeights ? KVAdvDraw::intAt(*w, i).value_or(100) : 100;
        if (!(*t)[i].is_string()) continue;
        const std::string tid = (*t)[i].get<std::string>();
        KVAdvTemplate::Ptr tpl = callback ? callback(tid) : nullptr;
        if (!tpl) {
            KVLog::logWarning(TAG, warning);
            continue;
        }
        tids.push_back(tid);
        templates.push_back(tpl);
        tidWeights.push_back(tw);
    }
    // Set even when no template was found; such a scheme can still be drawn and then fails in
    // findTemplateToOpenAdv.
    initSuccess = true;
}

KVAdvAD::Ptr KVAdvScheme::createAdvAD(const std::shared_ptr<KVAdvItem>& item) {
    Ptr self = shared_from_this();
    return std::make_shared<KVAdvAD>(std::make_shared<KVAdvDelegate>(
        item, [self](const KVAdvDelegate::Ptr& d) { self->openAdv(d); }, nullptr, nullptr));
}

void KVAdvScheme::openAdv(const KVAdvDelegate::Ptr& dele) {
    if (!KVAdvExpManager::calcExp(exp)) {
        dele->addError(KVError(0, "该策略 calcExp false exp:" + exp, "KVAdvScheme"));
        dele->setIsfail(true);
        return;
    }
    findTemplateToOpenAdv(dele, templates, tidWeights);
}

void KVAdvScheme::findTemplateToOpenAdv(const KVAdvDelegate::Ptr& dele, std::vector<KVAdvTemplate::Ptr> available,
                                        std::vector<int32_t> weights) {
    const int32_t i = KVAdvDraw::fallbackIndex(weights);
    if (available.empty() || i < 0) {
        dele->addError(KVError(0, "该策略 所有模板都不可用", "KVAdvScheme"));
        dele->setIsfail(true);
        return;
    }
    KVAdvTemplate::Ptr tpl = available[static_cast<std::size_t>(i)];
    available.erase(available.begin() + i);
    weights.erase(weights.begin() + i);
    KVAdvAD::Ptr ad = tpl->createAdvAD(dele->advItem);
    ad->bindSupDele(dele);
    Ptr self = shared_from_this();
    // The handler holds the request weakly and the scheme strongly, so the fallback simply ends
    // once the request is gone.
    std::weak_ptr<KVAdvDelegate> up = dele;
    ad->onError([self, up, available, weights](const std::vector<KVError>& errs) {
        KVAdvDelegate::Ptr parent = up.lock();
        if (!parent) return;
        parent->addError(std::nullopt, &errs);
        self->findTemplateToOpenAdv(parent, available, weights);
    });
    ad->show(KVAdvEnum::RewardType::show);
}

} // namespace KVSDK
