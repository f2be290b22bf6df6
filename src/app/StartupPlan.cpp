/*
 * Keeps start-up as three ordered lists of names and creators, and works through them by one loop
 * or by name. A creator receives the root object, so adding a component and opening the main menu
 * have the same shape. An entry with an empty creator keeps its place in the order but is logged
 * and passed over. run walks a whole list, while call picks a single entry out of calls().
 */
#include "app/StartupPlan.h"

#include "battle/GameManager.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "progression/mAutoIncreaseItem.h"
#include "progression/mGoal.h"
#include "progression/mItem.h"
#include "progression/mQuest.h"
#include "progression/mgrMap.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"
#include "progression/mgrWeapon.h"
#include "screens/Panel_gonggao.h"
#include "screens/Panel_zhuejiemian.h"
#include "services/mgrChannel.h"
#include "services/mgrVideoRecorder.h"
#include "ui/CustomDamageNum.h"
#include "ui/Director.h"
#include "ui/ViewTipItem.h"
#include "services/mgrAdv.h"

namespace {
// T is fixed here, so the returned function needs no state and fits the same signature for every
// component class.
template <class T> std::function<void(plat::SceneObject&)> add() {
    return [](plat::SceneObject& root) { root.addComponent<T>(); };
}
const std::function<void(plat::SceneObject&)> kNotBuilt;

// The main menu, and the notice over it when one is configured (it is written in Chinese only).
void openMainMenu(plat::SceneObject&) {
    Director::openPanel<Panel_zhuejiemian>();
    // Leaving before the language test keeps the warning below for a notice that exists but cannot
    // be shown.
    if (db::tessel_db::game_notice.empty()) return;
    if (mgrLanguage::language == Language::Chinese)
        Director::openPanel<Panel_gonggao>();
    else
        plat::Log::warn("多语言没有公告");
}
} // namespace

const std::vector<StartupEntry>& StartupPlan::baseModules() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<StartupEntry> list = {
        {"mSwitch", kNotBuilt},  {"mItem", add<mItem>()},   {"mAutoIncreaseItem", add<mAutoIncreaseItem>()},
        {"mGoal", add<mGoal>()}, {"mQuest", add<mQuest>()}, {"mgrAdv", add<mgrAdv>()},
    };
    return list;
}

const std::vector<StartupEntry>& StartupPlan::managers() {
    static const std::vector<StartupEntry> list = {
        {"mgrSound", add<mgrSound>()},
        {"mgrDebug", kNotBuilt},
        {"mgrVideoRecorder", add<mgrVideoRecorder>()},
        {"mgrGuide", kNotBuilt},
        {"mgrLanguage", add<mgrLanguage>()},
        {"mgrDailyQuest", kNotBuilt},
        {"mgrChannel", add<mgrChannel>()},
        {"mgrSkill", add<mgrSkill>()},
        {"mgrRole", add<mgrRole>()},
        {"mgrSignin", kNotBuilt},
        {"mgrOnlineRewards", kNotBuilt},
        {"mgrMap", add<mgrMap>()},
        {"mgrCinema", kNotBuilt},
        {"mgrWeapon", add<mgrWeapon>()},
        {"mgrStore", kNotBuilt},
    };
    return list;
}

const std::vector<StartupEntry>& StartupPlan::calls() {
    static const std::vector<StartupEntry> list = {
        {"GameManager.initSetting", [](plat::SceneObject&) { GameManager::initSetting(); }},
        {"ViewTipItem.init", [](plat::SceneObject&) { ViewTipItem::init(); }},
        {"CustomDamageNum.init", [](plat::SceneObject&) { CustomDamageNum::init(); }},
        {"Panel_zhuejiemian", openMainMenu},
    };
    return list;
}

std::vector<std::string> StartupPlan::run(const std::vector<StartupEntry>& list, plat::SceneObject& root) {
    std::vector<std::string> made;
    for (const StartupEntry& e : list) {
        if (!e.built()) {
            plat::Log::info("start-up: " + e.name + " is not built yet, skipped");
            // A skipped name stays out of the result: for baseModules, six entries give five
            // names, without mSwitch.
            continue;
        }
        e.create(root);
        made.push_back(e.name);
    }
    return made;
}

bool StartupPlan::call(const std::string& name, plat::SceneObject* root) {
    for (const StartupEntry& e : calls()) {
        if (e.name != name) continue;
        // create takes a reference, so a null root, which is also the default argument, ends here
        // with false even for an entry that ignores the root.
        if (!e.built() || !root) {
            plat::Log::info("start-up: " + name + " is not built yet, skipped");
            return false;
        }
        e.create(*root);
        return true;
    }
    // Reached when no entry has exactly this name, which is logged as a warning rather than as a
    // skipped step.
    plat::Log::warn("start-up: unknown call " + name);
    return false;
}
