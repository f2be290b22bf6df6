// One open request of the ad engine and its outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVError.h"

namespace KVSDK {

class KVAdvItem {
  public:
    enum class ItemState : int32_t { ongoing = 0, fail = 1, success = 2 };

    // advData is copied by writing it out and reading it back.
    KVAdvItem(std::string advId, const plat::Json& advData);

    std::string advId;
    // The request's "tag" when it is a text, otherwise advId.
    std::string tag;
    plat::Json advData;
    ItemState state = ItemState::ongoing;
    plat::Json resultData;
    std::vector<KVError> errList;

    void openFail(const std::optional<KVError>& err, const std::vector<KVError>* errs = nullptr);
    void openSuccess(plat::Json data);
    std::vector<KVError> errStack() const { return errList; }
    // The errors as JSON: [{"code":..,"errMsg":..,"desc":..}, ...].
    plat::Json errStackJson() const;
};

} // namespace KVSDK
