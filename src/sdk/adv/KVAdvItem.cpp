/*
 * Holds the data and outcome of one open request: the constructor takes its own copy of the data,
 * and openFail or openSuccess then records the result.
 */
#include "sdk/adv/KVAdvItem.h"

namespace KVSDK {

KVAdvItem::KVAdvItem(std::string advId_, const plat::Json& data) : advId(std::move(advId_)) {
    std::string why;
    std::optional<plat::Json> copy = plat::readOutsideJson(plat::dumpJson(data), why);
    // Data that can't be read back becomes null JSON, and the tag then falls back to advId.
    advData = copy ? std::move(*copy) : plat::Json();
    auto t = advData.is_object() ? advData.find("tag") : advData.end();
    tag = advData.is_object() && t != advData.end() && t->is_string() ? t->get<std::string>() : advId;
}

// Errors add up over repeated calls.
void KVAdvItem::openFail(const std::optional<KVError>& err, const std::vector<KVError>* errs) {
    if (err) errList.push_back(*err);
    if (errs) errList.insert(errList.end(), errs->begin(), errs->end());
    state = ItemState::fail;
}

void KVAdvItem::openSuccess(plat::Json data) {
    resultData = std::move(data);
    state = ItemState::success;
}

plat::Json KVAdvItem::errStackJson() const {
    plat::Json out = plat::Json::array();
    for (const KVError& e : errList)
        out.push_back({{"code", e.code}, {"errMsg", e.errMsg}, {"desc", e.desc}});
    return out;
}

} // namespace KVSDK
