#pragma once
/// Counts heap allocations of this test program: the engine's allocator and every operator new (the
/// engine's allocator alone under AddressSanitizer and ThreadSanitizer).

#include <cstdint>

namespace dornel::test {

/// Allocations made so far, by the engine's allocator and by operator new together.
uint64_t allocationCount();

}  // namespace dornel::test
