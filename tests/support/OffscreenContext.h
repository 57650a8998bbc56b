#pragma once
/// The static device context made current and created off screen for a test or a benchmark, the way the host
/// makes it: the mode, the render core's context hooks, the stock asset roots, the current target read back and
/// the main camera placed over the whole target. `createOffscreen` answers the creation error for benchmarks;
/// `openOffscreen` fails the running test instead (call it under ASSERT_NO_FATAL_FAILURE where set-up goes on).

#include "context/ContextMode.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace dornel::test {

/// A windowed mode of the client size, 32 bits at 60 Hz; resizable and closable when asked.
corelib::ContextMode windowedMode(int width, int height, bool resizable = false);

/// Makes the static context current, creates it off screen and marks it created without a splash; answers the
/// creation error, or null.
const char* createOffscreen(const char16_t* title, corelib::ContextMode mode);
const char* createOffscreen(const char16_t* title, int width, int height);
/// The same for a test: a creation error fails it.
void openOffscreen(const char16_t* title, corelib::ContextMode mode);
void openOffscreen(const char16_t* title, int width, int height);
/// Destroys the static context and leaves no context current.
void closeOffscreen();

/// The render core's context hooks: shaders, textures, vertex arrays, the render manager and the HDR chain.
void installRenderCoreHooks();

/// Maps a path root ("core", "jat", ...) to its generated assets below the current folder.
void mapStockAssets(const char16_t* root = u"core");
/// Maps a path root to the folders, searched in order.
void mapFolders(const char16_t* root, const std::vector<std::filesystem::path>& folders);

/// The current target's colour as blue, green, red, alpha bytes, top row first.
std::vector<uint8_t> readBgra(int width, int height);
/// The same, a pixel a word: 0xRRGGBB with the alpha dropped.
std::vector<uint32_t> readRgb(int width, int height);
/// The same, a pixel a word: 0xAARRGGBB.
std::vector<uint32_t> readArgb(int width, int height);
/// The depth stored in the current target's depth buffer at a pixel.
float readDepth(int x, int y);
/// Pixels that are not 0.
int countNonZero(const std::vector<uint32_t>& pixels);
/// Pixels that are not 0 in the columns x0..x1 and rows y0..y1 (both inclusive) of a picture width across.
int countNonZero(const std::vector<uint32_t>& pixels, int width, int x0, int x1, int y0, int y1);

/// The main camera over the whole width x height target with a perspective of fov degrees across, at eye
/// looking along nose (right derived from nose and up unless given). Not yet loaded into the context.
void placeCamera(int width, int height, float fov, float zNear, float zFar, const double eye[3], const float nose[3],
                 const float up[3], const float* right = nullptr);

}  // namespace dornel::test
