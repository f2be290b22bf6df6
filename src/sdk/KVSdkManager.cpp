/*
 * Connects the game and the SDK modules through JSON text messages. Init loads the configured
 * modules one after another, then registers the manager's own listeners and starts the flush
 * timer. JsonAPI turns a request into an event on the dispatcher, and listeners answer through
 * SendMsgToGame. Most replies wait in a queue that is emptied only after the game has sent
 * CMD_SERVERSION, and the advert commands get their listeners only after that step too. Work that
 * finishes later looks the manager up again, since it may be gone by then.
 */
#include "sdk/KVSdkManager.h"

#include <exception>
#include <map>

#include "core/Seams.h"
#include "platform/sys/Log.h"
#include "sdk/KVChannelInfo.h"
#include "sdk/KVConfig.h"
#include "sdk/KVConstant.h"
#include "sdk/KVHttp.h"
#include "sdk/KVJSBridge.h"
#include "sdk/KVLog.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"
#include "sdk/KVUserDevice.h"
#include "sdk/adv/KVAdvManager.h"

namespace KVSDK {

namespace {

using Cmd = KVConstant::KVCmd;
using plat::Json;

std::string text(const Json& data, const char* key, const std::string& def = "") {
    return KVTools::getStringValue(data, key, def);
}

// A payload that is not an object gives nullopt, which the advert calls then receive as no id at
// all.
std::optional<std::string> optText(const Json& data, const char* key) {
    if (!data.is_object()) return std::nullopt;
    return KVTools::getStringValue(data, key);
}

std::string configText(const char* key) {
    return KVConfig::getStringValue(key).value_or("");
}

bool configTextSet(const char* key) {
    auto v = KVConfig::getStringValue(key);
    return v && !v->empty();
}

// Runs f, logging anything it throws under `what`.
template <class F> void guarded(const std::string& what, F&& f) {
    try {
        f();
    } catch (...) {
        plat::logException(std::string("KVSdkManager ") + what, std::current_exception());
    }
}

// The request text with a gift code masked, for the logs.
std::string maskedRequest(const std::string& cmd, const Json& root, const std::string& raw) {
    if (cmd != Cmd::CMD_USE_CDKEY) return raw;
    // Masks a copy, because JsonAPI still has to dispatch the original with the full code.
    Json copy = root;
    auto it = copy.find("data");
    if (it != copy.end() && it->is_object()) {
        auto c = it->find("cdkStr");
        if (c != it->end() && c->is_string()) *c = KVSdkManager::maskCode(c->get<std::string>());
    }
    return plat::dumpJson(copy);
}

} // namespace

// Keeps the first two characters and hides how long the rest was: both "ab12" and "ab123456"
// become "ab***".
std::string KVSdkManager::maskCode(const std::string& code) {
    // Two UTF-8 characters.
    std::size_t i = 0;
    for (int n = 0; n < 2 && i < code.size(); ++n) {
        ++i;
        // UTF-8 continuation bytes have the top bits 10, so this skips to the next lead byte. A
        // three-byte character moves i by 3, and the cut never falls inside a character.
        while (i < code.size() && (static_cast<unsigned char>(code[i]) & 0xC0) == 0x80)
            ++i;
    }
    return code.substr(0, i) + "***";
}

// The callback is only ever given true, once the last module has reported back. Without an
// instance, or with an empty module list, it is not called and only the log tells why.
void KVSdkManager::Init(BoolCallback callback, TextCallback resCallback) {
    KVLog::setDebug(true);
    KVLog::logInfo(TAG, "init");
    KVAdvManager::fillSeams();
    KVSdkManager* m = Instance();
    if (!m) {
        KVLog::logError(TAG, "init without a running engine");
        return;
    }
    m->responeCallback = std::move(resCallback);
    guarded("start", [] {
        KVJSBridge::startWork();
        KVHttp::Init();
    });
    // Registered before the modules load, so the game can ask for the basic channel data while
    // loading is still going on.
    m->addListener(Cmd::CMD_GETBASECHANNELINFO, [](KVEvent& e) {
        e.stopDispatch();
        // Sent outside the queue, since queued replies are held until CMD_SERVERSION and this one
        // may be asked for earlier.
        SendMsgToGame(Cmd::RECMD_GETBASECHANNELINFO_RESULT, baseChannelRecord(), false);
    });
    auto done = std::make_shared<BoolCallback>(std::move(callback));
    InitModuleClass([done] {
        // The listeners go in before the game's callback runs, so a CMD_SERVERSION sent from
        // inside that callback is heard.
        if (KVSdkManager* mm = Instance()) mm->onAllModules();
        KVLog::logInfo(TAG, "KVSDK 初始化成功");
        if (*done) guarded("init callback", [&] { (*done)(true); });
    });
}

void KVSdkManager::addListener(const std::string& name, KVEvent::CallBack cb) {
    auto wrapper = makeEventCallBack(std::move(cb));
    listeners_.push_back(wrapper);
    // PRIORITY_ONE is the lowest priority the dispatcher accepts, so a module that registers
    // higher comes first and can answer a command in the manager's place by stopping the event.
    KVSDKEventDispatcher::getInstance().addEventListener(name, KVEvent::PRIORITY_ONE, wrapper);
}

// Turns the comma-separated module list of the configuration into a load order. Unknown or
// unusable names are logged and skipped; if none is left, the empty order still leads to success.
// An empty list setting instead returns early without calling success.
void KVSdkManager::InitModuleClass(std::function<void()> success) {
    KVSdkManager* m = Instance();
    if (!m) return;
    m->moduleObjectCache.clear();
    std::string list = configText("s_sdk_module_list");
    if (list.empty()) {
        KVLog::logWarning(TAG, kNoModuleList);
        return;
    }
    std::vector<std::string> order;
    std::map<std::string, const KVModuleRegistry::Entry*> found;
    std::size_t from = 0;
    while (true) {
        std::size_t comma = list.find(',', from);
        std::string n = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const KVModuleRegistry::Entry* e = KVModuleRegistry::find(KVModuleRegistry::fullName(n));
        if (!e) {
            KVLog::logWarning(TAG, "Module " + n + " does not exist in config, please check out the package configuration");
        } else if (!e->isSdkModule || !e->create) {
            KVLog::logError(TAG, "Module " + n + " is illegal");
        } else if (!found.count(n)) {
            // Only the first mention of a name counts, so "A,B,A" loads A once, in first place.
            found[n] = e;
            order.push_back(n);
        }
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    std::vector<std::pair<std::string, const KVModuleRegistry::Entry*>> load;
    // These five go first, in this order and not that of the configuration. "A,KVModuleDemo,B"
    // therefore loads as KVModuleDemo, A, B.
    for (const char* first : {"KVModuleWeixin", "KVModuleVivo", "KVModuleHeadLine", "KVModuleOppoQg", "KVModuleDemo"}) {
        auto it = found.find(first);
        if (it == found.end()) continue;
        load.emplace_back(it->first, it->second);
        // Erasing the name here keeps the loop below from loading the module a second time.
        found.erase(it);
    }
    for (const std::string& n : order)
        if (found.count(n)) load.emplace_back(n, found[n]);
    m->InitModuleInstance(std::move(load), std::move(success));
}

// Loads one module at a time: the action passed to a module's set-up calls this method again with
// the remaining entries. A module that cannot be created is skipped. One whose set-up does not
// call its action holds the chain there, so later modules stay unloaded and success does not run.
// Each module must call the action just once, as the first call moves the remaining list and
// success out.
void KVSdkManager::InitModuleInstance(std::vector<std::pair<std::string, const KVModuleRegistry::Entry*>> rest,
                                      std::function<void()> success) {
    while (!rest.empty()) {
        auto [name, entry] = rest.front();
        rest.erase(rest.begin());
        KVLog::logInfo(TAG, "开始加载 module：" + name);
        std::shared_ptr<KVModuleBase> module;
        try {
            module = entry->create();
        } catch (const std::exception& ex) {
            KVLog::logError(TAG, "Module " + name + " failed to start: " + ex.what());
        } catch (...) {
            KVLog::logError(TAG, "Module " + name + " failed to start");
        }
        if (!module) continue;
        // Stored before the set-up starts, so the module stays alive while an action is still
        // pending. It also means that modules() includes one whose set-up has failed.
        moduleObjectCache.push_back(module);
        // Held through shared pointers so that the lambda, whose captures are const, can still
        // move the contents out.
        auto restP = std::make_shared<decltype(rest)>(std::move(rest));
        auto successP = std::make_shared<std::function<void()>>(std::move(success));
        plat::CompRef<KVSdkManager> self(ref().key());
        try {
            module->OnInitWithAction([self, name, restP, successP] {
                KVLog::logInfo(TAG, "加载成功 module：" + name);
                if (KVSdkManager* mm = self.get()) mm->InitModuleInstance(std::move(*restP), std::move(*successP));
            });
        } catch (const std::exception& ex) {
            KVLog::logError(TAG, "Module " + name + " failed in its set-up: " + ex.what());
        } catch (...) {
            KVLog::logError(TAG, "Module " + name + " failed in its set-up");
        }
        // Leaves the loop after one started set-up; the rest belongs to the action, and carrying
        // on here would work on a list already moved from.
        return;
    }
    KVLog::logInfo(TAG, "全部 module 加载成功");
    if (success) success();
}

// Second half of the start, run once the module chain has ended. The game-start event comes last,
// so its listeners find the flush timer and the services already started.
void KVSdkManager::onAllModules() {
    addListener(Cmd::CMD_SERVERSION, [](KVEvent& e) {
        e.stopDispatch();
        KVSdkManager* m = Instance();
        if (!m) return;
        // Opens the queue: from the next timer tick flush delivers what has gathered, in the order
        // it was queued, with the channel record behind any earlier replies.
        m->isSetVersion_ = true;
        plat::CompRef<KVSdkManager> self(m->ref().key());
        KVTessel::getTrimTesselString([self](const std::string& tesselText) {
            // The text may arrive through the callback after the manager has gone, so the manager
            // is looked up again before use.
            KVSdkManager* mm = self.get();
            if (!mm) return;
            // Queued before the advert listeners are added, so the channel record stands ahead of
            // any reply they make.
            SendMsgToGame(Cmd::RECMD_CHANNELINFO_RESULT, channelRecord(tesselText), true);
            mm->registerAfterSetVersion();
        });
    });
    addListener(Cmd::CMD_POST_SORN_DATA, [](KVEvent& e) {
        e.stopDispatch();
        std::vector<std::string> items;
        // All or nothing: ["a", 1] is refused as a whole and posts nothing, while an empty array
        // passes and posts an empty list.
        bool ok = e.param.is_array();
        if (ok)
            for (const Json& v : e.param) {
                if (!v.is_string()) {
                    ok = false;
                    break;
                }
                items.push_back(v.get<std::string>());
            }
        if (!ok) {
            KVLog::logError(TAG, "postQuorvane needs an array of texts: " + plat::dumpJson(e.param));
            return;
        }
        KVStatisManager::postStatisTypeNameData(items);
    });
    plat::CompRef<KVSdkManager> self(ref().key());
    flushTimer_ = KVTimer::callLoop(FLUSH_INTERVAL, [self] {
        if (KVSdkManager* m = self.get()) m->flush();
    }, this);
    // One guard covers all three starts, so an exception in one skips those after it, yet the
    // game-start event below is still sent.
    guarded("start work", [] {
        KVTessel::startWork();
        KVStatisManager::startWork();
        if (Seams::KVAdvManager.startWork) Seams::KVAdvManager.startWork();
    });
    KVSDKEventDispatcher::getInstance().dispatchEvent(Cmd::CMD_SDK_ON_GAME_START);
}

// Adds the listeners that make sense only after the game has its channel record. Until then the
// manager does not answer these commands, though a module's own listener may.
void KVSdkManager::registerAfterSetVersion() {
    auto reg = [this](const char* name, bool stops, KVEvent::CallBack cb) {
        auto wrapper = makeEventCallBack([stops, cb = std::move(cb)](KVEvent& e) {
            // Commands stop here because the manager's reply is the final one. The tessel change
            // passes false, as it is a notice that further listeners may want too.
            if (stops) e.stopDispatch();
            cb(e);
        });
        listeners_.push_back(wrapper);
        KVSDKEventDispatcher::getInstance().addEventListener(name, KVEvent::PRIORITY_ONE, wrapper);
    };
    reg(Cmd::CMD_SDK_TESSEL_DID_CHANGE, false, [](KVEvent&) {
        SendMsgToGame(Cmd::RECMD_TESSELINFO_RESULT, tesselRecord(KVTessel::mergeJsonString()), true);
    });
    reg(Cmd::CMD_OPEN_ADV, true, [](KVEvent& e) {
        Json data = e.param;
        std::optional<std::string> advId = optText(data, "advId");
        // Holds its own copy of the request, because the advert may end long after the event is
        // gone and the reply repeats fields from it.
        auto onEnd = [data](int32_t state, std::string id, std::string tag) {
            SendMsgToGame(Cmd::RECMD_OPENADV_RESULT, openResultRecord(state, id, tag, data), true);
        };
        // The result tells who answers: true means that openAdv will call onEnd itself, false that
        // it will not. An unset openAdv counts as false.
        bool willEnd = Seams::KVAdvManager.openAdv &&
                       Seams::KVAdvManager.openAdv(advId, plat::dumpJson(data), onEnd);
        if (!willEnd) {
            std::string id = advId.value_or("");
            // State 0 makes the reply a failure, so the game is not left waiting when no advert
            // opens.
            onEnd(0, id, optText(data, "tag").value_or(id));
        }
    });
    reg(Cmd::CMD_CLOSE_ADV, true, [](KVEvent& e) {
        // Only closeType 1 counts as closed by the user; a missing value reads as 0 and so does
        // not.
        bool byUser = KVTools::getIntValue(e.param, "closeType", 0) == 1;
        if (Seams::KVAdvManager.closeAdv) Seams::KVAdvManager.closeAdv(optText(e.param, "advId"), byUser);
        // The reply is a success record whatever closeAdv did, and it is sent even when closeAdv
        // is not set.
        SendMsgToGame(Cmd::RECMD_CLOSEADV_RESULT, closeRecord(e.param), true);
    });
    reg(Cmd::CMD_CLOSE_NATIVE_ADV, true, [](KVEvent& e) {
        if (Seams::KVAdvManager.closeAdv) Seams::KVAdvManager.closeAdv(optText(e.param, "advId"), false);
        SendMsgToGame(Cmd::RECMD_CLOSENATIVEADV_RESULT, closeRecord(e.param), true);
    });
    reg(Cmd::CMD_CLICK_NATIVE_ADV, true, [](KVEvent& e) {
        if (Seams::KVAdvManager.clickAdv) Seams::KVAdvManager.clickAdv(optText(e.param, "advId"));
        SendMsgToGame(Cmd::RECMD_CLICKNATIVEADV_RESULT, closeRecord(e.param), true);
    });
}

// Entry point for requests from the game: checks the shape, logs a masked form and dispatches the
// data under the command's name. A request is an object with a text "cmd" and a "data" key, which
// may hold null, as in {"cmd":"x","data":null}. Nothing is returned; answers come later through
// the reply callback, and a command without listeners gets none from here.
void KVSdkManager::JsonAPI(const std::string& requestS) {
    guarded("JsonAPI", [&] {
        std::string why;
        std::optional<Json> root = plat::readOutsideJson(requestS, why);
        std::string cmd;
        if (root && root->is_object()) {
            auto c = root->find("cmd");
            if (c == root->end() || !c->is_string())
                why = "cmd is missing or not a text";
            else if (!root->contains("data"))
                why = "data is missing";
            else
                cmd = c->get<std::string>();
        } else if (root) {
            why = "not an object";
        }
        // The code below dereferences root, so this relies on readOutsideJson filling in why
        // whenever it returns nothing.
        if (cmd.empty() && !why.empty()) {
            KVLog::logInfo(TAG, "requestS = " + requestS.substr(0, 200));
            KVLog::logError(TAG, "请求数据不合法: " + why);
            return;
        }
        std::string shown = maskedRequest(cmd, *root, requestS);
        KVLog::logInfo(TAG, "requestS = " + shown);
        Json data = (*root)["data"];
        // For a gift code the masked text is parsed again to get data fit for the log; listeners
        // still receive the unmasked data.
        Json shownData = cmd == Cmd::CMD_USE_CDKEY ? (*plat::readOutsideJson(shown, why))["data"] : data;
        KVLog::logInfo(TAG, "cmd = " + cmd + "; data = " + (data.is_null() ? std::string("null") : plat::dumpJson(shownData)));
        CacheCommunicationLog(shown);
        try {
            KVSDKEventDispatcher::getInstance().dispatchEvent(cmd, data);
        } catch (const std::exception& ex) {
            KVLog::logError(TAG, "request " + cmd + " failed: " + ex.what());
        } catch (...) {
            KVLog::logError(TAG, "request " + cmd + " failed");
        }
    });
}

// Builds the reply text and sends it by one of two ways. With lineUp it joins the queue, which
// keeps the order and waits for CMD_SERVERSION; without it, a timer of its own delivers it
// whatever the queue's state.
void KVSdkManager::SendMsgToGame(const std::string& cmd, const std::optional<Json>& data, bool lineUp) {
    KVSdkManager* m = Instance();
    if (!m) return;
    Json msg = Json::object();
    msg["cmd"] = cmd;
    // The game can count on an object here: missing or null data goes out as
    // {"cmd":"x","data":{}}.
    msg["data"] = data && !data->is_null() ? *data : Json::object();
    std::string textS = plat::dumpJson(msg);
    CacheCommunicationLog(textS);
    if (lineUp) {
        m->responseCacheList.push_back(std::move(textS));
        return;
    }
    plat::CompRef<KVSdkManager> self(m->ref().key());
    // Goes through the timer rather than calling deliver directly, so that the reply does not
    // arrive inside the game's own JsonAPI call.
    KVTimer::callLater(FLUSH_INTERVAL, [self, textS] {
        if (KVSdkManager* mm = self.get()) mm->deliver(textS);
    }, m);
}

void KVSdkManager::deliver(const std::string& textS) {
    if (!responeCallback) return;
    // Exceptions from the game's callback end here, so one failing reply does not keep flush from
    // sending the next.
    try {
        responeCallback(textS);
    } catch (const std::exception& ex) {
        KVLog::logError(TAG, "reply failed: " + textS.substr(0, 120) + ": " + ex.what());
    } catch (...) {
        KVLog::logError(TAG, "reply failed: " + textS.substr(0, 120));
    }
}

void KVSdkManager::flush() {
    if (!isSetVersion_) return;
    while (!responseCacheList.empty()) {
        // Taken off the queue before delivery, because the callback may send a new request whose
        // reply is appended meanwhile. The loop runs until the queue is empty, so such a reply
        // still goes out in this pass.
        std::string textS = std::move(responseCacheList.front());
        responseCacheList.pop_front();
        KVLog::logInfo(TAG, "responseS:" + textS);
        deliver(textS);
    }
}

// Keeps requests and replies in one time-stamped list, in the order they passed through.
void KVSdkManager::CacheCommunicationLog(const std::string& requestS) {
    KVSdkManager* m = Instance();
    if (!m) return;
    Json entry = Json::object();
    entry["time"] = KVTools::GetTime("yyyy-MM-dd HH:mm:ss");
    entry["log"] = requestS;
    m->communicationLogList.push_back(std::move(entry));
    // The oldest entries go first, so the list holds at most the latest kCommunicationLogCap
    // messages.
    while (m->communicationLogList.size() > kCommunicationLogCap)
        m->communicationLogList.pop_front();
}

// Asks the loaded modules, in load order, for their advert type. Modules that are not a
// KVSdkModule, give no type or give one without a create function are left out.
std::vector<KVAdvBaseType> KVSdkManager::getAllAdvBaseTypes() {
    std::vector<KVAdvBaseType> out;
    KVSdkManager* m = Instance();
    if (!m) return out;
    for (const auto& module : m->moduleObjectCache)
        if (auto* sdk = dynamic_cast<KVSdkModule*>(module.get()))
            if (auto t = sdk->getAdvMainType(); t && t->create) out.push_back(*t);
    return out;
}

bool KVSdkManager::isSetVersion() {
    KVSdkManager* m = Instance();
    return m && m->isSetVersion_;
}

std::vector<Json> KVSdkManager::communicationLog() {
    KVSdkManager* m = Instance();
    if (!m) return {};
    // Copied out, so later messages do not change what the caller holds.
    return {m->communicationLogList.begin(), m->communicationLogList.end()};
}

std::vector<std::shared_ptr<KVModuleBase>> KVSdkManager::modules() {
    KVSdkManager* m = Instance();
    return m ? m->moduleObjectCache : std::vector<std::shared_ptr<KVModuleBase>>{};
}

void KVSdkManager::onCreated() {
    KVLog::logInfo(TAG, "KVSdkManager created");
}

void KVSdkManager::onAppFocus(bool focused) {
    KVLog::logInfo(TAG, focused ? "进入前台" : "进入后台");
    // Delivery is synchronous, so the listeners have run by the time this method returns.
    KVSDKEventDispatcher::getInstance().dispatchEvent(focused ? Cmd::CMD_SDK_ON_GAME_RESUME
                                                              : Cmd::CMD_SDK_ON_GAME_PAUSE);
}

Json KVSdkManager::baseChannelRecord() {
    // The merged channel data is preferred; without it the plain channel record stands in.
    KVChannelInfo merged = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::merge).value_or(KVChannelInfo::channelInfo());
    Json r = Json::object();
    r["appName"] = merged.appName;
    r["gameName"] = KVUserDevice::gameName();
    r["gameLanguage"] = KVUserDevice::gameLanguage();
    r["channelName"] = merged.channelName;
    // Shown only when the mode is exactly 1; a missing setting reads as 0 and hides it.
    r["isShowLicenceInfo"] = KVConfig::getIntValue("i_sdk_licence_info_mode", 0) == 1;
    r["licenceInfo"] = configText("s_sdk_licence_info");
    r["isShowAgeLevelInfo"] = KVConfig::getIntValue("i_sdk_age_level_info_mode", 0) == 1;
    r["ageLevelInfo"] = configText("s_sdk_age_level_info");
    return r;
}

// The full channel description sent in answer to CMD_SERVERSION. The fields down to gameLanguage
// come from the channel, configuration, device and tessel data; those after it are fixed values,
// so that the game finds each key present.
Json KVSdkManager::channelRecord(const std::string& tesselText) {
    KVChannelInfo merged = KVChannelInfo::getTypeInfo(KVChannelInfo::Type::merge).value_or(KVChannelInfo::channelInfo());
    Json r = Json::object();
    r["appName"] = merged.appName;
    r["cardType"] = merged.cardType;
    r["isPayEnabled"] = merged.isPayEnabled;
    auto pay = KVConfig::GetJsonData("o_sdk_pay_info");
    // A missing or non-object setting becomes an empty object, so payInfo has the same JSON type
    // in each reply.
    r["payInfo"] = pay && pay->is_object() ? *pay : Json::object();
    r["isShareEnabled"] = merged.isShareEnabled;
    r["isSupportRecordShare"] = merged.isSupportRecordShare;
    r["isSupportInstallShortcut"] = merged.isSupportInstallShortcut;
    r["isSupportFollowOfficialAccount"] = merged.isSupportFollowOfficialAccount;
    r["isSupportFavoriteGuide"] = merged.isSupportFavoriteGuide;
    r["kvsdkVersion"] = configText("s_sdk_version");
    r["packageVersion"] = configText("s_sdk_app_version_name");
    r["tesselChannelId"] = KVTessel::tesselChannelId();
    r["tesselInfo"] = tesselText;
    r["uuid"] = KVUserDevice::uuid();
    r["gameLanguage"] = KVUserDevice::gameLanguage();
    // isKVMoreGame starts as false here, like isShowUrlAdIcon and isSupportJumpList below; the
    // values that follow the configuration reach the game with tesselRecord.
    for (const char* k : {"isThirdExit", "isAbout", "isMoreGame", "isKVMoreGame"})
        r[k] = false;
    r["sdcardPath"] = "";
    r["isShowUrlAdIcon"] = false;
    r["cdkChannelId"] = "";
    for (const char* k : {"isJumpLeisureEnabled", "isUseSdkRank", "isSupportClipboardData", "isSupportFindMinigames"})
        r[k] = false;
    r["findMinigamesImageUrl"] = "";
    r["isSupportRecommendationBtn"] = false;
    r["is4399Watermark"] = false;
    r["referenceBannerHeight"] = 0;
    r["channelUserId"] = "";
    r["isNewUser"] = false;
    r["loginDays"] = 0;
    for (const char* k : {"isSupportChannelMoreGameBox", "isSupportChannelBlockAd", "isSupportJumpList",
                          "isSupportSubscribe", "isSupportGridAd", "isSupportVideoRank"})
        r[k] = false;
    r["customerServiceInfo"] = Json::array();
    r["isSupportContentSecurityCheck"] = false;
    r["appIdOrPkgName"] = "";
    r["isSupportVibrate"] = false;
    r["isSupportOpenUrl"] = false;
    return r;
}

// Sent on each tessel change. The three flags say only whether the matching setting holds a
// non-empty text, not what the text is.
Json KVSdkManager::tesselRecord(const std::string& tesselText) {
    Json r = Json::object();
    r["isShowUrlAdIcon"] = configTextSet("s_sdk_adv_h5_url");
    r["isKVMoreGame"] = configTextSet("s_sdk_kv_more_game_url");
    r["isSupportJumpList"] = configTextSet("s_sdk_inner_promotion_data");
    r["tesselInfo"] = tesselText;
    return r;
}

Json KVSdkManager::openResultRecord(int32_t state, const std::string& advId, const std::string& tag,
                                    const Json& requestData) {
    // State 2 is the only success. It gives code 1 with type and rewardType, while 0, 1 or 3 gives
    // code 0 without those two keys.
    bool ok = state == 2;
    Json r = Json::object();
    r["code"] = ok ? 1 : 0;
    r["msg"] = ok ? "成功" : "失败";
    r["advId"] = advId;
    r["tag"] = tag;
    r["userData"] = text(requestData, "userData");
    if (ok) {
        r["type"] = text(requestData, "type");
        r["rewardType"] = text(requestData, "rewardType");
    }
    return r;
}

Json KVSdkManager::closeRecord(const Json& requestData) {
    std::string advId = text(requestData, "advId");
    Json r = Json::object();
    r["code"] = 1;
    r["msg"] = "成功";
    r["advId"] = advId;
    // The tag falls back to the advert id: {"advId":"a1"} is answered with tag "a1" and an empty
    // userData.
    r["tag"] = text(requestData, "tag", advId);
    r["userData"] = text(requestData, "userData");
    return r;
}

} // namespace KVSDK
