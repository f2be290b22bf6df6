/*
 * Plays back scripted advert behaviour in place of a real network. Scripts, call counts and object
 * references sit in one static state, keyed by class short name and placement argument. An ad
 * object looks its script up when the SDK calls it, runs the steps through at(), now or some
 * frames later, and reports through the inherited kv_ callbacks. Each call is counted before the
 * script is read, so a silent or failing placement still shows in the counts. A script must
 * therefore be set before the call it is to steer.
 */
#include "sdk/FakeAds.h"

#include "sdk/KVRuntime.h"
#include "sdk/KVTimer.h"
#include "sdk/adv/KVAdvManager.h"

namespace nwtest {

namespace {

struct State {
    std::map<std::string, FakeAdScript> scripts;
    std::map<std::string, FakeAdCounts> counts;
    // Weak, so that being remembered here does not keep an ad object alive after its owners drop
    // it.
    std::map<std::string, std::weak_ptr<KVSDK::KVAdvObjectBase>> objects;
};

State& state() {
    static State s;
    return s;
}

std::string keyOf(const std::string& shortName, const std::string& arg) {
    return shortName + "/" + arg;
}

} // namespace

void FakeAds::registerModule() {
    static bool done = false;
    // The flag lives outside State, so clear() leaves it set; a second pass would add the module
    // and the reset hook again.
    if (done) return;
    done = true;
    KVSDK::KVModuleRegistry::add<KVModuleFakeAds>(kModule);
    KVSDK::KVRuntime::onReset([] { FakeAds::clear(); });
}

void FakeAds::script(const std::string& shortName, const std::string& arg, FakeAdScript s) {
    state().scripts[keyOf(shortName, arg)] = std::move(s);
}

FakeAdScript FakeAds::scriptOf(const std::string& shortName, const std::string& arg) {
    auto it = state().scripts.find(keyOf(shortName, arg));
    return it == state().scripts.end() ? FakeAdScript{} : it->second;
}

FakeAdCounts& FakeAds::counts(const std::string& shortName, const std::string& arg) {
    // Creates a zeroed entry on first use. The reference survives later insertions into the map
    // but not clear().
    return state().counts[keyOf(shortName, arg)];
}

std::shared_ptr<KVSDK::KVAdvObjectBase> FakeAds::object(const std::string& shortName, const std::string& arg) {
    auto it = state().objects.find(keyOf(shortName, arg));
    if (it != state().objects.end())
        if (auto o = it->second.lock()) return o;
    // With no live remembered object, the manager's caches are followed: short name to type, full
    // name to ad base, then the object bound to the argument. A miss in either cache gives null.
    if (!KVSDK::KVAdvManager::hasInstance()) return nullptr;
    auto& m = KVSDK::KVAdvManager::Instance();
    auto t = m.allAdvObjectTypeCache.find(shortName);
    if (t == m.allAdvObjectTypeCache.end()) return nullptr;
    auto b = m.advObjectTypeToAdvBaseCache.find(t->second.fullName);
    return b == m.advObjectTypeToAdvBaseCache.end() ? nullptr : b->second->boundObject(t->second.fullName, arg);
}

void FakeAds::remember(const std::string& shortName, const std::shared_ptr<KVSDK::KVAdvObjectBase>& obj) {
    state().objects[keyOf(shortName, obj->arg())] = obj;
}

void FakeAds::clear() {
    state() = State{};
    // Not part of State, so it has to be restored on its own.
    baseReady = true;
}

std::vector<KVSDK::KVAdvObjectType> FakeAdvBase::getTypesFromAdvObject() {
    return {KVSDK::KVAdvObjectType::of<FakeVideoObject>(), KVSDK::KVAdvObjectType::of<FakeInterObject>()};
}

void FakeAdvBase::InitModule() {
    if (FakeAds::baseReady) setConfigSuccess(true);
}

std::optional<KVSDK::KVAdvBaseType> KVModuleFakeAds::getAdvMainType() {
    return KVSDK::KVAdvBase::typeOf<FakeAdvBase>(FakeAdvBase::kFullName, FakeAdvBase::kShortName);
}

FakeAdObject::FakeAdObject(std::string shortName, std::string arg, int32_t loadType)
    : KVAdvObjectBase(std::move(arg), loadType), shortName_(std::move(shortName)) {}

void FakeAdObject::at(int frame, std::function<void(FakeAdObject&)> action) {
    // A delayed step must not keep the ad alive; if the ad is gone when the frame comes, the step
    // is dropped.
    std::weak_ptr<KVSDK::KVAdvObjectBase> weak = weak_from_this();
    if (frame <= 0) {
        action(*this);
        return;
    }
    // Shared because the callback's own captures are const. With frame 3 the calls leave 2, 1 and
    // 0, and the third one acts.
    auto left = std::make_shared<int>(frame);
    KVSDK::KVTimer::callLoopFrame([weak, left, action](::Timer& t) {
        if (--*left > 0) return;
        // Stopped before the ad is looked up, so the timer ends even when the ad no longer exists.
        t.stop();
        if (auto o = weak.lock()) action(static_cast<FakeAdObject&>(*o));
    });
}

void FakeAdObject::initAdv() {
    FakeAds::remember(shortName_, shared_from_this());
    ++FakeAds::counts(shortName_, arg()).inits;
    FakeAdScript s = FakeAds::scriptOf(shortName_, arg());
    // Set before the success report, so that an isReady() call made during it already sees the
    // scripted value.
    ready_ = s.ready;
    if (s.configured) setConfigSuccess(true);
}

void FakeAdObject::loadAdv() {
    ++FakeAds::counts(shortName_, arg()).loads;
    kv_startLoad();
    FakeAdScript s = FakeAds::scriptOf(shortName_, arg());
    if (s.load == FakeAdScript::Load::silence) return;
    // Fixed at the time of the load: changing the script afterwards does not alter an answer
    // already on its way.
    const bool ok = s.load == FakeAdScript::Load::success;
    at(s.loadFrame, [ok](FakeAdObject& o) {
        if (ok) {
            o.ready_ = true;
            o.kv_loadSuccess();
        } else {
            o.kv_loadFailed(KVSDK::KVError(0, "fake load failed", "FakeAds"));
        }
    });
}

void FakeAdObject::playAdv(const plat::Json& data) {
    ++FakeAds::counts(shortName_, arg()).plays;
    lastPlayData = data;
    // Every frame counts from the play, not from the step before: show at 0 and close at 5 are
    // five frames apart. Steps at frame 0 run inside this loop, which iterates over its own copy
    // of the script.
    for (const FakeAdScript::Step& step : FakeAds::scriptOf(shortName_, arg()).play) {
        const FakeAdScript::Event e = step.event;
        at(step.frame, [e](FakeAdObject& o) { o.run(e); });
    }
}

void FakeAdObject::run(FakeAdScript::Event e) {
    switch (e) {
    case FakeAdScript::Event::show: kv_showSuccess(); break;
    case FakeAdScript::Event::showFail: kv_showFailed(KVSDK::KVError(0, "fake show failed", "FakeAds")); break;
    case FakeAdScript::Event::skip: kv_didSkip(); break;
    case FakeAdScript::Event::click: kv_didClicked(); break;
    case FakeAdScript::Event::close: kv_didClosed(); break;
    case FakeAdScript::Event::unload: setIsLoaded(false, false); break;
    }
}

void FakeAdObject::closeAdv() {
    ++FakeAds::counts(shortName_, arg()).closes;
}

void FakeAdObject::clickAdv() {
    ++FakeAds::counts(shortName_, arg()).clicks;
    KVAdvObjectBase::clickAdv();
}

} // namespace nwtest
