// The battle's layer plan: which layers collide. The director applies it at battle start.
#pragma once

#include <string>
#include <vector>

struct BattleLayers {
    struct Pair {
        std::string a, b;
    };
    // The pairs that collide; every other pair is off. A layer that is in no pair (such as
    // "Shop") still answers rays, which read masks, not the matrix.
    static const std::vector<Pair>& pairs();
    // Sets the engine's collision matrix to the plan.
    static void apply();
};
