// A failure of the ad engine, gathered along the delegate chain.
#pragma once

#include <string>

namespace KVSDK {

struct KVError {
    int code = 0;
    std::string errMsg;
    std::string desc;

    KVError() = default;
    KVError(int code_, std::string errMsg_, std::string desc_)
        : code(code_), errMsg(std::move(errMsg_)), desc(std::move(desc_)) {}

    // "code:{code} errMsg:{errMsg}".
    std::string toString() const { return "code:" + std::to_string(code) + " errMsg:" + errMsg; }
};

} // namespace KVSDK
