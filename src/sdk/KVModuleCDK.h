// Gift codes: answers "/c/useCdkey" by asking the gift-code service and sends its outcome back to
// the game under the same path.
#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "platform/data/Json.h"
#include "sdk/KVError.h"
#include "sdk/KVModuleBase.h"
#include "sdk/KVSDKEventDispatcher.h"

namespace KVSDK::Modules::KVModuleCDK {

class KVModuleCDK : public KVSdkModule {
  public:
    static constexpr const char* TAG = "KVModuleCDK";
    static constexpr const char* kConfigError = "配置错误，请检查配置";
    static constexpr const char* kNetworkError = "网络请求失败";
    // The service's data (success) or the failure.
    using Outcome = std::variant<KVError, plat::Json>;

    static void registerClass();

    void requestUseCdk(const plat::Json& request, std::function<void(const Outcome&)> action);
    // The service's answer text read as the game's outcome.
    static Outcome readAnswer(const std::string& body);

  protected:
    void OnInitModule() override;

  private:
    void AddListener();
    std::vector<KVEventCallBack> listeners_;
};

} // namespace KVSDK::Modules::KVModuleCDK

namespace KVSDK {
using KVModuleCDK = Modules::KVModuleCDK::KVModuleCDK;
}
