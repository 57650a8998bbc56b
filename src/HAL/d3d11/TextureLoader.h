#pragma once
/// The texture loader of the streaming cache: it reads a cached file at the entry's level (DDS files from
/// the level's mip on, TGA files whole), converts it to the texture's pixels, makes the mip chain a single
/// level asks for, and builds the texture with the texture manager. An entry's first texture is loaded at
/// once by `Post`, on the calling thread. A reload (`Queue`) is read, converted and given its chain by the
/// worker thread; the render thread's `Collect` builds the texture from the ready levels, and the cache
/// swaps it in. The worker also serves plain file reads handed to it (`Hand`), in rounds of 10 ms, and
/// `SFS_UnMount` waits while it reads. The render queue starts and stops it. A load that fails (a missing
/// or damaged file, another kind of file) is logged and leaves the entry without a new texture, showing
/// what it showed before.
///
/// A queued request belongs to the worker from `Queue` until `Collect` brings it back: the render thread
/// reads none of its fields in between, and the worker touches nothing but the request (not its entry).

#include <cstdint>
#include <vector>

namespace corelib {

struct TextureCacheEntry;

/// The head of an image record: the reader's pixel-format code, the full width and height, the number of
/// levels held, and the width and height of the first level held; the levels follow one after another.
struct TextureImageHead {
    uint32_t code, fullWidth, fullHeight, levels, width, height;
};

/// What the entry's parameters ask of a loaded image, taken when the load is posted.
struct TextureImageShaping {
    bool clearBorder = false;  ///< the first level's border alpha becomes the colour's top byte
    uint32_t borderColour = 0;
    bool makeChain = false;  ///< a single level of 32-bit pixels gets its whole mip chain
};

struct TextureLoadRequest {
    char fileName[256] = {};
    std::vector<uint8_t> image;  ///< a head and its levels, or a plain file's bytes
    uint32_t fileSize = 0;
    TextureCacheEntry* entry = nullptr;  ///< null for a plain file read
    int32_t level = 0;                   ///< the level the load starts from, taken when posted
    TextureImageShaping shaping;
    bool failed = false;                 ///< nothing was built and nothing will be
    bool finished = false;               ///< the load has run and is back on the render thread
};

class TTextureLoader {
public:
    static constexpr int kSleepMs = 10;

    static void Start();
    /// Ends the worker (waiting for it), frees the cancelled requests (nothing else holds them) and forgets
    /// the requests' lists.
    static void Stop();
    /// Loads the entry's file at once and keeps the request in flight until the cache swaps it in.
    static TextureLoadRequest* Post(TextureCacheEntry* entry);
    /// Hands the entry's load to the worker (at once, as `Post`, when no loader runs); `Collect` builds
    /// its texture once the worker has read it.
    static TextureLoadRequest* Queue(TextureCacheEntry* entry);
    /// Takes what the worker finished, builds the textures of the entries' loads among it, and drops
    /// cancelled requests.
    static void Collect();
    /// True when the request was in flight and is freed now; else it is dropped once the worker is done.
    static bool Cancel(TextureLoadRequest* request);
    /// Takes a request the cache has swapped in out of the in-flight list and frees it.
    static void Finish(TextureLoadRequest* request);
    /// True for a plain file read (the bytes are in `image`); false once an entry's image is read and
    /// shaped (its texture is built by the caller of `Post` or by `Collect`).
    static bool Load(TextureLoadRequest& request);
    /// A plain file read for the worker (for tests and tools).
    static void Hand(TextureLoadRequest* request);
    /// Requests the worker has finished and Collect moved in flight, taken by the caller.
    static std::vector<TextureLoadRequest*> TakeFinishedReads();
    static bool Running();
};

}  // namespace corelib
