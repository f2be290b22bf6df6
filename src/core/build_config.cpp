/*
 * Supplies the resource address and the SDK settings, the latter from macros the build may define,
 * with defaults used otherwise.
 */
#include "core/build_config.h"

#include "core/AssetBundleManager.h"

std::string build_config::url_path() {
    // The parts are joined as they are; no slash is inserted between them.
    return AssetBundleManager::resServer() + AppConst::ResServerPath;
}

#ifndef NW_SDK_TESSEL_URL
#define NW_SDK_TESSEL_URL ""
#endif
#ifndef NW_SDK_QUORVANE_URL
#define NW_SDK_QUORVANE_URL ""
#endif
#ifndef NW_SDK_CDK_URL
#define NW_SDK_CDK_URL ""
#endif
#ifndef NW_SDK_HTTP_TIMEOUT
#define NW_SDK_HTTP_TIMEOUT 30
#endif

std::string build_config::sdkTesselUrl() {
    return NW_SDK_TESSEL_URL;
}
std::string build_config::sdkQuorvaneUrl() {
    return NW_SDK_QUORVANE_URL;
}
std::string build_config::sdkCdkUrl() {
    return NW_SDK_CDK_URL;
}
int build_config::sdkHttpTimeout() {
    return NW_SDK_HTTP_TIMEOUT;
}
