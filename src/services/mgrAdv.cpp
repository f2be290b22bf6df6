/*
 * Decides whether an ad point may show, sends the request to the SDK, and turns the answer into
 * events that screens listen for. A request passes the checks, pauses music if its row asks for
 * that, starts the cooldowns and waits in pendingRequests until an answer or a timeout settles it.
 * Native contents come in a separate answer and go to a screen once their image has been
 * requested. The state is static and runs on the component's callbacks: onCreated restores saved
 * values, onUpdate ages waiting requests, and hotfixTessel must fill the remote limits before
 * points with a limit can pass.
 */
#include "services/mgrAdv.h"

#include <algorithm>
#include <set>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/KVMath.h"
#include "core/Timer.h"
#include "core/Tools.h"
#include "core/build_config.h"
#include "platform/core/Engine.h"
#include "platform/data/Codec.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"
#include "progression/mgrAlert.h"
#include "progression/mgrSound.h"
#include "services/GameStatistics.h"
#include "services/KVWebRequest.h"
#include "services/PanelLocalBanner.h"
#include "services/PanelLocalInterstitial.h"
#include "services/SdkBridge.h"
#include "services/SdkStandinAds.h"
#include "services/mgrSdk.h"
#include "ui/Director.h"
#include "ui/KVGLoader.h"

using plat::Log;
using SdkStruct::NativeData;

namespace {

// Registers the hook while static objects are being initialised; the comma expression only gives
// the constant a value, which is not read.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrAdv::reset(); }), true);

// Stands in for "no limit" in getActive, so the same count comparison serves limited and unlimited
// points.
constexpr int32_t kNoLimit = 10000;
constexpr const char* kShortWebp = ".short.webp";

std::string text(const plat::OptString& s) {
    return s.value_or(std::string());
}

// This text travels with a request and comes back in its answer, where parseUserData turns it into
// the same structure. That round trip is how an answer finds its ad point.
std::string userDataJson(const AdvUserData& u) {
    return plat::dumpJson(plat::toJson(u));
}

// The caller's user data from an answer; nullopt (logged) when it does not parse.
std::optional<AdvUserData> parseUserData(const plat::OptString& s, const char* where) {
    // Stays empty when the text is missing, exceeds the depth or size limits, is not JSON, or does
    // not map strictly; all these cases end in the one log line below, with the text clipped.
    std::optional<AdvUserData> u;
    if (s) {
        plat::MapResult r;
        if (auto j = plat::tryParseJson(*s, {SdkBridge::kMaxDepth, SdkBridge::kMaxBytes}))
            u = plat::fromJsonStrict<AdvUserData>(*j, &r);
    }
    if (!u) Log::error("{}: userData is not an ad point's data: {}", where, SdkBridge::clip(text(s), 256));
    return u;
}

bool isType(const db_d::adv_db& row, const char* type) {
    return row.advType == type;
}

// The daily refill's clock and the record's seconds.
int64_t nowSeconds() {
    return Tools::nowSecond();
}

// The cast picks the Component base, since mgrAdv has two bases. Without a live instance the timer
// gets an empty owner.
Timer::Owner owner() {
    return mgrAdv::Inst ? Timer::Owner(static_cast<const plat::Component*>(mgrAdv::Inst)) : Timer::Owner();
}

} // namespace

// Clears memory only. The save record is untouched, so the next onCreated reads the counts and the
// allowance back.
void mgrAdv::reset() {
    Inst = nullptr;
    advCnf.clear();
    advPointCnf.clear();
    TESSEL_RATIOS.clear();
    advData.clear();
    _isNoBannerAndInst = false;
    free_adv_data = {};
    bSoundPaused = false;
    pendingRequests.clear();
    appShown = true;
}

void mgrAdv::onCreated() {
    Inst = this;
    // The handlers are static and reach the ad point through the user data in the answer, not
    // through this instance.
    SdkBridge::registerCmd<SdkStruct::R_openAdvResult>(SdkStruct::Cmd::openAdvResult, onAdvShowResult_V6);
    SdkBridge::registerCmd<SdkStruct::R_openNativeAdvResult>(SdkStruct::Cmd::openNativeAdvResult,
                                                             openNativeAdvResult);
    SdkBridge::registerCmd<SdkStruct::R_clickNativeAdvResult>(SdkStruct::Cmd::clickNativeAdvResult,
                                                              clickNativeAdvResult_V6);
    SdkBridge::registerCmd<SdkStruct::R_clickAdvResult>(SdkStruct::Cmd::clickAdvResult, clickAdvResult_V6);

    // getActive refuses a type that has no entry here, so a new AdvType must be added to this list
    // as well.
    advCnf.clear();
    for (const char* t : {AdvType::video, AdvType::interstitial, AdvType::banner, AdvType::url, AdvType::embedded})
        advCnf[t] = ADV_INFO{};

    advData.clear();
    // Show counts are restored one by one: a value that is not an integer is skipped and the
    // others stay. The free allowance below is all or nothing, because it is parsed strictly.
    if (auto saved = FileRecord::getData(KEY_ADV_DATA); saved && !saved->empty()) {
        auto j = plat::tryParseJson(*saved);
        if (j && j->is_object()) {
            for (auto it = j->begin(); it != j->end(); ++it)
                if (it.value().is_number_integer()) advData[it.key()] = it.value().get<int32_t>();
        } else {
            Log::error("mgrAdv: the saved show counts do not read; starting empty");
        }
    }

    // An absent value, "0" and "false" in any letter case mean ads are on; any other text turns
    // banners and interstitials off. setNoBannerAndInst writes "1" or "0".
    const std::string noAds = plat::asciiLower(FileRecord::getData(NO_BANNER_INST).value_or(""));
    _isNoBannerAndInst = !(noAds.empty() || noAds == "0" || noAds == "false");

    free_adv_data = {};
    if (auto saved = FileRecord::getData(FREE_ADV_DATA); saved && !saved->empty()) {
        auto j = plat::tryParseJson(*saved);
        std::optional<FreeAdvInfo> info = j ? plat::fromJsonStrict<FreeAdvInfo>(*j) : std::nullopt;
        if (info)
            free_adv_data = *info;
        else
            Log::error("mgrAdv: the saved free allowance does not read; starting from zero");
    }
    // Refills the allowance when the last refill was on another day: with maxCount 5 and 1 left
    // from yesterday, count becomes 5. A new record has lastTime 0 and is stamped here too. This
    // must come after advData is loaded, because saveRecord writes both records and would
    // otherwise replace the saved show counts with an empty set.
    const int64_t now = nowSeconds();
    if (!Tools::isOneDay(free_adv_data.lastTime, now)) {
        free_adv_data.lastTime = now;
        free_adv_data.count = free_adv_data.maxCount;
        saveRecord();
    }

    // Native contents show web images in the layouts' loaders.
    if (!KVGLoader::GetImageRequest)
        KVGLoader::GetImageRequest = [](const std::string& url, KVGLoader::ImageCallback cb, bool isCache) {
            // Adapts the web request to the loader's callback type. A failed download reaches the
            // loader as a null texture, so the callback still runs.
            KVWebRequest::GetImageRequest(
                url,
                [cb](plat::TexturePtr tex) {
                    if (cb) cb(tex ? std::make_shared<plat::ui::UiTexture>(tex, false) : nullptr);
                },
                isCache);
        };
    // The desktop stand-in answers by the type of each point.
    SdkStandinAds::installResolver();

    // appShown stops the timeout clock while the application is hidden; otherwise time spent away
    // from the game could count against a waiting request.
    KVEventDispatcher::RegisterEvent(BASE_MSG::SYS_HIDE, this, [](const std::any&) { appShown = false; });
    KVEventDispatcher::RegisterEvent(BASE_MSG::SYS_SHOW, this, [](const std::any&) { appShown = true; });
}

// Uses unscaled time so that slowing or pausing the game's time scale does not delay the timeout
// of a request.
void mgrAdv::onUpdate() {
    if (plat::Engine* e = plat::Engine::current()) checkTimeouts(e->time().unscaledDeltaTime());
}

void mgrAdv::onDestroyed() {
    // Clears the pointer only if it is still this object, so destroying an older instance does not
    // detach a newer one.
    if (Inst == this) Inst = nullptr;
}

float mgrAdv::engineTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().time() : 0.0f;
}

// ---- availability ----------------------------------------------------------------------------

bool mgrAdv::hasAdv(const std::string& advName) {
    return getAdvDb(advName) != nullptr;
}

// Returns null for an empty or unknown name. The row belongs to the table, so callers must not
// free it.
const db_d::adv_db* mgrAdv::getAdvDb(const std::string& advName) {
    if (advName.empty()) return nullptr;
    return db::get_adv_db_map().get(advName);
}

// Falls back to the row's own rate when the list is missing or too short. With a list of {50, 0},
// index 1 gives 0, which switches the point off, while index 2 gives defaultRate.
int32_t mgrAdv::getTesselRatByKey(const std::string& key, int32_t idx, int32_t defaultRate) {
    auto it = TESSEL_RATIOS.find(key);
    if (it == TESSEL_RATIOS.end() || idx < 0 || idx >= static_cast<int32_t>(it->second.size())) return defaultRate;
    return it->second[static_cast<size_t>(idx)];
}

// Tests only what does not depend on chance: the row, the type's cooldown, a zero video rate and
// the lifetime limit. The random draw and the point's own cooldown are left to checkActive, so a
// true here can still be followed by a refused dispatch.
bool mgrAdv::getActive(const std::string& adName) {
    const db_d::adv_db* row = getAdvDb(adName);
    if (!row) {
        Log::info("广告db无效");
        return false;
    }
    // In debug builds a video passes before cooldowns, rates and limits are looked at; checkActive
    // repeats this shortcut for its own tests.
    if (build_config::DEBUG_MODE && isType(*row, AdvType::video)) {
        Log::info("调试模式下视频都是开启状态，方便测试功能，其他广告用tessel开启");
        return true;
    }
    auto type = advCnf.find(row->advType);
    if (type == advCnf.end() || !type->second.enable || engineTime() < type->second.nextTime) {
        Log::info("广告无次数或广告类型CD中");
        return false;
    }
    if (isType(*row, AdvType::video) && getTesselRatByKey(row->tesselKey, row->tesselIndex, row->defaultRate) == 0)
        return false;
    // Three cases: no count key means no limit; a count key without an entry in advPointCnf means
    // 0, so the point is closed until hotfixTessel has run; an entry with maxCount 0 means no
    // limit again.
    int32_t limit = kNoLimit;
    if (!row->tesselCountKey.empty()) {
        auto p = advPointCnf.find(adName);
        limit = p == advPointCnf.end() ? 0 : (p->second.maxCount == 0 ? kNoLimit : p->second.maxCount);
    }
    // The limit is exclusive: with a limit of 3, a point shown twice passes and one shown three
    // times does not. A point never shown has no entry and counts as zero.
    auto count = advData.find(adName);
    const bool available = count != advData.end() ? count->second < limit : limit > 0;
    if (!available) {
        Log::info("广告点无次数");
        return false;
    }
    return true;
}

bool mgrAdv::checkActive(const std::string& advName, bool) {
    if (!getActive(advName)) return false;
    // Not null here, because getActive has already failed for a name without a row.
    const db_d::adv_db* row = getAdvDb(advName);
    if (build_config::DEBUG_MODE && isType(*row, AdvType::video)) return true;
    int32_t ratioIndex = row->tesselIndex;
    const bool banner = isType(*row, AdvType::banner);
    if (banner || isType(*row, AdvType::interstitial)) {
        if (_isNoBannerAndInst) {
            Log::info("免banner插屏");
            return false;
        }
        // The switch list holds one-based numbers, hence the +1, and the position found there
        // becomes the index into the ratio list. With switches {1, 3, 4} and tesselIndex 2, the
        // search is for 3, finds it at position 1, and the rate is read from index 1 rather than
        // 2.
        const auto& sw = banner ? db::tessel_db::ad_banner_switchs : db::tessel_db::ad_interstitial_switchs;
        auto it = std::find(sw.begin(), sw.end(), row->tesselIndex + 1);
        if (it == sw.end()) {
            Log::info(banner ? "banner广告没有开启" : "插屏广告没有开启");
            return false;
        }
        ratioIndex = static_cast<int32_t>(it - sw.begin());
    }
    const int32_t rate = getTesselRatByKey(row->tesselKey, ratioIndex, row->defaultRate);
    // A rate of 30 passes on draws from 1 to 30 and one of 100 on all draws. Each call draws
    // again, so two calls in a row may differ.
    if (!(rate > 0 && rate >= KVMath::random(1, 100))) {
        Log::info("广告概率无效");
        return false;
    }
    auto p = advPointCnf.find(advName);
    if (p != advPointCnf.end() && engineTime() < p->second.nextTime) {
        Log::info("广告点CD中");
        return false;
    }
    return true;
}

// ---- requests --------------------------------------------------------------------------------

bool mgrAdv::dispatchAdv(const std::string& advName, const std::string& param, bool ignoreCheck, bool) {
    const db_d::adv_db* row = getAdvDb(advName);
    if (!row) return false;
    Log::info("调用广告" + advName);
    // ignoreCheck skips the tests but not the cooldown stamps below, so a forced ad still delays
    // later checked ones.
    if (!ignoreCheck && !checkActive(advName, false)) return false;
    pauseSoundFor(*row);
    const float now = engineTime();
    // Cooldowns run from the request, not from the answer, so a failed ad uses them up too. At
    // engine time 100 with deltaTime 60, getActive refuses this type until 160; the next line does
    // the same for the single point.
    if (auto t = advCnf.find(row->advType); t != advCnf.end()) t->second.nextTime = now + t->second.deltaTime;
    if (auto p = advPointCnf.find(advName); p != advPointCnf.end()) p->second.nextTime = now + p->second.deltaTime;
    Log::info("触发广告" + advName);
    statisVideoClick(advName);
    dispatchToSdk(advName, param);
    return true;
}

void mgrAdv::dispatchToSdk(const std::string& advName, const std::string& param) {
    const db_d::adv_db* row = getAdvDb(advName);
    if (!row) return;
    const AdvUserData userData{advName, param, false};
    const std::string userText = userDataJson(userData);
    if (isType(*row, AdvType::video)) {
        // Paired with the false sent by onAdvSuc or onAdvFail; a video path that ends in neither
        // would leave listeners believing a video is on screen.
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_VIDEO_VISIBLE, true);
    } else if (isType(*row, AdvType::banner)) {
        if (auto banner = Director::findPanel<PanelLocalBanner>())
            banner->setVisible(true);
        else
            Director::openPanel<PanelLocalBanner>();
    }
    // While free allowance remains, a video is not requested from the SDK and gets no pending
    // entry. A success answer is made up after 0.1 s and goes through the normal handler, so
    // screens reward as usual. The allowance is reduced and saved first: starting from 3, the
    // message normally reports 2 remaining.
    if (isType(*row, AdvType::video) && free_adv_data.count > 0) {
        setFreeAdvCount(free_adv_data.count - 1);
        Log::info("no ads suc!");
        Timer::callLater(
            0.1f,
            [userText] {
                SdkStruct::R_openAdvResult local{1, userText, std::string("no ads")};
                onAdvShowResult_V6(local);
                mgrAlert::alertFmtText("Remaining {0} Video Awards.", {std::to_string(free_adv_data.count)});
            },
            owner());
        return;
    }
    // Recorded before sending, so that even an answer arriving during the call would find its
    // entry; an entry added afterwards would stay and later be reported as a timeout.
    pendingRequests.push_back(PendingRequest{userData, 0.0f});
    SdkBridge::sendToSdk(SdkStruct::Cmd::openAdv, SdkStruct::C_openAdv{row->advId, userText, row->tag});
    // Debug builds answer embedded ads themselves, in two steps: first the show result, then
    // native contents with a random sample image, title and description, so that layouts meet
    // short and long texts.
    if (build_config::DEBUG_MODE && isType(*row, AdvType::embedded)) {
        const std::string desc = row->desc;
        Timer::callLater(
            0.05f,
            [userText, desc] {
                onAdvShowResult_V6(SdkStruct::R_openAdvResult{1, userText, std::string("test adv v6 msg suc")});
                mgrAlert::alertFmtText("[debug]:弹出[{0}]成功", {desc});
                static const char* const kImages[] = {"/debug/native_sample_1.png", "/debug/native_sample_2.png"};
                const std::string base = build_config::url_path();
                const std::string line = "这里是广告描述";
                const std::string descs[] = {line, line + line + line + line,
                                             line + line + line + line + line + line + line + line};
                const char* const titles[] = {"广告标题", "这里是广告标题"};
                NativeData d;
                d.url = base.empty() ? std::string() : base + kImages[KVMath::random(0, 1)];
                d.desc = descs[KVMath::random(0, 2)];
                d.title = std::string(titles[KVMath::random(0, 1)]);
                d.targetTitle = std::string("查看详情");
                openNativeAdvResult(
                    SdkStruct::R_openNativeAdvResult{1, userText, std::string("test adv v6 native msg suc"), d});
            },
            owner());
    }
}

// The flag is set only when music was enabled and has been paused here, so resumeSoundFor does not
// start music that was off before the ad.
void mgrAdv::pauseSoundFor(const db_d::adv_db& row) {
    if (!row.pauseSound || !mgrSound::musicEnabled()) return;
    bSoundPaused = true;
    mgrSound::pauseMusic();
}

void mgrAdv::resumeSoundFor(const db_d::adv_db& row) {
    if (!row.pauseSound || !bSoundPaused) return;
    bSoundPaused = false;
    mgrSound::resumeMusic();
}

// Removes at most one entry. An exact match of name and param goes first, so two requests for one
// point stay apart; otherwise the oldest request with that name is taken, for answers whose param
// differs.
void mgrAdv::forgetRequest(const AdvUserData& userData) {
    auto it = std::find_if(pendingRequests.begin(), pendingRequests.end(), [&](const PendingRequest& p) {
        return p.userData.advName == userData.advName && p.userData.param == userData.param;
    });
    if (it == pendingRequests.end())
        it = std::find_if(pendingRequests.begin(), pendingRequests.end(),
                          [&](const PendingRequest& p) { return p.userData.advName == userData.advName; });
    if (it != pendingRequests.end()) pendingRequests.erase(it);
}

void mgrAdv::checkTimeouts(float unscaledDt) {
    if (!appShown || pendingRequests.empty()) return;
    // Timed-out requests are taken out first and failed afterwards. onAdvFail dispatches events at
    // once, and a listener may ask for another ad, which appends to pendingRequests and would
    // invalidate the iterator of the loop below.
    std::vector<AdvUserData> late;
    for (auto it = pendingRequests.begin(); it != pendingRequests.end();) {
        it->shownTime += unscaledDt;
        if (it->shownTime >= mgrSdk::shownTimeout) {
            late.push_back(it->userData);
            it = pendingRequests.erase(it);
        } else {
            ++it;
        }
    }
    for (const AdvUserData& u : late) {
        Log::warn("mgrAdv: no answer for the ad point {} after {} s; it failed", text(u.advName),
                  plat::Fmt::toString(mgrSdk::shownTimeout));
        onAdvFail(u, "");
    }
}

// ---- answers ---------------------------------------------------------------------------------

void mgrAdv::onAdvShowResult_V6(const SdkStruct::R_openAdvResult& r) {
    std::optional<AdvUserData> u = parseUserData(r.userData, "mgrAdv.onAdvShowResult");
    if (!u) return;
    if (!getAdvDb(text(u->advName))) {
        Log::error("mgrAdv.onAdvShowResult: no ad point {}", text(u->advName));
        return;
    }
    // Forgotten before the events go out: the request can no longer time out as well, and a new
    // request made by a listener for the same point is not the one removed.
    forgetRequest(*u);
    if (r.code == 0) {
        onAdvFail(*u, text(r.msg));
    } else if (r.code == 1) {
        onAdvSuc(*u);
    } else {
        // Any other code is a failure, so that a screen waiting for the result never stays stuck.
        Log::warn("广告未知code:" + std::to_string(r.code));
        onAdvFail(*u, text(r.msg));
    }
}

// The show is counted and saved before ADV_SHOW_SUC, so a listener that checks the point again
// already sees the new count. Music and the video state are restored before it too.
void mgrAdv::onAdvSuc(const AdvUserData& userData) {
    const std::string name = text(userData.advName);
    const db_d::adv_db* row = getAdvDb(name);
    if (!row) return;
    resumeSoundFor(*row);
    addCount(name);
    if (isType(*row, AdvType::video)) KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_VIDEO_VISIBLE, false);
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_SUC, userData);
    Log::info("广告弹出成功:" + name);
}

// Reached from a failed answer and from checkTimeouts, which passes an empty message and so gets
// the default text. Only videos alert the player; other types fail quietly apart from the event.
void mgrAdv::onAdvFail(const AdvUserData& userData, const std::string& msg) {
    const db_d::adv_db* row = getAdvDb(text(userData.advName));
    if (!row) return;
    resumeSoundFor(*row);
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_SHOW_FAIL, userData);
    if (isType(*row, AdvType::video)) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::SDK_VIDEO_VISIBLE, false);
        mgrAlert::alertText(msg.empty() ? std::string("广告播放失败.") : msg);
    }
}

void mgrAdv::addCount(const std::string& advName) {
    const db_d::adv_db* row = getAdvDb(advName);
    // Points without a count key are not counted, which matches getActive giving them no remote
    // limit.
    if (!row || row->tesselCountKey.empty()) return;
    ++advData[advName];
    saveRecord();
}

void mgrAdv::openNativeAdvResult(const SdkStruct::R_openNativeAdvResult& r) {
    Log::info("mgrAdv:openNativeAdvResult code:" + std::to_string(r.code));
    // A failure is only logged here; failing the request itself is left to onAdvShowResult_V6 or
    // to the timeout.
    if (r.code != 1) {
        Log::info("打开原生广告失败:" + text(r.msg));
        return;
    }
    std::optional<AdvUserData> u = parseUserData(r.userData, "mgrAdv.openNativeAdvResult");
    if (!u || !getAdvDb(text(u->advName))) {
        Log::error("mgrAdv.openNativeAdvResult userData数据异常");
        return;
    }
    // Native contents also settle the request, so it cannot time out while the image is loading.
    forgetRequest(*u);
    // Contents without an image address are no contents.
    std::optional<NativeData> contents = r.nativeData;
    if (contents && !contents->url) contents.reset();
    if (!contents) {
        Log::warn("mgrAdv.openNativeAdvResult: no native contents for " + text(u->advName));
        // Still passed on without contents, so that the receiving screen hears of the result and
        // can react to it.
        showNative(std::nullopt, *u);
        return;
    }
    std::string url = *contents->url;
    // Drops the 11-character ending in any letter case, so "pic.png.short.webp" is requested as
    // "pic.png". The size test comes first because a shorter address would make the subtraction
    // wrap around and substr throw.
    if (url.size() >= 11 && plat::asciiLower(url.substr(url.size() - 11)) == kShortWebp)
        url.resize(url.size() - 11);
    contents->url = url;
    const AdvUserData userData = *u;
    KVWebRequest::GetImageRequest(
        url,
        [contents, userData](plat::TexturePtr tex) mutable {
            // A missing texture, or one of exactly 8 by 8, is replaced by the packaged white dot,
            // so the title and description are still shown. The lambda is mutable because it
            // changes its own copy of the contents.
            if (!tex || (tex->width() == 8 && tex->height() == 8)) contents->url = std::string(WHITE_DOT);
            showNative(contents, userData);
        },
        true);
}

// Routes by type: an interstitial opens its own panel, an embedded ad is announced by event to
// whichever screen draws it, and the remaining types go to the banner panel. If that panel is not
// open, the contents are dropped.
void mgrAdv::showNative(std::optional<NativeData> nativeData, const AdvUserData& userData) {
    const db_d::adv_db* row = getAdvDb(text(userData.advName));
    if (!row) return;
    NativeAdvLoadedData loaded{std::move(nativeData), userData};
    if (isType(*row, AdvType::interstitial)) {
        Director::openPanelWithSingleton<PanelLocalInterstitial>(loaded);
    } else if (isType(*row, AdvType::embedded)) {
        KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, loaded);
    } else if (auto banner = Director::findPanel<PanelLocalBanner>()) {
        // A weak pointer, so that a callback held by the banner does not keep the banner alive;
        // the event is skipped if the panel has gone by then.
        std::weak_ptr<PanelLocalBanner> weak = banner;
        banner->callIfLoaded([weak, loaded] {
            if (weak.lock()) KVEventDispatcher::DispatchEventImm(BASE_MSG::NATIVE_ADV_LOADED, loaded);
        });
    }
}

void mgrAdv::clickAdvResult_V6(const SdkStruct::R_clickAdvResult& r) {
    Log::info("mgrAdv:clickAdvResult code:" + std::to_string(r.code));
    if (r.code != 1) return;
    if (std::optional<AdvUserData> u = parseUserData(r.userData, "mgrAdv.clickAdvResult"))
        KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_CLICK_SUC, *u);
}

void mgrAdv::clickNativeAdvResult_V6(const SdkStruct::R_clickNativeAdvResult&) {
    Log::info("这个消息好像没有作用");
}

// ---- closing and clicks ----------------------------------------------------------------------

void mgrAdv::closeAdv(const std::string& advName) {
    const db_d::adv_db* row = getAdvDb(advName);
    if (!row) return;
    Log::info("mgrAdv.closeAdv " + advName);
    // A banner is hidden and emptied locally and its native ad is closed as well, before the
    // general close message that goes out for every type.
    if (isType(*row, AdvType::banner)) {
        if (auto banner = Director::findPanel<PanelLocalBanner>()) {
            banner->setVisible(false);
            std::weak_ptr<PanelLocalBanner> weak = banner;
            banner->callIfLoaded([weak] {
                if (auto b = weak.lock()) b->fillEmpty();
            });
        }
        closeNativeAdv(advName, false);
    }
    SdkBridge::sendToSdk(SdkStruct::Cmd::closeAdv,
                         SdkStruct::C_closeAdv{row->advId, userDataJson(AdvUserData{advName, std::nullopt, false})});
}

// Tells the SDK first and then the game's listeners, who receive only the point's name.
// bManualClose is sent as 1 or 0; closeAdv passes false.
void mgrAdv::closeNativeAdv(const std::string& adName, bool bManualClose) {
    const db_d::adv_db* row = getAdvDb(adName);
    if (!row) return;
    SdkBridge::sendToSdk(SdkStruct::Cmd::closeNativeAdv,
                         SdkStruct::C_closeNativeAdv{row->advId, bManualClose ? 1 : 0,
                                                     userDataJson(AdvUserData{adName, std::nullopt, false})});
    KVEventDispatcher::DispatchEventImm(BASE_MSG::ADV_CLOSE_NATIVE, adName);
}

void mgrAdv::onNativeAdvClick(const std::string& advName, std::optional<AdvUserData> userData) {
    const db_d::adv_db* row = getAdvDb(advName);
    if (!row) return;
    // userData is a copy, so marking the click does not change the caller's data. Without user
    // data the text sent is the JSON literal null.
    if (userData) userData->bClick = true;
    const std::string userText = userData ? userDataJson(*userData) : std::string("null");
    SdkBridge::sendToSdk(SdkStruct::Cmd::clickNativeAdv, SdkStruct::C_clickNativeAdv{row->advId, userText, row->tag});
}

// ---- statistics and the saved state ----------------------------------------------------------

void mgrAdv::statisVideoShow(const std::string& adName) {
    const db_d::adv_db* row = getAdvDb(adName);
    if (row && !row->tag.empty()) GameStatistics::statisVideoPointEvent(row->tag, "1");
}

// Sends event "2" where statisVideoShow sends "1". dispatchAdv calls it for ads of every type, so
// the tag decides what is reported: a row without one sends nothing.
void mgrAdv::statisVideoClick(const std::string& adName) {
    const db_d::adv_db* row = getAdvDb(adName);
    if (row && !row->tag.empty()) GameStatistics::statisVideoPointEvent(row->tag, "2");
}

// Has its own key and is written at once; saveRecord does not include this flag.
void mgrAdv::setNoBannerAndInst(bool v) {
    _isNoBannerAndInst = v;
    FileRecord::setData(NO_BANNER_INST, v ? "1" : "0");
}

void mgrAdv::setFreeAdvCount(int32_t v) {
    free_adv_data.count = v;
    saveRecord();
}

// Refills today's allowance along with the maximum: setting 5 after two uses leaves 5, not 3.
// lastTime stays, so the next daily refill is not postponed.
void mgrAdv::resetMaxFreeAdvCount(int32_t value) {
    free_adv_data.maxCount = value;
    free_adv_data.count = value;
    saveRecord();
}

// Writes the counts and the allowance together, so both must already hold their loaded values
// whenever either one changes.
void mgrAdv::saveRecord() {
    plat::Json counts = plat::Json::object();
    for (const auto& [k, v] : advData)
        counts[k] = v;
    FileRecord::setData(KEY_ADV_DATA, plat::dumpJson(counts));
    FileRecord::setData(FREE_ADV_DATA, plat::dumpJson(plat::toJson(free_adv_data)));
}

// ---- remote configuration --------------------------------------------------------------------

void mgrAdv::hotfixTessel() {
    Log::info("---> hotfixTessel");
    // Sets, because many points may share a key: each list is then looked up once, and a wrong key
    // is logged once per group.
    std::set<std::string> ratioKeys, cdKeys, countKeys;
    for (const auto& e : db::get_adv_db_map()) {
        if (!e.value.tesselKey.empty()) ratioKeys.insert(e.value.tesselKey);
        if (!e.value.tesselCdKey.empty()) cdKeys.insert(e.value.tesselCdKey);
        if (!e.value.tesselCountKey.empty()) countKeys.insert(e.value.tesselCountKey);
    }
    auto intList = [](const std::string& key) -> const std::vector<int32_t>* {
        const db::StaticField* f = db::tessel_db::field(key);
        // The kind must be checked before the cast below, since the field's pointer carries no
        // type of its own and reading another kind as an int list would be undefined behaviour.
        if (!f || f->kind != db_d::FieldKind::IntArr) {
            Log::error("error tesselKey:" + key);
            return nullptr;
        }
        return static_cast<const std::vector<int32_t>*>(f->ptr);
    };
    // A key that cannot be read is skipped, so ratios from an earlier run stay in place. Cooldowns
    // and limits are collected afresh instead.
    for (const std::string& k : ratioKeys)
        if (const auto* list = intList(k)) TESSEL_RATIOS[k] = *list;
    std::map<std::string, std::vector<int32_t>> cds, counts;
    for (const std::string& k : cdKeys)
        if (const auto* list = intList(k)) cds[k] = *list;
    for (const std::string& k : countKeys)
        if (const auto* list = intList(k)) counts[k] = *list;

    // Anything not found becomes 0, which later reads as no cooldown or no limit. With cooldowns
    // {30, 60}, index 1 gives 60 seconds and index 2 gives 0.
    auto entry = [](const std::map<std::string, std::vector<int32_t>>& m, const std::string& key, int32_t idx) {
        auto it = m.find(key);
        if (it == m.end() || idx < 0 || idx >= static_cast<int32_t>(it->second.size())) return 0;
        return it->second[static_cast<size_t>(idx)];
    };
    Log::info("---> hotfixAdvPointCnf");
    std::map<std::string, ADV_INFO> points;
    for (const auto& e : db::get_adv_db_map()) {
        ADV_INFO info;
        info.deltaTime = static_cast<float>(entry(cds, e.value.tesselCdKey, e.value.tesselCdIndex));
        info.maxCount = entry(counts, e.value.tesselCountKey, e.value.tesselCountIndex);
        points[e.key] = info;
    }
    // Replaces the whole table, so points no longer in the database disappear and the new entries
    // start with nextTime 0. The type entries below keep their nextTime, as only deltaTime is set.
    advPointCnf = std::move(points);
    advCnf[AdvType::video].deltaTime = 0;
    advCnf[AdvType::interstitial].deltaTime = db::tessel_db::ad_inst_cd;
    advCnf[AdvType::banner].deltaTime = 0;
}
