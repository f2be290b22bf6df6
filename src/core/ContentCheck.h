#pragma once
// The content validator: loads an assets root's configuration with the real loader and
// reports every problem with its table, row and field.
#include "core/CfgProblem.h"

#include <cstdint>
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

// One part a weapon or bullet kind (or a view component) binds in its view template: a child found
// by name anywhere below the root ("item/View" names a child of a child); when `sequence` is given,
// an animation with frames of that name in the first sprite-sheet player at or below the child (the
// root when `child` is empty); when `component` is given, a component of that type at or below it
// ("BoxCollider|CircleCollider" accepts either).
struct KindPart {
    std::string child;
    std::string sequence;
    std::string component;
};
const std::vector<KindPart>& weaponKindParts(int32_t classId);
const std::vector<KindPart>& bulletKindParts(int32_t classId);
// What `parts` and the view components the template holds need and the template (a parsed "tpl/1"
// document's text) lacks, one line each (such as "child \"col\"" or "animation \"idle\" of
// \"heroView\""). A text that is not a template gives the single line "not a template".
std::vector<std::string> missingKindParts(const std::string& templateText, const std::vector<KindPart>& parts);

// `assetsRoot` holds "Game/cfg/allCfgDb.json" and "Game/cfg/skill_data.json".
ContentReport checkContent(const std::string& assetsRoot);

// The SDK runtime's local configuration ("resources/cConfig.json" under the assets root): an
// object whose values match their key's type prefix, whose remote defaults are texts that convert
// by their own prefix and whose addresses are absolute http(s) URLs. Problems carry the table
// "cConfig", the key as row and, for a default, its key as field.
void checkSdkConfigText(const std::string& text, std::vector<CfgProblem>& problems);

// Prints the report; 0 when nothing is wrong, 1 otherwise.
int runContentCheck(const std::string& assetsRoot, std::ostream& out);
