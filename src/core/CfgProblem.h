#pragma once
// What the configuration loader notices while it reads a file.
#include <string>
#include <vector>

struct CfgProblem {
    std::string table;  // empty for the file itself
    std::string row;    // row key ("id" for keyed, "id[2]" for grouped, "[2]" for the list)
    std::string field;
    std::string message;
    bool fatal = false;  // the load reports failure
};

namespace db_d {
struct TableInfo;

struct CfgLoadCtx {
    std::string file;
    std::vector<CfgProblem> problems;
    bool failed = false;

    void report(std::string table, std::string row, std::string field, std::string message, bool fatal);
    // The problem as one log line: "<file>: table t, row r, field f: message".
    std::string describe(const CfgProblem& p) const;
};
}  // namespace db_d
