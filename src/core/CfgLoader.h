#pragma once
// Loads "Assets/Game/cfg/allCfgDb.json" into db's tables.
#include "core/CfgProblem.h"
#include "core/db.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CfgLoader {
public:
    using SuccessCallback = std::function<void(bool)>;
    // Hands the text asset of a key to `done` (null when it did not arrive). The start-up
    // code points it at the resource loader.
    using TextSource = std::function<void(const std::string& key, std::function<void(const std::string* text)> done)>;

    static constexpr const char* CFG_PATH = "Assets/Game/cfg/allCfgDb.json";

    // False until the first load has completed (successfully or not).
    static inline bool loaded = false;
    static inline TextSource textSource;

    // Loads once; calls during the load wait for it, later calls answer with its result at once.
    static void init(SuccessCallback callback);
    // The same with the text already at hand (null: the asset did not arrive).
    static bool initFromText(const std::string* text);
    static bool initFromFile(const std::string& path);

    // Parses a whole file into `out` and merges the advert tables; pure (no log, no globals).
    // False when the text is not JSON or a table or row has the wrong shape; what loaded stays.
    static bool parse(std::string_view text, db::AllDbType& out, db_d::CfgLoadCtx& ctx);
    // Adds a copy of every adv_banner_int_db row to adv_db, after adv_db's own rows.
    static void mergeAdv(db::AllDbType& all, db_d::CfgLoadCtx* ctx = nullptr);

    static bool lastSuccess() { return success_; }
    // What the last load noticed (shape and type errors, duplicates, key mismatches).
    static const std::vector<CfgProblem>& problems() { return problems_; }

    // Forgets the loaded tables (tests).
    static void reset();

private:
    static bool complete(const std::string* text);
    static inline bool success_ = false;
    static inline std::vector<CfgProblem> problems_;
    static inline std::vector<SuccessCallback> waiting_;
};
