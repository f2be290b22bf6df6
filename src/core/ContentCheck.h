#pragma once
// The content validator: loads an assets root's configuration with the real loader and
// reports every problem with its table, row and field.
#include "core/CfgProblem.h"

#include <iosfwd>
#include <string>
#include <vector>

struct ContentReport {
    std::vector<CfgProblem> problems;
    std::vector<std::string> summary;  // counts and minimums, one line each
    std::vector<std::string> warnings; // doubtful content that still runs (no failure)
    std::vector<std::string> notes;    // what could not be checked (no failure)
    bool ok() const { return problems.empty(); }
};

// `assetsRoot` holds "Game/cfg/allCfgDb.json" and "Game/cfg/skill_data.json".
ContentReport checkContent(const std::string& assetsRoot);

// The SDK runtime's local configuration ("resources/cConfig.json" under the assets root): an
// object whose values match their key's type prefix, whose remote defaults are texts that convert
// by their own prefix and whose addresses are absolute http(s) URLs. Problems carry the table
// "cConfig", the key as row and, for a default, its key as field.
void checkSdkConfigText(const std::string& text, std::vector<CfgProblem>& problems);

// Prints the report; 0 when nothing is wrong, 1 otherwise.
int runContentCheck(const std::string& assetsRoot, std::ostream& out);
