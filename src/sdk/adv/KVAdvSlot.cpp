/*
 * Passes a request for an ad slot on to one of its schemes. openAdv refuses it when setup failed
 * or the cool-down is still running, otherwise draws one scheme by weight and binds that scheme's
 * ad to the request before showing it. Falling back after a failure happens inside the scheme; no
 * second scheme is drawn here.
 */
#include "sdk/adv/KVAdvSlot.h"

#include "sdk/KVLog.h"
#include "sdk/KVTools.h"

namespace KVSDK {

KVAdvSlot::KVAdvSlot(std::string key, const plat::Json& data, const KVAdvTemplate::Callback& callback)
    : slotId(std::move(key)), slotData(KVTools::DeepCopy(data)) {
    rcd = KVTools::getParseIntValue(data, "rcd", 0);
    auto s = data.is_object() ? data.find("schemes") : data.end();
    if (!data.is_object() || s == data.end() || !s->is_array()) {
        KVLog::logWarning(TAG, "【警告】广告位【 " + slotId + " 】缺少必配字段schemes,或该字段格式非法");
        return;
    }
    auto a = data.find("subAids");
    if (a == data.end() || !a->is_array()) {
        KVLog::logWarning(TAG, "【警告】广告位【 " + slotId + " 】缺少必配字段subAids,或该字段格式非法");
        return;
    }
    for (const plat::Json& v : *a) {
        // Ids may be written as text or as integers, and 7 is stored as "7"; other kinds are
        // skipped.
        if (v.is_string())
            subAids.push_back(v.get<std::string>());
        else if (v.is_number_integer())
            subAids.push_back(plat::dumpJson(v));
    }
    for (const plat::Json& rec : *s) {
        auto scheme = std::make_shared<KVAdvScheme>(rec, callback);
        if (scheme->initSuccess) schemes.push_back(scheme);
    }
    initSuccess = true;
}

KVAdvAD::Ptr KVAdvSlot::createAdvAD(const std::shared_ptr<KVAdvItem>& item) {
    Ptr self = shared_from_this();
    return std::make_shared<KVAdvAD>(std::make_shared<KVAdvDelegate>(
        item, [self](const KVAdvDelegate::Ptr& d) { self->openAdv(d); }, nullptr, nullptr));
}

KVAdvScheme::Ptr KVAdvSlot::getAvailableScheme() const {
    std::vector<int32_t> weights;
    for (const auto& s : schemes)
        weights.push_back(s->weight);
    // The index is -1 only for an empty list, which a slot can have although initSuccess is true.
    const int32_t i = KVAdvDraw::slotIndex(weights);
    return i < 0 ? nullptr : schemes[static_cast<std::size_t>(i)];
}

void KVAdvSlot::openAdv(const KVAdvDelegate::Ptr& dele) {
    const std::string advId = dele->advItem ? dele->advItem->advId : std::string();
    auto fail = [&](const std::string& msg) {
        dele->addError(KVError(0, msg, "KVAdvSlot"));
        dele->setIsfail(true);
    };
    if (!initSuccess) return fail("该广告位【" + advId + "】未初始化成功，请检查配置");
    const int64_t now = KVTools::GetTimeStamp();
    if (lastRequestTime > 0 && now - lastRequestTime < rcd) return fail("该广告位【" + advId + "】处在CD中");
    // Stamped before the draw, so a request that finds no scheme still starts the cool-down, while
    // one refused above does not extend it. With rcd 30 and a stamp of 1000, 1029 is refused and
    // 1030 passes.
    lastRequestTime = now;
    KVAdvScheme::Ptr scheme = getAvailableScheme();
    if (!scheme) return fail("该广告位【" + advId + "】没有合适的策略");
    KVAdvAD::Ptr ad = scheme->createAdvAD(dele->advItem);
    ad->bindSupDele(dele);
    ad->show(KVAdvEnum::RewardType::show);
}

} // namespace KVSDK
