// Shipped view templates loaded through the real loader on the battle world: an entity that shows
// one template, and the template complaints the loader logged.
#pragma once

#include <string>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"

namespace nwtest {

// An entity whose view is the template `key`.
class TemplateView : public EntityBase {
  public:
    std::string key;
    void init() override {
        EntityBase::init();
        LoadView(key);
    }
};

class TemplateViewTest : public BattleWorldTest {
  protected:
    // Template warnings and errors: unknown properties, bad values, missing frames.
    std::string complaints() {
        std::string all;
        for (plat::LogLevel level : {plat::LogLevel::Warn, plat::LogLevel::Error})
            for (const std::string& t : log.texts(level))
                if (t.find("allCfgDb.json") == std::string::npos) all += t + "\n";
        return all;
    }
};

} // namespace nwtest
