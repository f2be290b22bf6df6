// The progression launch with the map and weapon-level managers on the root object, as the
// start-up plan adds them, and the toasts they show.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "app/StartupPlan.h"
#include "core/KVEventDispatcher.h"
#include "platform/scene/SceneObject.h"
#include "support/progression/ProgressionFixture.h"

namespace nwtest {

class MapsFixture : public ProgressionFixture {
  protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        addManagers();
    }
    void relaunchAll() {
        relaunch();
        addManagers();
    }
    // The start-up plan's own creators for the two managers, then one frame.
    void addManagers() {
        for (const StartupEntry& e : StartupPlan::managers())
            if (e.name == "mgrMap" || e.name == "mgrWeapon") {
                ASSERT_TRUE(e.built()) << e.name;
                e.create(*root);
            }
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [this](const std::any& d) {
            if (const auto* s = std::any_cast<std::string>(&d)) tips.push_back(*s);
        });
        step(1);
    }
    std::vector<std::string> tips;
};

} // namespace nwtest
