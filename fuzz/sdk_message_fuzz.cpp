// libFuzzer target of the SDK message parser: any text handed to SdkBridge.recieveFromSdk must be
// logged and dropped or routed, never crash. Handlers of several record shapes are registered so
// that mapping, nested records, dynamic values and a throwing handler are all reached.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sys/Log.h"
#include "services/SdkBridge.h"
#include "services/SdkStruct.h"

using namespace SdkStruct;

namespace {

size_t sink = 0;

template <class T> void touch(const T& r) {
    // Write the record back: the writer must take whatever the reader made.
    sink += plat::toJsonText(r).size();
}

bool setUp() {
    plat::Log::setStderr(false);
    plat::Log::setLevel(plat::LogLevel::Off);
    SdkBridge::registerCmd<R_channelInfoResult>("/c/channelInfoResult", [](const R_channelInfoResult& r) { touch(r); });
    SdkBridge::registerCmd<R_getBaseChannelInfoResult>("/c/getBaseChannelInfoResult",
                                                        [](const R_getBaseChannelInfoResult& r) { touch(r); });
    SdkBridge::registerCmd<R_openAdvResult>("/c/openAdvResult", [](const R_openAdvResult& r) {
        touch(r);
        if (r.code == 13) throw std::runtime_error("unlucky");
    });
    SdkBridge::registerCmd<R_openNativeAdvResult>("/c/openNativeAdvResult", [](const R_openNativeAdvResult& r) { touch(r); });
    SdkBridge::registerCmd<R_clickNativeAdvResult>("/c/clickNativeAdvResult", [](const R_clickNativeAdvResult& r) { touch(r); });
    SdkBridge::registerCmd<R_openJumpGame>("/c/openJumpResult", [](const R_openJumpGame& r) { touch(r); });
    SdkBridge::registerCmd<R_jumpOtherGameReward>("/c/jumpOtherGameRewardResult",
                                                   [](const R_jumpOtherGameReward& r) { touch(r); });
    SdkBridge::registerCmd<R_recorderGameVideoResult>("/c/recorderGameVideoResult",
                                                       [](const R_recorderGameVideoResult& r) { touch(r); });
    SdkBridge::registerCmd<R_openPay>("/c/payResult", [](const R_openPay& r) { touch(r); });
    SdkBridge::registerCmd("/c/useCdkey", [](const plat::Json& j) {
        sink += plat::dumpJson(j).size();
        if (j.is_object() && j.contains("data") && j["data"].is_array())
            for (const auto& e : j["data"]) sink += e.is_object() && e.contains("count");
    });
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    SdkBridge::recieveFromSdk(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
