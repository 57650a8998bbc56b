/*
 * Finds the headset runtime on disk, resolves its functions into a table and forwards the Headset
 * methods through that table. Load builds the path from the search folder, or from this library's
 * own folder when none is set, then opens the file and has bind fill the table. An object leaves
 * Load only with a complete table, which is why the forwarding methods use m_calls without a
 * check. The search folder and the loaded object are shared by the whole process, and a new folder
 * takes effect at the next Load.
 */
#include "platform/vr/Headset.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <memory>
#include <mutex>

namespace dornel::platform::vr {
namespace {

const char kRuntimeFile[] = "dornel_headset.so";

// The function-local static is built on first use, so the folder can be set even during another
// file's static initialisation.
std::string& searchFolder() {
    static std::string folder;
    return folder;
}

/// The folder part of a path, with its trailing separator.
std::string folderOf(const std::string& path) {
    // The slash is kept so that a file name can be appended directly: "/opt/game/lib.so" gives
    // "/opt/game/", and a bare "lib.so" gives an empty string.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// The executable's folder, with its trailing separator; empty when it cannot be read.
std::string executableFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failure returns -1 and ends as an empty folder.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? folderOf(std::string(path, static_cast<std::size_t>(length))) : std::string();
}

/// The folder of the library that holds this code, with its trailing separator. When the library cannot
/// be found by an address inside it, that is said on the error stream and the executable's folder serves.
std::string ownFolder() {
    Dl_info info{};
    // The function's own address serves as the probe, as it lies inside whichever module this code
    // was linked into.
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) {
        std::fprintf(stderr, "GetModuleHandle returned %d\n", errno);
        return executableFolder();
    }
    return folderOf(info.dli_fname);
}

bool exists(const std::string& path) {
    struct stat status{};
    // stat follows symbolic links, so a link to a regular file counts, while a folder of that name
    // does not.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// Each pointer type must match the C signature listed in the header, since dlsym hands back
// untyped addresses and nothing checks them.
struct Headset::Calls {
    int (*init)(const char*);
    void (*shutdown)();
    int (*hasInterface)(const char*);
    void (*recommendedSize)(uint32_t*, uint32_t*);
    void (*eyeToHead)(int, float*);
    void (*projection)(int, float, float, float*);
    void (*fade)(float, float, float, float, float, int);
    void (*seated)();
    void (*resetSeatedZero)();
    int (*submit)(int, const uint8_t*, uint32_t, uint32_t);
    void (*postPresent)();
    int (*waitPoses)(HeadsetPose*, int);
};

void Headset::setSearchFolder(const std::string& folder) { searchFolder() = folder; }

bool Headset::bind(void* library) {
    auto calls = std::make_unique<Calls>();
    // The cast takes its type from the member passed in, so one lambda serves every signature.
    auto take = [&](auto& out, const char* name) {
        out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(dlsym(library, name));
        return out != nullptr;
    };
    // The chain stops at the first missing name; the partly filled table is then freed by its
    // unique_ptr and m_calls stays null.
    const bool all = take(calls->init, "dornel_headset_init") && take(calls->shutdown, "dornel_headset_shutdown") &&
                     take(calls->hasInterface, "dornel_headset_has_interface") &&
                     take(calls->recommendedSize, "dornel_headset_recommended_size") &&
                     take(calls->eyeToHead, "dornel_headset_eye_to_head") &&
                     take(calls->projection, "dornel_headset_projection") && take(calls->fade, "dornel_headset_fade") &&
                     take(calls->seated, "dornel_headset_seated") &&
                     take(calls->resetSeatedZero, "dornel_headset_reset_seated_zero") &&
                     take(calls->submit, "dornel_headset_submit") &&
                     take(calls->postPresent, "dornel_headset_post_present") &&
                     take(calls->waitPoses, "dornel_headset_wait_poses");
    if (!all) {
        return false;
    }
    m_calls = calls.release();
    return true;
}

Headset* Headset::Load() {
    static std::mutex lock;
    static Headset* loaded = nullptr;
    static std::string loadedFrom;
    // Held for the whole search and load, so two threads calling at once cannot both load the
    // runtime.
    std::lock_guard<std::mutex> hold(lock);
    std::string folder = searchFolder().empty() ? ownFolder() : searchFolder();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    const std::string path = folder + kRuntimeFile;
    // Comparing the full path lets a changed search folder load another runtime, while repeated
    // calls with the same one return the same object.
    if (loaded && loadedFrom == path) {
        return loaded;
    }
    if (!exists(path)) {
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // runtime's symbols out of the lookup for libraries loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // stays loaded for the process
    if (!library) {
        return nullptr;
    }
    auto* headset = new Headset;
    if (!headset->bind(library)) {
        delete headset;
        return nullptr;
    }
    // Recorded only after bind succeeded, so a failed attempt leaves the earlier state alone and
    // the next call tries again.
    loaded = headset;  // an earlier runtime of another folder stays loaded too
    loadedFrom = path;
    return loaded;
}

int Headset::init(const char* version) { return m_calls->init(version); }
void Headset::shutdown() { m_calls->shutdown(); }
bool Headset::hasInterface(const char* version) { return m_calls->hasInterface(version) != 0; }
void Headset::recommendedSize(uint32_t& width, uint32_t& height) { m_calls->recommendedSize(&width, &height); }
void Headset::eyeToHead(int eye, float matrix[12]) { m_calls->eyeToHead(eye, matrix); }
void Headset::projection(int eye, float nearZ, float farZ, float matrix[16]) {
    m_calls->projection(eye, nearZ, farZ, matrix);
}
// The colour is passed as four separate floats in the order red, green, blue, alpha, and the flag
// as 1 or 0.
void Headset::fade(float seconds, const float rgba[4], bool background) {
    m_calls->fade(seconds, rgba[0], rgba[1], rgba[2], rgba[3], background ? 1 : 0);
}
void Headset::seated() { m_calls->seated(); }
void Headset::resetSeatedZero() { m_calls->resetSeatedZero(); }
int Headset::submit(int eye, const uint8_t* rgba, uint32_t width, uint32_t height) {
    return m_calls->submit(eye, rgba, width, height);
}
void Headset::postPresent() { m_calls->postPresent(); }
int Headset::waitPoses(HeadsetPose* poses, int count) { return m_calls->waitPoses(poses, count); }

}  // namespace dornel::platform::vr
