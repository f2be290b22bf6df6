// Test helpers of the battle: the step log of a frame.
#pragma once

#include <string>
#include <vector>

class GameManager;

namespace nwtest {

// What the battle's parts did in a frame, in order, while a test listens ("hero", "monster 8101", ...).
struct StandInLog {
    static inline std::vector<std::string>* steps = nullptr;
    static void note(const char* kind, const std::string& id = {}) {
        if (steps) steps->push_back(id.empty() ? std::string(kind) : std::string(kind) + " " + id);
    }
};

// Notes each monster of the director's pass as "monster <row id>" before its step.
void noteMonsterPass(GameManager& gm);

} // namespace nwtest
