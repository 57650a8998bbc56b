/*
 * Reads texture files into one flat record, a `TextureImageHead` followed by the levels, and turns
 * records into textures. `Post` does it all on the calling thread; `Queue` leaves reading and
 * shaping to a worker, which never builds a texture. A queued request goes through `inbox`,
 * `handedOver`, `working`, `done` and `inFlight`, and `Collect` has to be called regularly, as it
 * hands requests to the worker and takes the results back. A request without an entry is a plain
 * file read and ends in `TakeFinishedReads`.
 */
#include "HAL/d3d11/TextureLoader.h"

#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/TextureManager.h"
#include "core/Error.h"
#include "core/LibraryEvents.h"
#include "file/File.h"
#include "image/DDSfile.h"
#include "image/ImageFileBase.h"
#include "image/ImageFormats.h"
#include "render/RenderStats.h"
#include "render/TexParameters.h"
#include "sfs/SFS.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>
#include <thread>

namespace corelib {
namespace {

// Written into the head of any image turned into 32-bit pixels, whatever the file stored. `shape`
// touches only records with this code, and `complete` creates them as HALFMT_R8G8B8A8.
constexpr uint32_t kPixelCode32 = IMF_BGRA32;

struct Loader {
    std::thread worker;
    std::mutex lock;
    std::atomic<bool> stop{false};
    // The lock guards `inbox`, `handedOver`, `working`, `done` and `cancelled`. `inFlight` belongs
    // to the render thread and is used without it. `working` is changed by the worker only, which
    // may therefore walk it unlocked.
    std::vector<TextureLoadRequest*> inbox, handedOver, working, done, inFlight, cancelled;
    std::vector<TextureLoadRequest*> arrived, cancelledSeen;  ///< the render thread's scratch of `Collect`
};

Loader* g_loader = nullptr;

bool erase(std::vector<TextureLoadRequest*>& list, TextureLoadRequest* request) {
    auto found = std::find(list.begin(), list.end(), request);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

int levelOf(const TextureCacheEntry& entry) { return static_cast<int>(entry.lod + 0.2f); }

bool contains(const std::vector<TextureLoadRequest*>& list, const TextureLoadRequest* request) {
    return std::find(list.begin(), list.end(), request) != list.end();
}

const char* extensionOf(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : "";
}

void copyName(char (&out)[256], const char* name) {
    if (std::strlen(name) > 255) {
        CoreERROR("textureload: too big name");
    }
    std::strcpy(out, name);
}

// The reference goes stale when the vector grows, so a head is written after the last level was
// added, or read by copy.
TextureImageHead& headOf(std::vector<uint8_t>& image) { return *reinterpret_cast<TextureImageHead*>(image.data()); }

/// The converter of a format that the DDS reader delivers only as stored bytes (alpha, and 32-bit pixels
/// blue first); null for the formats it converts itself.
RowConverter rawConverter(int code) {
    return code == IMF_A8 || code == IMF_BGRA32 ? RowConverterFor(code) : nullptr;
}

/// The levels of a DDS file from the entry's level on.
void readDds(TextureLoadRequest& request, int level) {
    std::lock_guard<std::recursive_mutex> hold(ImageLock());
    File file;
    file.Open(request.fileName);
    if (!file.IsOpen()) {
        CoreERROR("DDS: a call is out of place");
    }
    request.fileSize = static_cast<uint32_t>(file.FileLength());
    DDSfile dds(&picBuffSmall, &picBuffBig);
    if (dds.ParseHeader(&file) != 1) {
        CoreERROR("bad dds");
    }
    const int mips = std::max(dds.GetNumMips(), 1);
    // A short file gives its last level: level 5 of a file with 3 mips starts at mip 2.
    const int first = std::min(level, mips - 1);
    const int code = dds.GetFormat();
    const bool converted = code < IMF_DXT1;  // to 32-bit pixels, red first; the others keep their bytes
    request.image.assign(sizeof(TextureImageHead), 0);
    for (int mip = first; mip < mips; ++mip) {
        const size_t offset = request.image.size();
        if (!converted) {
            request.image.resize(offset + dds.GetNativeStoreSize(mip));
            dds.ReadMip(request.image.data() + offset, mip);
        } else if (RowConverter convert = rawConverter(code)) {
            std::vector<uint8_t> stored(dds.GetNativeStoreSize(mip));
            dds.ReadMip(stored.data(), mip);
            const size_t pixels = size_t(std::max(1, dds.GetWd() >> mip)) * std::max(1, dds.GetHg() >> mip);
            const size_t bytesPerPixel = code == IMF_A8 ? 1 : 4;
            request.image.resize(offset + pixels * 4);  // a short level leaves the rest zero
            convert(stored.data(), request.image.data() + offset,
                    static_cast<int>(std::min(pixels, stored.size() / bytesPerPixel)), nullptr);
        } else {
            const unsigned bytes = dds.GetStoreSize(mip);
            request.image.resize(offset + bytes);
            dds.ReadStrip(request.image.data() + offset, static_cast<int>(bytes), mip, 0);
        }
    }
    const auto width = static_cast<uint32_t>(dds.GetWd()), height = static_cast<uint32_t>(dds.GetHg());
    file.Close();
    // A 1024 x 512 file with 11 mips read from level 5 gives 6 levels beginning at 32 x 16, while
    // the full size stays 1024 x 512 for the cache's size estimate.
    headOf(request.image) = {converted ? kPixelCode32 : static_cast<uint32_t>(code), width, height,
                             static_cast<uint32_t>(mips - first), std::max(1u, width >> first),
                             std::max(1u, height >> first)};
}

/// Level 0 of a TGA file as 32-bit pixels.
void readTga(TextureLoadRequest& request) {
    // The level asked for plays no part: the whole image is read, and smaller levels can come only
    // from `shape`.
    uint32_t info[7] = {};
    std::unique_ptr<uint8_t[]> pixels;
    {
        std::lock_guard<std::recursive_mutex> hold(ImageLock());  // the shared scratch buffers
        pixels = I_TextureManager::OpenTextureImage(request.fileName, info);
    }
    const size_t bytes = size_t(info[0]) * info[1] * 4;
    request.image.assign(sizeof(TextureImageHead), 0);
    request.image.insert(request.image.end(), pixels.get(), pixels.get() + bytes);
    headOf(request.image) = {kPixelCode32, info[0], info[1], 1, info[0], info[1]};
}

/// The alpha of the first level's outermost rows and columns becomes the border colour's top byte.
void ClearBorderAlpha(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t colour) {
    // The colour's top byte goes to byte 3 of each border pixel: 0x80000000 writes 128. In a 4 x 4
    // level 12 of the 16 pixels change; a level one pixel wide changes as a whole.
    const auto alpha = static_cast<uint8_t>(colour >> 24);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (y == 0 || x == 0 || y + 1 == height || x + 1 == width) {
                pixels[(size_t(y) * width + x) * 4 + 3] = alpha;
            }
        }
    }
}

HALTexSamplerState samplerOf(const TexParameters_t* params) {
    HALTexSamplerState record;
    if (params) {
        record.address = params->sampler.address;
        record.magFilter = params->sampler.magFilter;
        record.minFilter = params->sampler.minFilter;
        record.mipFilter = params->sampler.mipFilter;
        record.maxAnisotropy = params->sampler.maxAnisotropy;
        record.srgb = params->sampler.srgb ? 1 : 0;
    }
    return record;
}

// Copied into the request when it is made, so the worker never reads the parameters, which the
// entry may drop meanwhile.
TextureImageShaping shapingOf(const TexParameters_t* params) {
    TextureImageShaping shaping;
    if (params) {
        shaping.clearBorder = params->needClearBorder != 0;
        shaping.borderColour = params->clearBorderColor;
        shaping.makeChain = params->downsizingAllowed != 0;
    }
    return shaping;
}

/// What the parameters ask of a read image: the clear border, then the chain of a single level (made from
/// the bordered level, as the texture manager would make it).
void shape(TextureLoadRequest& request) {
    // A copy, since `AppendMipChain` grows the image and would leave a reference dangling.
    const TextureImageHead head = headOf(request.image);
    if (head.code != kPixelCode32) {
        return;
    }
    if (request.shaping.clearBorder) {
        ClearBorderAlpha(request.image.data() + sizeof(TextureImageHead), head.width, head.height,
                         request.shaping.borderColour);
    }
    // A file with more mips gets here too when the read began at its last one, leaving a single
    // level.
    if (head.levels == 1 && request.shaping.makeChain) {
        const uint32_t levels = MipChainLevels(head.width, head.height);
        AppendMipChain(request.image, sizeof(TextureImageHead), head.width, head.height, 4, levels);
        headOf(request.image).levels = levels;
    }
}

/// Builds the texture of a shaped image record for its entry (on the render thread).
void complete(TextureLoadRequest& request) {
    // Follows the entry pointer, so it must not run for a cancelled request, whose entry may be
    // freed already; `Collect` checks that.
    TextureCacheEntry& entry = *request.entry;
    const TextureImageHead head = headOf(request.image);
    const uint8_t* data = request.image.data() + sizeof(TextureImageHead);
    entry.width = head.fullWidth;
    entry.height = head.fullHeight;
    const HALFORMAT format = head.code == kPixelCode32 ? HALFMT_R8G8B8A8 : HalFormatOfImage(static_cast<int>(head.code));
    I_Texture* texture = TexMan ? TexMan->CreateTextureWithData(data, format, 0, samplerOf(entry.params), head.width,
                                                                 head.height, 1, request.fileName, head.levels)
                                : nullptr;
    if (!texture) {
        WARNING("textureload: no texture could be built from %s", request.fileName);
        // Without this, `Swap` would find neither a texture nor a failure and report the entry as
        // loading for ever.
        request.failed = true;
        return;
    }
    if (g_pTextureCache) {
        g_pTextureCache->Completed(entry, texture, request.level);
    }
}

/// A load that has run: its texture is built unless the read failed; the cache may swap it in now.
void finish(TextureLoadRequest& request) {
    if (!request.failed) {
        complete(request);
    }
    request.image.clear();
    request.image.shrink_to_fit();
    request.finished = true;
}

// Copies what the load needs: name, level and shaping. From then on the worker only tests the
// entry pointer for null, so an entry may be freed while its file is being read.
TextureLoadRequest* newRequest(TextureCacheEntry* entry) {
    auto* request = new TextureLoadRequest;
    copyName(request->fileName, entry->fileName);
    request->entry = entry;
    request->level = levelOf(*entry);
    request->shaping = shapingOf(entry->params);
    return request;
}

/// A load on the worker; a file error (already in the log) fails the request instead of the thread.
void readOnWorker(TextureLoadRequest& request) {
    // `Load` catches the reader's errors for entries itself; this handler serves plain reads. An
    // exception leaving the thread's function would end the process.
    try {
        TTextureLoader::Load(request);
    } catch (const char*) {
        request.failed = true;
        request.image.clear();
    }
}

void workerRound(Loader& loader) {
    {
        std::lock_guard<std::mutex> hold(loader.lock);
        loader.working.insert(loader.working.end(), loader.handedOver.begin(), loader.handedOver.end());
        loader.handedOver.clear();
    }
    // The requests stay in `working` until the whole batch is read, which keeps `workerReading`
    // true for the archives. Each one goes to `done` as soon as it is read, so `Collect` need not
    // wait for the batch.
    for (TextureLoadRequest* request : loader.working) {
        readOnWorker(*request);  // a plain read or an entry's shaped image: both go back to the render thread
        std::lock_guard<std::mutex> hold(loader.lock);
        loader.done.push_back(request);
    }
    std::lock_guard<std::mutex> hold(loader.lock);
    loader.working.clear();
}

/// While the worker reads, no archive may be unmounted under it.
bool workerReading() {
    Loader* loader = g_loader;
    if (!loader) {
        return false;
    }
    std::lock_guard<std::mutex> hold(loader->lock);
    return !loader->working.empty();
}

void workerMain(Loader* loader) {
    ThreadEventScope threadEvents;
    for (;;) {
        workerRound(*loader);
        if (loader->stop.load()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TTextureLoader::kSleepMs));
    }
}

}  // namespace

void TTextureLoader::Start() {
    if (g_loader) {
        return;
    }
    g_loader = new Loader;
    g_loader->worker = std::thread(workerMain, g_loader);
    sfslib::SetUnmountWait(workerReading);
}

void TTextureLoader::Stop() {
    if (!g_loader) {
        return;
    }
    sfslib::SetUnmountWait(nullptr);
    g_loader->stop = true;
    // The worker finishes a batch it has taken before it sees the stop flag. After the join
    // nothing else uses the lists, so they are walked without the lock.
    if (g_loader->worker.joinable()) {
        g_loader->worker.join();
    }
    for (TextureLoadRequest* request : g_loader->cancelled) {
        delete request;  // its entry let go of it; a load still on the worker when cancelled ends here
    }
    delete g_loader;  // the other lists go; their requests are the cache's to free
    g_loader = nullptr;
}

bool TTextureLoader::Running() { return g_loader != nullptr; }

// The result tells the kind of request, not success: true for a plain read, false for an entry's
// load, whose failure shows in `failed`. It runs on the worker for queued requests and on the
// caller's thread for `Post`.
bool TTextureLoader::Load(TextureLoadRequest& request) {
    if (!request.entry) {
        File file;
        file.Open(request.fileName);
        request.fileSize = static_cast<uint32_t>(file.FileLength());
        request.image.resize(request.fileSize);
        if (request.fileSize) {
            file.Read(request.image.data(), request.fileSize);
        }
        file.Close();
        return true;
    }
    const int level = request.level;
    char line[300];
    std::snprintf(line, sizeof line, "%i %s", level, request.fileName);
    RenderStats::LogEvent(line);
    const char* extension = extensionOf(request.fileName);
    try {
        if (strcasecmp(extension, "dds") == 0) {
            readDds(request, level);
        } else if (strcasecmp(extension, "tga") == 0) {
            readTga(request);
        } else {
            WARNING("textureload: %s is neither a DDS nor a TGA file; it is not streamed", request.fileName);
            request.failed = true;
            return false;
        }
    } catch (const char*) {
        request.failed = true;  // the reader's error is in the log; the entry keeps what it shows
        return false;
    }
    // Done here and not in `complete`, so that for a queued load the mip chain is made on the
    // worker.
    shape(request);
    return false;
}

TextureLoadRequest* TTextureLoader::Post(TextureCacheEntry* entry) {
    TextureLoadRequest* request = newRequest(entry);
    Load(*request);
    finish(*request);
    if (g_loader) {
        // Listed as already finished, so the next swap can take its texture and `Cancel` can
        // delete it at once.
        g_loader->inFlight.push_back(request);
    }
    return request;
}

TextureLoadRequest* TTextureLoader::Queue(TextureCacheEntry* entry) {
    if (!g_loader) {
        return Post(entry);
    }
    TextureLoadRequest* request = newRequest(entry);
    // The worker doesn't look at the inbox. Until the next `Collect` hands the request over, a
    // cancelled one can be deleted without having been read.
    std::lock_guard<std::mutex> hold(g_loader->lock);
    g_loader->inbox.push_back(request);
    return request;
}

void TTextureLoader::Collect() {
    if (!g_loader) {
        return;
    }
    Loader& loader = *g_loader;
    {
        std::lock_guard<std::mutex> hold(loader.lock);
        for (auto it = loader.cancelled.begin(); it != loader.cancelled.end();) {
            if (erase(loader.inbox, *it)) {
                delete *it;
                it = loader.cancelled.erase(it);
            } else {
                ++it;
            }
        }
        loader.handedOver.insert(loader.handedOver.end(), loader.inbox.begin(), loader.inbox.end());
        loader.inbox.clear();
        loader.arrived.insert(loader.arrived.end(), loader.done.begin(), loader.done.end());
        loader.done.clear();
        // A snapshot, so the textures can be built below without the lock; holding it would stall
        // the worker whenever it wants to deliver.
        loader.cancelledSeen.assign(loader.cancelled.begin(), loader.cancelled.end());
    }
    // The worker's results are the render thread's now: the entries' textures are built from their levels.
    for (TextureLoadRequest* request : loader.arrived) {
        loader.inFlight.push_back(request);
        // A cancelled request is not finished, as its entry may be gone. A plain read isn't
        // either: it waits in `inFlight` for `TakeFinishedReads`.
        if (request->entry && !contains(loader.cancelledSeen, request)) {
            finish(*request);
        }
    }
    loader.arrived.clear();
    for (TextureLoadRequest* request : loader.cancelledSeen) {
        // Cancelled and back from the worker, so it can go. One that is not back yet stays in
        // `cancelled` for a later call.
        if (erase(loader.inFlight, request)) {
            std::lock_guard<std::mutex> hold(loader.lock);
            erase(loader.cancelled, request);
            delete request;
        }
    }
    loader.cancelledSeen.clear();
}

// True when the request was deleted at once, false when that is left to `Collect` or `Stop` (or
// for null). The caller must drop its pointer either way. A request in `inFlight` is done with the
// worker; anywhere else the worker may still be reading into it.
bool TTextureLoader::Cancel(TextureLoadRequest* request) {
    if (!request) {
        return false;
    }
    if (!g_loader) {
        delete request;
        return true;
    }
    if (erase(g_loader->inFlight, request)) {
        delete request;
        return true;
    }
    std::lock_guard<std::mutex> hold(g_loader->lock);
    g_loader->cancelled.push_back(request);
    return false;
}

// The request must be back from the worker, which would otherwise write to freed memory.
void TTextureLoader::Finish(TextureLoadRequest* request) {
    if (g_loader) {
        erase(g_loader->inFlight, request);
    }
    delete request;
}

// Without a loader the request is not taken and stays with the caller.
void TTextureLoader::Hand(TextureLoadRequest* request) {
    if (!g_loader) {
        return;
    }
    std::lock_guard<std::mutex> hold(g_loader->lock);
    g_loader->inbox.push_back(request);
}

// Passes the plain reads to the caller in the order they came back. They are in no list
// afterwards, so the caller has to delete them. Failed reads come too, with `failed` set and an
// empty image.
std::vector<TextureLoadRequest*> TTextureLoader::TakeFinishedReads() {
    std::vector<TextureLoadRequest*> reads;
    if (!g_loader) {
        return reads;
    }
    for (auto it = g_loader->inFlight.begin(); it != g_loader->inFlight.end();) {
        if (!(*it)->entry) {
            reads.push_back(*it);
            it = g_loader->inFlight.erase(it);
        } else {
            ++it;
        }
    }
    return reads;
}

}  // namespace corelib
