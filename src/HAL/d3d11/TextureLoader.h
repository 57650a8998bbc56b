#pragma once
/// The texture loader of the streaming cache: it reads a cached file at the entry's level (DDS files from
/// the level's mip on, TGA files whole) and builds the texture with the texture manager. Loads are made at
/// once by `Post`, on the render thread; a worker thread serves plain file reads handed to it (`Hand`),
/// in rounds of 10 ms, and `SFS_UnMount` waits while it reads. The render queue starts and stops it. A load
/// that fails (a missing or damaged file, another kind of file)
/// is logged and leaves the entry without a new texture, showing what it showed before.

#include <cstdint>
#include <vector>

namespace corelib {

struct TextureCacheEntry;

/// The head of an image record: the reader's pixel-format code, the full width and height, the number of
/// levels held, and the width and height of the first level held; the levels follow one after another.
struct TextureImageHead {
    uint32_t code, fullWidth, fullHeight, levels, width, height;
};

struct TextureLoadRequest {
    char fileName[256] = {};
    std::vector<uint8_t> image;  ///< a head and its levels, or a plain file's bytes
    uint32_t fileSize = 0;
    TextureCacheEntry* entry = nullptr;  ///< null for a plain file read
    bool failed = false;                 ///< nothing was built and nothing will be
};

class TTextureLoader {
public:
    static constexpr int kSleepMs = 10;

    static void Start();
    /// Ends the worker (waiting for it) and forgets the requests' lists.
    static void Stop();
    /// Loads the entry's file at once and keeps the request in flight until the cache swaps it in.
    static TextureLoadRequest* Post(TextureCacheEntry* entry);
    /// Takes what the worker finished, and drops cancelled requests.
    static void Collect();
    /// True when the request was in flight and is freed now; else it is dropped once the worker is done.
    static bool Cancel(TextureLoadRequest* request);
    /// Takes a request the cache has swapped in out of the in-flight list and frees it.
    static void Finish(TextureLoadRequest* request);
    /// True for a plain file read (the bytes are in `image`); false once an entry's load has run.
    static bool Load(TextureLoadRequest& request);
    /// A plain file read for the worker (for tests and tools).
    static void Hand(TextureLoadRequest* request);
    /// Requests the worker has finished and Collect moved in flight, taken by the caller.
    static std::vector<TextureLoadRequest*> TakeFinishedReads();
    static bool Running();
};

}  // namespace corelib
