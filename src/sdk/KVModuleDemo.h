// A stand-in channel: declares every capability and answers the channel commands at once, mostly
// with success, above the manager's own listeners.
#pragma once

#include <functional>
#include <string>

#include "platform/data/Json.h"
#include "sdk/KVModuleBase.h"
#include "sdk/KVSDKEventDispatcher.h"

namespace KVSDK::Modules::KVModuleDemo {

// State and listeners live in the instance, so two instances would hold separate login flags.
class KVModuleDemo : public KVSdkModule {
  public:
    static constexpr const char* TAG = "KVModuleDemo";
    // Higher numbers go first on the event bus, so a listener added with 1000 runs before the
    // manager's, which use PRIORITY_ONE, and can stop the delivery before they see it.
    static constexpr int kPriority = 1000;
    using Answer = std::function<void(const plat::Json&)>;

    static void registerClass();

    bool userIsLogin = false;
    bool followOfficialAccountState = false;

    void openAdv(const plat::Json& data, const Answer& callback);
    void closeAdv(const plat::Json& data, const Answer& callback);
    void userLogin(bool force, const plat::Json& data, const Answer& callback);
    void openShare(const plat::Json& data, const Answer& callback);
    void openPay(const plat::Json& data, const Answer& callback);
    void followOfficialAccount(bool force, const plat::Json& data, const Answer& callback);
    void installShortcut(const plat::Json& data, const Answer& callback);
    void recorderGameVideo(const plat::Json& data, const Answer& callback);

  protected:
    void OnInitModule() override;

  private:
    void addListener();
    // The dispatcher compares wrappers by pointer, so taking a listener out needs the very wrapper
    // it was added with; the same callback wrapped anew would not match.
    std::vector<KVEventCallBack> listeners_;
};

} // namespace KVSDK::Modules::KVModuleDemo

namespace KVSDK {
using KVModuleDemo = Modules::KVModuleDemo::KVModuleDemo;
}
