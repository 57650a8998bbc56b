#pragma once
/// The operator-new calls of this program so far; the benchmarks of the frame replace the global operator
/// new of their own program (not of the library) to count them.
#include <cstdint>

namespace dornel::bench {
uint64_t allocationCount();
}  // namespace dornel::bench
