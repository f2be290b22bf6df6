/*
 * Turns the remote show list into ad templates and slots and drives each open request through
 * them. creatAdvBase fills the class caches, tesselDidChange rebuilds templates and slots and then
 * registers the counter keys. A slot finds its templates through a lookup, and a template gets its
 * ad objects through objectFor, which reads the class caches, so the ad bases have to be created
 * first. An accepted request becomes a KVAdvItem and a KVAdvAD, held in playingADCache under its
 * ad id until the ad closes or fails; close and click find it there.
 */
#include "sdk/adv/KVAdvManager.h"

#include "core/Seams.h"
#include "sdk/KVLog.h"
#include "sdk/KVSdkManager.h"
#include "sdk/KVStatisManager.h"
#include "sdk/KVTessel.h"
#include "sdk/KVTools.h"
#include "sdk/adv/KVAdvExpManager.h"

namespace KVSDK {

using plat::Json;

// Zero point for the cool-downs of isAllowPlay: they count from the construction of this manager.
KVAdvManager::KVAdvManager() : initTime(KVTools::GetTimeStamp()) {}

void KVAdvManager::Init() {
    KVLog::logInfo(TAG, "Init");
    // Captures nothing and asks for Instance() when the event arrives, so the event reaches the
    // manager that exists then.
    tesselListener_ = makeEventCallBack([](KVEvent&) { Instance().tesselDidChange(); });
    KVSDKEventDispatcher::getInstance().addEventListener(KVTessel::CMD_SDK_TESSEL_DID_CHANGE, KVEvent::PRIORITY_TWO,
                                                         tesselListener_);
}

void KVAdvManager::startWork() {
    KVAdvManager& m = Instance();
    // Has to come before tesselDidChange: the templates built there resolve modules through the
    // class caches filled here.
    m.creatAdvBase();
    m.tesselDidChange();
}

void KVAdvManager::openAdv(const std::string& advId, const Json& advData, Callback callback) {
    Instance().openAdvForAdvId(advId, advData, std::move(callback));
}

void KVAdvManager::closeAdv(const std::string& advId, bool isUserClose) {
    Instance().closeAdvForAdvId(advId, isUserClose);
}

void KVAdvManager::clickAdv(const std::string& advId) {
    Instance().clickAdvForAdvId(advId);
}

bool KVAdvManager::isAllowPlay(KVAdvEnum::AdvType adType) {
    const int32_t cd = KVAdvEnum::getLaunchCd(adType);
    // No cool-down lets an ad play from the first moment.
    if (cd <= 0) return true;
    // The comparison is strict. With a cd of 5000 and initTime 10000, a call at 15000 is still
    // refused and one at 15001 passes.
    return KVTools::GetTimeStamp() - Instance().initTime > cd;
}

// Touches two counters per date period, one for the template and one for the ad type. The keys
// must be spelled exactly as in systemExpKeyArray and updateAdvExpKey: template "12" gives the
// period name, then "tid12.", then the count name.
void KVAdvManager::updateExp(const std::string& templateId, KVAdvEnum::AdvType advType, KVAdvEnum::CountExp countExp) {
    const std::string c = KVAdvEnum::name(countExp);
    const std::string a = KVAdvEnum::name(advType);
    for (KVAdvEnum::DateExp p : KVAdvEnum::allDateExps) {
        const std::string pn = KVAdvEnum::name(p);
        KVAdvExpManager::updateExpValue(pn + "tid" + templateId + "." + c);
        KVAdvExpManager::updateExpValue(pn + "atype" + a + "." + c);
    }
}

void KVAdvManager::creatAdvBase() {
    advObjectTypeToAdvBaseCache.clear();
    allAdvObjectTypeCache.clear();
    for (const KVAdvBaseType& t : KVSdkManager::getAllAdvBaseTypes()) {
        std::shared_ptr<KVModuleBase> made;
        // One base that throws is logged and skipped, so the remaining bases still register.
        try {
            made = t.create();
        } catch (const std::exception& e) {
            KVLog::logError(TAG, "ad base " + t.name + " failed to start: " + e.what());
            continue;
        }
        // A create that returned null also ends up in the branch below, since casting a null
        // pointer gives null.
        auto base = std::dynamic_pointer_cast<KVAdvBase>(made);
        if (!base) {
            KVLog::logError(TAG, t.name + " is not an ad base");
            continue;
        }
        for (const KVAdvObjectType& o : base->getTypesFromAdvObject()) {
            // objectFor builds objects through create, so a class without it is not registered.
            if (!o.create) continue;
            // Lookup takes two steps: short name to class here, then full name to owning base. If
            // two classes share a short name, the later one wins.
            allAdvObjectTypeCache[o.shortName] = o;
            advObjectTypeToAdvBaseCache[o.fullName] = base;
        }
    }
}

// The shape checks all run before updateAdv clears anything, so a missing or malformed list leaves
// the earlier templates and slots in use.
void KVAdvManager::tesselDidChange() {
    std::optional<Json> list = KVTessel::GetJsonData(SHOW_LIST_KEY);
    if (!list || !list->is_object()) {
        KVLog::logWarning(TAG, "adv show list is null, please check");
        return;
    }
    auto t = list->find("templates");
    if (t == list->end() || !t->is_object()) {
        KVLog::logWarning(TAG, "templates is null,please check");
        return;
    }
    auto s = list->find("advSlots");
    if (s == list->end() || !s->is_object()) {
        KVLog::logWarning(TAG, "advSlots is null,please check");
        return;
    }
    updateAdv(*t, *s);
    // Reads templateOrder, which updateAdv has just rebuilt.
    updateAdvExpKey();
}

// Gives the one object that exists per class and argument, creating it on first use. Null means an
// unknown module, a class without a base, or a create that returned nothing.
KVAdvObjectBase::Ptr KVAdvManager::objectFor(const std::string& moduleName, const std::string& arg, int32_t loadType) {
    auto t = allAdvObjectTypeCache.find(moduleName);
    if (t == allAdvObjectTypeCache.end()) {
        KVLog::logWarning(TAG, "没有该广告模块 " + moduleName);
        return nullptr;
    }
    auto b = advObjectTypeToAdvBaseCache.find(t->second.fullName);
    if (b == advObjectTypeToAdvBaseCache.end() || !b->second) return nullptr;
    KVAdvBase& base = *b->second;
    // An object already bound is reused as it is, so loadType matters only for the call that
    // creates it.
    if (KVAdvObjectBase::Ptr bound = base.boundObject(t->second.fullName, arg)) return bound;
    KVAdvObjectBase::Ptr obj = t->second.create(arg, loadType);
    if (!obj) return nullptr;
    base.bindSubAdvObject(obj);
    // Asks the base again, so that the caller gets the object the base holds for this argument.
    return base.boundObject(t->second.fullName, arg);
}

void KVAdvManager::updateAdv(const Json& templates, const Json& advSlots) {
    // playingADCache is left alone: a request in progress keeps its KVAdvAD and can still be
    // closed or clicked after a configuration change.
    advTemplateCache.clear();
    advSlotCache.clear();
    templateOrder.clear();
    // Captures the manager by raw pointer, as does the lookup below, so neither may be called once
    // the manager is gone.
    KVAdvObjectBase::Callback factory = [this](const std::string& module, const std::string& arg, int32_t loadType) {
        return objectFor(module, arg, loadType);
    };
    for (const auto& [id, rec] : templates.items()) {
        if (advTemplateCache.count(id) == 0) templateOrder.push_back(id);
        advTemplateCache[id] = std::make_shared<KVAdvTemplate>(id, rec, factory);
    }
    // Reads the cache at the time of the call. Templates are stored before the slots are built, so
    // a slot can resolve them at any point, even while it is constructed; an unknown id gives
    // null.
    KVAdvTemplate::Callback lookup = [this](const std::string& id) -> KVAdvTemplate::Ptr {
        auto it = advTemplateCache.find(id);
        return it == advTemplateCache.end() ? nullptr : it->second;
    };
    for (const auto& [id, rec] : advSlots.items()) {
        auto slot = std::make_shared<KVAdvSlot>(id, rec, lookup);
        advSlotCache[id] = slot;
        // Sub ids lead to the same slot object as the main id. Entries are plain assignments, so
        // on a clash the one written last stays.
        for (const std::string& sub : slot->subAids)
            advSlotCache[sub] = slot;
    }
}

// Builds one key for each combination of period, ad type and count kind: 2 periods, 3 types and 2
// kinds would give 12 keys.
std::vector<std::string> KVAdvManager::systemExpKeyArray() {
    std::vector<std::string> out;
    for (KVAdvEnum::DateExp p : KVAdvEnum::allDateExps)
        for (KVAdvEnum::AdvType a : KVAdvEnum::allAdvTypes)
            for (KVAdvEnum::CountExp c : KVAdvEnum::allCountExps)
                out.push_back(KVAdvEnum::name(p) + "atype" + KVAdvEnum::name(a) + "." + KVAdvEnum::name(c));
    return out;
}

// Hands over the complete key list each time, the ad type keys first and then the template keys in
// document order.
void KVAdvManager::updateAdvExpKey() {
    std::vector<std::string> keys = systemExpKeyArray();
    for (KVAdvEnum::DateExp p : KVAdvEnum::allDateExps)
        for (const std::string& tid : templateOrder)
            for (KVAdvEnum::CountExp c : KVAdvEnum::allCountExps)
                keys.push_back(KVAdvEnum::name(p) + "tid" + tid + "." + KVAdvEnum::name(c));
    KVAdvExpManager::updateExpKeys(keys);
}

void KVAdvManager::openAdvForAdvId(const std::string& advId, const Json& advData, Callback callback) {
    auto item = std::make_shared<KVAdvItem>(advId, advData);
    // Sent before the checks, so refused requests are counted as well.
    reportAdvTotalRequest(*item);
    // Shared end of every path. An exception from the caller's callback stops here and does not
    // unwind into the ad code that raised the event.
    auto report = [callback](const std::shared_ptr<KVAdvItem>& it) {
        if (it->state == KVAdvItem::ItemState::fail)
            for (const KVError& e : it->errList)
                KVLog::logInfo(TAG, "openAdv " + it->advId + " failed: " + e.toString() + " desc:" + e.desc);
        if (!callback) return;
        try {
            callback(it);
        } catch (const std::exception& e) {
            KVLog::logError(TAG, std::string("open callback failed: ") + e.what());
        }
    };
    auto slot = advSlotCache.find(advId);
    if (slot == advSlotCache.end() || !slot->second) {
        item->openFail(KVError(0, "该广告位【" + advId + "】未配置广告", "KVAdvManager"));
        report(item);
        return;
    }
    // One request per ad id: the newcomer fails and the running one is untouched. The key is the
    // id as passed in, so two sub ids of one slot count separately.
    if (playingADCache.count(advId) != 0) {
        item->openFail(KVError(0, "广告位【" + advId + "】已有广告请求中或正在展示", "KVAdvManager"));
        report(item);
        return;
    }
    KVAdvAD::Ptr ad = slot->second->createAdvAD(item);
    // The handlers below are given to the ad itself; a strong pointer in them would form a cycle
    // that keeps the ad alive.
    std::weak_ptr<KVAdvAD> weakAd = ad;
    std::weak_ptr<KVAdvItem> weakItem = item;
    // Frees the id only while it still holds this request.
    auto release = [advId, weakAd] {
        if (!Instance().playingADCache.count(advId)) return;
        KVAdvAD::Ptr mine = weakAd.lock();
        auto it = Instance().playingADCache.find(advId);
        // If request A reports a late close after B has taken the id, the entry holds B, differs
        // from A, and stays.
        if (mine && it->second == mine) Instance().playingADCache.erase(it);
    };
    // The first outcome is the only one reported; later handlers only clean up.
    ad->onReward([weakItem, report] {
        // No release here: a rewarded ad has yet to close, and closeAdv must still find it under
        // its id.
        auto it = weakItem.lock();
        if (!it || it->state != KVAdvItem::ItemState::ongoing) return;
        it->resultData = nullptr;
        it->state = KVAdvItem::ItemState::success;
        report(it);
    });
    ad->onClose([weakItem, release, report](bool) {
        // Locked before release, which may drop the last owner of the ad and whatever the ad keeps
        // alive.
        auto it = weakItem.lock();
        release();
        if (!it || it->state != KVAdvItem::ItemState::ongoing) return;
        // Reached when the ad closes without a reward before it; after a reward the state is
        // success and the check above returns.
        it->openFail(KVError(0, "广告已经关闭", ""));
        report(it);
    });
    ad->onError([weakItem, release, report](const std::vector<KVError>& errs) {
        auto it = weakItem.lock();
        release();
        if (!it || it->state != KVAdvItem::ItemState::ongoing) return;
        it->openFail(std::nullopt, &errs);
        report(it);
    });
    // Stored before show, because show may fail at once and run onError inside the call. Stored
    // afterwards, the finished ad would stay in the cache and block its id.
    playingADCache[advId] = ad;
    ad->show(KVAdvEnum::RewardType::show);
}

void KVAdvManager::closeAdvForAdvId(const std::string& advId, bool isUserClose) {
    auto it = playingADCache.find(advId);
    if (it == playingADCache.end()) {
        KVLog::logInfo(TAG, "该广告位【" + advId + "】并未播放广告");
        return;
    }
    // A copy, not a reference into the map: close can run the release handler, which erases the
    // entry while the ad is still executing.
    KVAdvAD::Ptr ad = it->second;
    ad->close(isUserClose);
}

void KVAdvManager::clickAdvForAdvId(const std::string& advId) {
    auto it = playingADCache.find(advId);
    if (it == playingADCache.end()) {
        KVLog::logInfo(TAG, "该广告位【" + advId + "】并未播放广告");
        return;
    }
    // Copied for the same reason as in closeAdvForAdvId.
    KVAdvAD::Ptr ad = it->second;
    ad->click();
}

void KVAdvManager::reportAdvTotalRequest(const KVAdvItem& item) {
    // Same field order as KVAdvObjectBase::report. Advertiser, ad type and argument stay empty
    // because no ad object has been chosen at this point.
    KVStatisManager::postStatisTypeNameData(
        {"advInfo", "", "", KVAdvEnum::name(KVAdvEnum::StatisType::totalAdvRequest), "", "", item.advId, item.tag, "", "", ""});
}

void KVAdvManager::fillSeams() {
    // Installed once: a fill runs again after every seam reset.
    static bool filled = false;
    if (filled) return;
    filled = true;
    Seams::fill([] {
        Seams::KVAdvManager.startWork = [] { KVAdvManager::startWork(); };
        // A missing id is passed on as an empty string and unreadable JSON as an empty object. The
        // return value is true in every case; the outcome arrives through onEnd.
        Seams::KVAdvManager.openAdv = [](std::optional<std::string> advId, const std::string& dataJson,
                                         Seams::KVAdvManagerEntry::OnEnd onEnd) {
            std::string why;
            std::optional<Json> data = plat::readOutsideJson(dataJson, why);
            KVAdvManager::openAdv(advId.value_or(""), data ? *data : Json::object(),
                                  [onEnd](const std::shared_ptr<KVAdvItem>& item) {
                                      // The state crosses as its integer value, so renumbering
                                      // ItemState changes what the receiver sees.
                                      if (onEnd) onEnd(static_cast<int32_t>(item->state), item->advId, item->tag);
                                  });
            return true;
        };
        Seams::KVAdvManager.closeAdv = [](std::optional<std::string> advId, bool byUser) {
            KVAdvManager::closeAdv(advId.value_or(""), byUser);
        };
        Seams::KVAdvManager.clickAdv = [](std::optional<std::string> advId) {
            KVAdvManager::clickAdv(advId.value_or(""));
        };
    });
}

} // namespace KVSDK
