// Heap allocations of the benchmark process, counted by its replacement operator new.
#pragma once

namespace nwbench {

// Allocations made so far.
long allocCount();

} // namespace nwbench
