/*
 * Reads the configuration text once and publishes it as the global tables. init gets the text
 * through a callback, while initFromText and initFromFile have it at hand. Each first load ends in
 * complete, which parses into a local AllDbType, passes it to db::setAllDbs, logs the problems and
 * dispatches CFG_LOAD_FINISH. The static loaded and success_ hold the outcome, so later calls
 * answer from them without reading again until reset.
 */
#include "core/CfgLoader.h"

#include "core/CfgLoadImpl.h"
#include "core/KVEventDispatcher.h"
#include "core/ResLoader.h"
#include "core/Tools.h"
#include "platform/data/Fmt.h"
#include "platform/sys/Log.h"

#include <fstream>
#include <sstream>
#include <unordered_set>

namespace {

// The engine's wall clock, so that a run on a fake clock logs the same times every time.
double nowMs() {
    return static_cast<double>(Tools::nowMillisecond());
}

std::string secondsText(double ms) {
    return plat::Fmt::toString(static_cast<float>(ms / 1000.0));
}

} // namespace

bool CfgLoader::parse(std::string_view text, db::AllDbType& out, db_d::CfgLoadCtx& ctx) {
    using db_d::Json;
    // Duplicate keys of the root and of a table: the first one is kept.
    std::unordered_set<std::string> rootKeys, tableKeys;
    std::string currentTable;
    bool skipping = false; // inside a table that stood twice
    // `depth` counts the containers open around the event: 1 for the root's keys, 2 for a table's.
    auto onEvent = [&](int depth, Json::parse_event_t ev, Json& parsed) -> bool {
        if (ev != Json::parse_event_t::key) return true;
        if (depth == 1) {
            currentTable = parsed.get<std::string>();
            tableKeys.clear();
            // insert yields false for a name seen before. Returning false for a key event drops
            // its value, but the events inside that value still arrive, so skipping keeps its keys
            // out of tableKeys and out of the reports.
            skipping = !rootKeys.insert(currentTable).second;
            if (skipping)
                ctx.report(currentTable, "", "", "table stands twice; the first one is kept", false);
            return !skipping;
        }
        // Tables that are objects have their row keys at depth 2; the field names of rows in an
        // array table come at depth 3 and pass through.
        if (depth == 2 && !skipping) {
            const std::string& k = parsed.get_ref<const std::string&>();
            if (!tableKeys.insert(k).second) {
                ctx.report(currentTable, k, "", "duplicate key; the first row is kept", false);
                return false;
            }
        }
        return true;
    };
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Json root;
    try {
        root = Json::parse(text.begin(), text.end(), onEvent, false);
    } catch (const std::exception& e) {
        ctx.report("", "", "", std::string("not JSON: ") + e.what(), true);
        return false;
    }
    if (root.is_discarded()) {
        ctx.report("", "", "", "not JSON", true);
        return false;
    }
    if (!root.is_object()) {
        ctx.report("", "", "", "expected an object of tables, found " + std::string(db_d::jsonTypeName(root)),
                   true);
        return false;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        const db_d::TableInfo* t = db_d::findTable(it.key());
        if (!t) {
            ctx.report(it.key(), "", "", "names no table; skipped", false);
            continue;
        }
        // A table that throws counts as a fatal problem, but the loop goes on with the next table.
        try {
            t->load(out, it.value(), *t, ctx);
        } catch (const std::exception& e) {
            ctx.report(std::string(t->name), "", "", std::string("unreadable: ") + e.what(), true);
        }
    }
    for (const db_d::TableInfo& t : db_d::allTables())
        if (!root.contains(t.name))
            ctx.report(std::string(t.name), "", "", "table missing; it stays empty", false);
    mergeAdv(out, &ctx);
    return !ctx.failed;
}

void CfgLoader::mergeAdv(db::AllDbType& all, db_d::CfgLoadCtx* ctx) {
    for (const auto& e : all.adv_banner_int_db) {
        // add returns null for a key already present, so the copy is dropped; without a ctx this
        // happens silently.
        if (!all.adv_db.add(e.key, db_d::convertType<db_d::adv_db>(e.value)) && ctx)
            ctx->report("adv_banner_int_db", e.key, "advName",
                        "key also stands in adv_db; the adv_db row is kept", false);
    }
}

bool CfgLoader::complete(const std::string* text) {
    bool ok = false;
    problems_.clear();
    if (text) {
        db_d::CfgLoadCtx ctx;
        ctx.file = CFG_PATH;
        db::AllDbType root;
        double t0 = nowMs();
        ok = parse(*text, root, ctx);
        double t1 = nowMs();
        // Done even when parse failed: whatever did load replaces the old tables, and text that is
        // not JSON replaces them with empty ones.
        db::setAllDbs(std::move(root));
        plat::Log::info("decode cfg cost time:" + secondsText(t1 - t0));
        plat::Log::info("init cfg cost time:" + secondsText(nowMs() - t1));
        for (const CfgProblem& p : ctx.problems) {
            if (p.fatal)
                plat::Log::error(ctx.describe(p));
            else
                plat::Log::warn(ctx.describe(p));
        }
        problems_ = std::move(ctx.problems);
    } else {
        plat::Log::error(std::string("can't load ") + CFG_PATH);
    }
    // Both flags are set before the dispatch, so a listener that calls init gets the result at
    // once instead of starting a second load.
    success_ = ok;
    loaded = true;
    KVEventDispatcher::DispatchEventImm(BASE_MSG::CFG_LOAD_FINISH);
    return ok;
}

void CfgLoader::init(SuccessCallback callback) {
    if (loaded) {
        if (callback) callback(success_);
        return;
    }
    // Even an empty callback is queued, since the size of the queue is what marks a load as under
    // way.
    waiting_.push_back(std::move(callback));
    if (waiting_.size() > 1) return; // a load is under way
    auto finish = [](const std::string* text) {
        // initFromText or initFromFile may have completed while this text was on its way; their
        // result is then passed on and this text is ignored.
        bool ok = loaded ? success_ : complete(text);
        std::vector<SuccessCallback> waiting = std::move(waiting_);
        waiting_.clear();
        for (SuccessCallback& cb : waiting)
            if (cb) cb(ok);
    };
    if (textSource) {
        textSource(CFG_PATH, finish);
        return;
    }
    ResLoader::loadRes<plat::TextAsset>(CFG_PATH, [finish](std::shared_ptr<plat::TextAsset> asset) {
        if (!asset) return finish(nullptr);
        std::string text = asset->text();
        finish(&text);
    });
}

bool CfgLoader::initFromText(const std::string* text) {
    if (loaded) return success_;
    return complete(text);
}

bool CfgLoader::initFromFile(const std::string& path) {
    if (loaded) return success_;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened still counts as a completed load: loaded is set, and later
    // calls return false until reset.
    if (!in) return complete(nullptr);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    return complete(&text);
}

void CfgLoader::reset() {
    loaded = false;
    waiting_.clear();
    success_ = false;
    problems_.clear();
    db::setAllDbs(db::AllDbType{});
}
