#pragma once
// Static access to the loaded configuration tables, the remote-configuration holder
// (tessel_db), the battle constants (game_cnf) and the advert point names.
#include "core/db_d.h"

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class db {
public:
    using AllDbType = db_d::AllDbType;

    // A static field of a holder, reached by name.
    struct StaticField {
        std::string_view name;
        db_d::FieldKind kind;
        void* ptr;
    };

    // The loaded root; every table is empty until the loader stores one.
    static AllDbType& allDbs() { return _allDbs; }
    static void setAllDbs(AllDbType&& root) { _allDbs = std::move(root); }

#include "core/db_gen.inc"

private:
    static inline AllDbType _allDbs;
};

#include "core/db_static_fields.inc"
