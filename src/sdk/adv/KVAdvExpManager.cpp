#include "sdk/adv/KVAdvExpManager.h"

namespace KVSDK {

const std::map<std::string, KVAdvExpSymBolItem, std::less<>>& KVAdvExpManager::SYMBOL() {
    static const std::map<std::string, KVAdvExpSymBolItem, std::less<>> table;
    return table;
}

bool KVAdvExpManager::calcExp(const std::string& exp) { return Instance().calcExpResults(exp); }
void KVAdvExpManager::updateExpValue(const std::string& expKey) { Instance().setStoreValue(expKey); }
void KVAdvExpManager::updateExpKeys(const std::vector<std::string>& expKeyArray) {
    KVAdvExpManager& m = Instance();
    m.availableExpKeyArray_ = expKeyArray;
    m.availableKeys_ = {expKeyArray.begin(), expKeyArray.end()};
}

void KVAdvExpManager::Init() {}
void KVAdvExpManager::getExpValueCache() {}
void KVAdvExpManager::saveExpValueCache() {}
std::string KVAdvExpManager::getKeyTimeString(const std::string&) const { return {}; }
double KVAdvExpManager::getStoreValue(const std::string&) { return 0.0; }
void KVAdvExpManager::setStoreValue(const std::string&) {}
std::vector<std::string> KVAdvExpManager::trimCalcExp(const std::string&) const { return {}; }
bool KVAdvExpManager::calcExpResults(const std::string& exp) { return exp.empty(); }
std::string KVAdvExpManager::periodStamp(char, int64_t) { return {}; }
plat::Json KVAdvExpManager::toJson(const KVAdvExpCacheItem&) { return plat::Json::object(); }
plat::Json KVAdvExpManager::recordJson() const { return plat::Json::object(); }

} // namespace KVSDK
