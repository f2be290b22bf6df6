// The managers and base modules start-up creates, in their order, each marked as built or not
// yet built. Start-up creates the built ones at their place and logs once for each one that is
// not built yet, so adding one later only means giving it its creator here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat {
class SceneObject;
}

struct StartupEntry {
    std::string name;
    // Adds the component to the root object; empty while the class does not exist yet.
    std::function<void(plat::SceneObject&)> create;
    bool built() const { return static_cast<bool>(create); }
};

struct StartupPlan {
    // initBaseModule: mSwitch, mItem, mAutoIncreaseItem, mGoal, mQuest, mgrAdv.
    static const std::vector<StartupEntry>& baseModules();
    // initManager: mgrSound ... mgrStore.
    static const std::vector<StartupEntry>& managers();
    // Calls into later parts of the game made by the start-up steps, by name.
    static const std::vector<StartupEntry>& calls();
    // Creates every built entry of the list on `root` and logs the others; returns the names created.
    static std::vector<std::string> run(const std::vector<StartupEntry>& list, plat::SceneObject& root);
    // Runs the named call when built, logs it otherwise; true when it ran.
    static bool call(const std::string& name, plat::SceneObject* root = nullptr);
};
