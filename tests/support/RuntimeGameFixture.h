// The real game booted in-process on the in-engine SDK runtime: the real tables, the save record in
// the fixture's temporary data folder, the runtime bound through NativeBridge before the boot and a
// configuration "cConfig" chosen by the test (the demo configuration by default), optionally
// pointed at the loopback SDK services. rebootGame() starts a new engine over the same folder.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Json.h"
#include "platform/net/CurlTransport.h"
#include "sdk/SdkFixture.h"
#include "support/sdk/SdkTestService.h"

namespace nwtest {

class RuntimeGameFixture : public SdkFixture {
  protected:
    RuntimeGameFixture();
    void TearDown() override;

    // The demo configuration with `over` laid over it, key by key (null removes a key).
    static plat::Json demoConfig(const plat::Json& over = plat::Json::object());
    // Same, with the remote configuration, statistics and gift codes at the loopback service.
    plat::Json serviceConfig(const plat::Json& over = plat::Json::object()) const;

    // Boots the game with this configuration; true once the main scene is entered.
    bool bootGame(const plat::Json& cConfig);
    // The record flushed and the game quit, a new engine over the same data folder, booted again.
    bool rebootGame(const plat::Json& cConfig);
    bool mainSceneEntered() const;
    // Runs frames with wall time for the loopback service until pred holds (at most `seconds`).
    template <class P> bool waitFor(P pred, double seconds = 10.0);

    // The game events of these ids from now on, as "ID" or "ID payload" texts in `seen`.
    void watch(const std::vector<std::string>& ids);
    static std::string describe(const std::any& payload);
    std::vector<std::string> seen;

    SdkTestService service;
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();

  private:
    void prepareEngine();
};

template <class P> bool RuntimeGameFixture::waitFor(P pred, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred() && std::chrono::steady_clock::now() < end) {
        curl->wait(2);
        step();
    }
    return pred();
}

} // namespace nwtest
