// A scripted ad network for tests: the module "KVModuleFakeAds" names the ad base `FakeAdvBase`,
// whose classes `FakeVideoObject` (video, both load types) and `FakeInterObject` (interstitial,
// preload only) follow a per-placement script: configured or not, ready or not, a load that
// succeeds, fails or stays silent, and the network events after a play (shown, show failure,
// skip, click, close), each at a chosen frame (0: at once, inside the call). The scripts and the
// counts clear with the runtime.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/KVModuleBase.h"
#include "sdk/adv/KVAdvBase.h"
#include "sdk/adv/KVAdvObjectBase.h"

namespace nwtest {

struct FakeAdScript {
    enum class Load { success, failure, silence };
    // unload: the shown ad is used up (the network sets the placement not loaded).
    enum class Event { show, showFail, skip, click, close, unload };
    struct Step {
        Event event;
        int frame = 0;
    };

    // initAdv sets the placement ready.
    bool configured = true;
    // isReady before any load (ordinary objects).
    bool ready = true;
    Load load = Load::success;
    int loadFrame = 0;
    // What follows each play; the default shows at once and waits for a close.
    std::vector<Step> play{{Event::show, 0}};
};

// What the network was asked, per placement.
struct FakeAdCounts {
    int inits = 0, loads = 0, plays = 0, closes = 0, clicks = 0;
};

class FakeAds {
  public:
    static constexpr const char* kModule = "KVModuleFakeAds";

    // Registers the module class (once per process).
    static void registerModule();
    // The script of a placement of a class ("FakeVideoObject", "v1"); the default until set.
    static void script(const std::string& shortName, const std::string& arg, FakeAdScript s);
    static FakeAdScript scriptOf(const std::string& shortName, const std::string& arg);
    static FakeAdCounts& counts(const std::string& shortName, const std::string& arg);
    // The live object of a placement, or null.
    static std::shared_ptr<KVSDK::KVAdvObjectBase> object(const std::string& shortName, const std::string& arg);
    // Whether the ad base reports ready when it starts (true by default).
    static inline bool baseReady = true;

    static void remember(const std::string& shortName, const std::shared_ptr<KVSDK::KVAdvObjectBase>& obj);
    static void clear();
};

class FakeAdvBase : public KVSDK::KVAdvBase {
  public:
    static constexpr const char* kFullName = "KVSDK.Modules.KVModuleFakeAds.FakeAdvBase";
    static constexpr const char* kShortName = "FakeAdvBase";
    std::vector<KVSDK::KVAdvObjectType> getTypesFromAdvObject() override;

  protected:
    void InitModule() override;
};

// The shared behaviour of both fake classes.
class FakeAdObject : public KVSDK::KVAdvObjectBase {
  public:
    FakeAdObject(std::string shortName, std::string arg, int32_t loadType);
    std::string advertiser() const override { return "fakeads"; }
    void initAdv() override;
    void playAdv(const plat::Json& data) override;
    void loadAdv() override;
    void closeAdv() override;
    bool isReady() override { return ready_; }
    void clickAdv() override;

    plat::Json lastPlayData;

  private:
    void at(int frame, std::function<void(FakeAdObject&)> action);
    void run(FakeAdScript::Event e);
    std::string shortName_;
    bool ready_ = false;
};

class FakeVideoObject : public FakeAdObject {
  public:
    static constexpr const char* kShortName = "FakeVideoObject";
    static constexpr const char* kFullName = "KVSDK.Modules.KVModuleFakeAds.FakeVideoObject";
    FakeVideoObject(std::string arg, int32_t loadType) : FakeAdObject(kShortName, std::move(arg), loadType) {}
    KVSDK::KVAdvEnum::AdvType advType() const override { return KVSDK::KVAdvEnum::AdvType::video; }
    int32_t support_loadType() const override { return 3; }
};

class FakeInterObject : public FakeAdObject {
  public:
    static constexpr const char* kShortName = "FakeInterObject";
    static constexpr const char* kFullName = "KVSDK.Modules.KVModuleFakeAds.FakeInterObject";
    FakeInterObject(std::string arg, int32_t loadType) : FakeAdObject(kShortName, std::move(arg), loadType) {}
    KVSDK::KVAdvEnum::AdvType advType() const override { return KVSDK::KVAdvEnum::AdvType::inter; }
    int32_t support_loadType() const override { return 2; }
};

class KVModuleFakeAds : public KVSDK::KVSdkModule {
  public:
    std::optional<KVSDK::KVAdvBaseType> getAdvMainType() override;

  protected:
    void OnInitModule() override {}
};

} // namespace nwtest
