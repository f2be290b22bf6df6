/*
 * Holds a table of replaceable functions through which screens and services are called, with
 * default bodies that note the call and give a harmless answer. The table is built in layers: the
 * defaults in reset(), then the installers given to addDefaults, then those given to fill, so a
 * later layer replaces an earlier one. Both kinds of installer are remembered and run again at
 * each reset. An entry assigned directly, without an installer, is therefore lost at the next
 * reset. Recorded calls go into one shared list in the order they were made.
 */
#include "core/Seams.h"

#include <set>

#include "platform/core/Engine.h"
#include "platform/sys/Log.h"

namespace {
// This list and the ones below are function-local statics, built on first use, because reset()
// already needs them during static initialization.
std::vector<SeamCall>& callList() {
    static std::vector<SeamCall> list;
    return list;
}
std::vector<std::function<void()>>& fills() {
    static std::vector<std::function<void()>> list;
    return list;
}
std::vector<std::function<void()>>& defaults() {
    static std::vector<std::function<void()>> list;
    return list;
}
// Names already logged by recordBattle since the last newBattle or reset.
std::set<std::string>& battleLogged() {
    static std::set<std::string> names;
    return names;
}
// The cls names already logged by record; cleared only by reset.
std::set<std::string>& logged() {
    static std::set<std::string> names;
    return names;
}

using V2 = plat::Vec2;
using V3 = plat::Vec3;

// Records the request, then reports false, so a caller that waits for the screen learns at once
// that it was not created.
void noScreen(const char* name, std::any context, const Seams::Done& onCreated) {
    Seams::record(name, name, {std::move(context)});
    if (onCreated) onCreated(false);
}

// The default animation draws nothing, yet it keeps the callers' sequences going by calling done.
Seams::IconAnimEntry defaultIconAnim() {
    Seams::IconAnimEntry e;
    // Hands out a default-constructed View; the other entries only record the View they are given
    // and do not use it.
    e.create = [] {
        Seams::record("IconAnim", "IconAnim.create", {});
        return Seams::View();
    };
    e.setUrl = [](const Seams::View& v, const std::string& url) {
        Seams::record("IconAnim", "IconAnim.setUrl", {v, url});
    };
    e.burstOutAndJumpTo = [](const Seams::View& v, float time, V2 from, V2 to, float scale,
                             Seams::Action done) {
        // Recorded before done runs, so calls made from inside done come later in the list. done
        // runs within this call, without waiting for time to pass.
        Seams::record("IconAnim", "IconAnim.burstOutAndJumpTo", {v, time, from, to, scale});
        if (done) done();
    };
    // Finishes at once in the same way as burstOutAndJumpTo: a time of 0.5 is recorded but not
    // waited for.
    e.bezierTo = [](const Seams::View& v, float time, V3 from, V3 to, float rate, Seams::Action done) {
        Seams::record("IconAnim", "IconAnim.bezierTo", {v, time, from, to, rate});
        if (done) done();
    };
    return e;
}

Seams::CustomScoreBarEntry defaultScoreBar() {
    Seams::CustomScoreBarEntry e;
    e.create = [] {
        Seams::record("CustomScoreBar", "CustomScoreBar.create", {});
        return Seams::View();
    };
    e.play = [](const Seams::View& v, float x, float y, float value) {
        Seams::record("CustomScoreBar", "CustomScoreBar.play", {v, x, y, value});
    };
    return e;
}

// Runs reset() at each engine reset, so recorded calls and directly assigned entries do not carry
// over to the next engine run.
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { Seams::reset(); }), true);
} // namespace

// These definitions must stay above kDefaults. Objects of one source file are initialized from top
// to bottom, and kDefaults assigns to all these functions through reset().
std::function<void(std::any, Seams::Done)> Seams::Panel_gongxihuode;
std::function<void(DialogContext)> Seams::PanelDialog;
std::function<void(std::any, Seams::Done)> Seams::PanelItemGet;
std::function<void(std::any)> Seams::Panel_shengji;
std::function<void(std::any)> Seams::Panel_baoxiang;
std::function<void()> Seams::Panel_shop;
std::function<void()> Seams::Panel_shop_juese;
std::function<void(std::any)> Seams::Panel_gongxijiesuo;
std::function<void()> Seams::Panel_miji;
std::function<void(std::any)> Seams::PanelGame;
std::function<void(std::vector<std::string>, int, std::function<void(int)>)> Seams::EditorList_openList;
std::function<void()> Seams::Panel_zanting;
std::function<void(std::function<void()>)> Seams::Panel_gamebox;
std::function<void()> Seams::Panel_tower_select;
std::function<void()> Seams::Panel_zhuejiemian;
std::function<void(std::shared_ptr<plat::Texture>)> Seams::PanelShare;
std::function<void()> Seams::mgrAlert_alertGameDebug;
std::function<std::optional<std::vector<std::string>>()> Seams::mgrDailyQuest_getUnfinishedDaily;
Seams::IconAnimEntry Seams::IconAnim;
std::function<void(const std::string&, int, plat::Vec2)> Seams::ViewTipIcon;
Seams::CustomScoreBarEntry Seams::CustomScoreBar;
Seams::KVHttpEntry Seams::KVHttp;
std::function<void(const std::string&, plat::Vec3, int, float)> Seams::GEffect;
Seams::KVStatisManagerEntry Seams::KVStatisManager;
Seams::mgrGuideEntry Seams::mgrGuide;
Seams::KVAdvManagerEntry Seams::KVAdvManager;
Seams::BattleEntries Seams::battle;
std::function<void(std::any, Seams::Done)> Seams::Panel_guanqia;
std::function<void()> Seams::Panel_PaTaStart;
std::function<void()> Seams::Panel_PaTaSelect;
std::function<void()> Seams::Panel_chengjiu;
std::function<void()> Seams::Panel_daojuqianghua;
std::function<void()> Seams::Panel_DailyQuest;
std::function<void()> Seams::Panel_Store;
std::function<void()> Seams::Panel_qiandao;
std::function<void()> Seams::PanelCdKey;
std::function<void()> Seams::PanelAgeTip;
std::function<void()> Seams::mgrOnlineRewards_collect;
std::function<void()> Seams::DebugMain;

namespace {
// The default bodies are in place before main runs.
[[maybe_unused]] const bool kDefaults = (Seams::reset(), true);
} // namespace

// Returns the live list, not a copy: later calls appear in it, and a new record or a clear can
// invalidate iterators and element references taken from it.
const std::vector<SeamCall>& Seams::calls() {
    return callList();
}

// Compares the full entry name, so "IconAnim.create" matches but "IconAnim" alone does not. The
// result is a copy in call order, empty when there was no such call.
std::vector<SeamCall> Seams::callsOf(const std::string& name) {
    std::vector<SeamCall> out;
    for (const SeamCall& c : callList())
        if (c.name == name) out.push_back(c);
    return out;
}

// Forgets the calls but not which names were logged, so no log line is repeated because of it.
void Seams::clearCalls() {
    callList().clear();
}

// cls decides whether to log and name is what the list stores. IconAnim.create followed by
// IconAnim.setUrl logs one line for "IconAnim" but stores two calls.
void Seams::record(const std::string& cls, const std::string& name, std::vector<std::any> args) {
    if (logged().insert(cls).second) plat::Log::info(cls + " is not built yet");
    // The arguments live in the list until clearCalls or reset, so a shared pointer among them
    // keeps its object alive that long. Reading one back needs std::any_cast with the exact stored
    // type, such as std::string for a url.
    callList().push_back(SeamCall{name, std::move(args)});
}

// Puts each layer back in order: defaults first, then the addDefaults installers, then the fill
// installers. The call list is emptied first, so whatever the installers record remains in it.
void Seams::reset() {
    callList().clear();
    logged().clear();
    Panel_gongxihuode = [](std::any ctx, Done cb) { noScreen("Panel_gongxihuode", std::move(ctx), cb); };
    // Nobody answers a dialog that is not shown: neither answer runs.
    PanelDialog = [](DialogContext ctx) { record("PanelDialog", "PanelDialog", {std::move(ctx)}); };
    PanelItemGet = [](std::any ctx, Done cb) { noScreen("PanelItemGet", std::move(ctx), cb); };
    Panel_shengji = [](std::any ctx) { record("Panel_shengji", "Panel_shengji", {std::move(ctx)}); };
    Panel_baoxiang = [](std::any ctx) { record("Panel_baoxiang", "Panel_baoxiang", {std::move(ctx)}); };
    Panel_shop = [] { record("Panel_shop", "Panel_shop", {}); };
    Panel_shop_juese = [] { record("Panel_shop_juese", "Panel_shop_juese", {}); };
    Panel_gongxijiesuo = [](std::any ctx) {
        record("Panel_gongxijiesuo", "Panel_gongxijiesuo", {std::move(ctx)});
    };
    Panel_miji = [] { record("Panel_miji", "Panel_miji", {}); };
    PanelGame = [](std::any ctx) { record("PanelGame", "PanelGame", {std::move(ctx)}); };
    // Nobody picks from a list that is not shown: onPick does not run.
    EditorList_openList = [](std::vector<std::string> labels, int width, std::function<void(int)>) {
        record("EditorList", "EditorList.openList", {std::move(labels), width});
    };
    Panel_zanting = [] { record("Panel_zanting", "Panel_zanting", {}); };
    // The box screen is not shown, so it never closes: the callback does not run.
    Panel_gamebox = [](std::function<void()>) { record("Panel_gamebox", "Panel_gamebox", {}); };
    Panel_tower_select = [] { record("Panel_tower_select", "Panel_tower_select", {}); };
    Panel_zhuejiemian = [] { record("Panel_zhuejiemian", "Panel_zhuejiemian", {}); };
    // The picture is not kept: it is released here.
    PanelShare = [](std::shared_ptr<plat::Texture>) { record("PanelShare", "PanelShare", {}); };
    mgrAlert_alertGameDebug = [] { record("mgrAlert.alertGameDebug", "mgrAlert.alertGameDebug", {}); };
    // The answer is an empty optional, which a caller can tell apart from a list with no quests in
    // it.
    mgrDailyQuest_getUnfinishedDaily = [] {
        record("mgrDailyQuest", "mgrDailyQuest.getUnfinishedDaily", {});
        return std::optional<std::vector<std::string>>();
    };
    IconAnim = defaultIconAnim();
    ViewTipIcon = [](const std::string& itemId, int amount, V2 gPos) {
        record("ViewTipIcon", "ViewTipIcon", {itemId, amount, gPos});
    };
    CustomScoreBar = defaultScoreBar();
    GEffect = [](const std::string& url, V3 pos, int order, float time) {
        record("GEffect", "GEffect", {url, pos, order, time});
    };
    KVHttp.scrambleMask = [](const std::string& body) -> std::uint8_t {
        record("KVHttp.scrambleMask", "KVHttp.scrambleMask", {body});
        return 0;
    };
    // The texts are stored as std::optional<std::string>, so a text that was not given stays
    // distinct from an empty one.
    KVStatisManager.reportTesselResultWithFailMsg = [](std::optional<std::string> text,
                                                       std::optional<std::string> failMsg) {
        record("KVStatisManager", "KVStatisManager.reportTesselResultWithFailMsg",
               {std::move(text), std::move(failMsg)});
    };
    // This answer and the one of isGuiding belong together: all guides finished and none running,
    // so callers proceed as if there were no guide.
    mgrGuide.isAllGuideFinished = [] {
        record("mgrGuide", "mgrGuide.isAllGuideFinished", {});
        return true;
    };
    mgrGuide.isGuiding = [] {
        record("mgrGuide", "mgrGuide.isGuiding", {});
        return false;
    };
    KVAdvManager.startWork = [] { record("KVAdvManager", "KVAdvManager.startWork", {}); };
    // Returns false and neither records nor calls the end callback, so a caller must not count on
    // it after a false result.
    KVAdvManager.openAdv = [](std::optional<std::string> advId, const std::string& dataJson,
                              KVAdvManagerEntry::OnEnd) {
        record("KVAdvManager", "KVAdvManager.openAdv", {std::move(advId), dataJson});
        return false;
    };
    KVAdvManager.closeAdv = [](std::optional<std::string> advId, bool byUser) {
        record("KVAdvManager", "KVAdvManager.closeAdv", {std::move(advId), byUser});
    };
    KVAdvManager.clickAdv = [](std::optional<std::string> advId) {
        record("KVAdvManager", "KVAdvManager.clickAdv", {std::move(advId)});
    };
    Panel_guanqia = [](std::any ctx, Done cb) { noScreen("Panel_guanqia", std::move(ctx), cb); };
    Panel_PaTaStart = [] { record("Panel_PaTaStart", "Panel_PaTaStart", {}); };
    Panel_PaTaSelect = [] { record("Panel_PaTaSelect", "Panel_PaTaSelect", {}); };
    Panel_chengjiu = [] { record("Panel_chengjiu", "Panel_chengjiu", {}); };
    Panel_daojuqianghua = [] { record("Panel_daojuqianghua", "Panel_daojuqianghua", {}); };
    Panel_DailyQuest = [] { record("Panel_DailyQuest", "Panel_DailyQuest", {}); };
    Panel_Store = [] { record("Panel_Store", "Panel_Store", {}); };
    Panel_qiandao = [] { record("Panel_qiandao", "Panel_qiandao", {}); };
    PanelCdKey = [] { record("PanelCdKey", "PanelCdKey", {}); };
    PanelAgeTip = [] { record("PanelAgeTip", "PanelAgeTip", {}); };
    mgrOnlineRewards_collect = [] { record("mgrOnlineRewards", "mgrOnlineRewards.collect", {}); };
    DebugMain = [] { record("DebugMain", "DebugMain", {}); };
    // Replaces the whole group with a fresh BattleEntries, which also drops entries set by
    // installers; the loops below put those back.
    battle = BattleEntries{};
    battleLogged().clear();
    // Installers must not call addDefaults or fill themselves, since that would grow a vector
    // while it is being walked here.
    for (auto& install : defaults())
        install();
    // Last, so that what was filled in replaces any default set above.
    for (auto& install : fills())
        install();
}

// Lets each battle name be logged once more; the recorded calls stay.
void Seams::newBattle() {
    battleLogged().clear();
}

// Runs the installer now and remembers it for later resets. An empty function is ignored, because
// calling it would throw.
void Seams::addDefaults(std::function<void()> install) {
    if (!install) return;
    install();
    defaults().push_back(std::move(install));
    // The new defaults may have overwritten an entry that was already filled. If a fill had set
    // Panel_shop and this installer sets it too, running the fills again brings the filled one
    // back. A fill installer must therefore bear being run many times.
    for (auto& fillIn : fills())
        fillIn();
}

// Logs by the full name instead of a class name, and once per battle rather than once per reset.
// The calls join the same list as those of record.
void Seams::recordBattle(const std::string& name, std::vector<std::any> args) {
    if (battleLogged().insert(name).second) plat::Log::info(name + " is not built yet");
    callList().push_back(SeamCall{name, std::move(args)});
}

// Takes effect at once and again after each reset or addDefaults. Installers run in the order they
// were added, so when two set the same entry the later one wins.
void Seams::fill(std::function<void()> install) {
    if (!install) return;
    install();
    fills().push_back(std::move(install));
}
