// Temporary random source of the core library until the engine generator is available.
#pragma once

#include <cstdint>

namespace randomsrc {

void seed(uint32_t s);
float value();                          // [0, 1] inclusive
float range(float min, float max);      // inclusive
int rangeInclusive(int min, int max);   // min <= max

} // namespace randomsrc
