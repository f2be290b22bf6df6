#include "core/build_config.h"

#include "core/AssetBundleManager.h"

std::string build_config::url_path() {
    return AssetBundleManager::resServer() + AppConst::ResServerPath;
}
