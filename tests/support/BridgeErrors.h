#pragma once
/// For tests that drive the engine's flat exports as the managed host does: an error that an export's guard
/// caught fails the test with the step's name and the guard's message, and is cleared.

namespace dornel::test {

void expectNoBridgeError(const char* step);

}  // namespace dornel::test
