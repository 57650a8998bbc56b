#pragma once
/// For tests that drive the engine's flat exports as the managed host does: the host's first steps (the bridge
/// attached, the object registry started, the clock at 0, the stock "core" and "jat" roots and the user folder
/// mapped), and the check after each call that no export's guard caught an error (one that did fails the test
/// with the step's name and the guard's message, and is cleared).

#include <filesystem>

namespace dornel::test {

/// The host's first steps; fails the test when the stock assets are not built.
void startLikeTheHost(const std::filesystem::path& userFolder);
void expectNoBridgeError(const char* step);

}  // namespace dornel::test
