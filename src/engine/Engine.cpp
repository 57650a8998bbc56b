/*
 * Takes the library's global services and hooks up and down again under one lock and one flag.
 * attach() raises the start event, attaches the thread and needs the file system running before it
 * sets the flag and installs the hooks. detach() clears the flag and runs detachSteps(), which a
 * failed start runs as well. The last two functions only pass on to the core's error and
 * crash-report code and take no lock.
 */
#include "engine/Engine.h"

#include "3d/decal/ObjDecals.h"
#include "3d/mesh/MeshHooks.h"
#include "3d/skeleton/Skeleton.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/ContextCaptureHost.h"
#include "core/CrashDump.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "core/LibraryEvents.h"
#include "effects3d/EffectHooks.h"
#include "engine/FrameJoin.h"
#include "fonts/FontHooks.h"
#include "land/LandscapeHooks.h"
#include "land/blocks/TBlockManager.h"
#include "land/fog/Fog.h"
#include "frame/StereoHooks.h"
#include "frame/hdr/HDR.h"
#include "render/LightedMesh.h"
#include "render/RenderSettings.h"
#include "render/TRenderManager.h"
#include "roads/road/RoadManager.h"
#include "sfs/SFS.h"
#include "sky/SkySingleton.h"
#include "vegetation/forest/ForestHooks.h"
#include "vegetation/grass/Grass2.h"
#include "vegetation/trees/MyTree.h"
#include "weather/WeatherHooks.h"
#include "weather/wind/WindMan.h"

#include <cstdlib>
#include <mutex>

namespace dornel::engine {
namespace {

// Held through the whole of attach() and detach(), so a second thread waits for a start or stop in
// progress. The mutex is not recursive: nothing run by the steps may call attach(), detach() or
// attached() on the same thread.
std::mutex g_lifetimeLock;
bool g_attached = false;
// Survives detach(), so a later attach() does not register the handler twice.
bool g_exitRegistered = false;

// The caller holds the lock. The steps do not look at g_attached, because attach() also runs them
// after a failed SFS_Init(), when no hook is installed yet.
void detachSteps() {
    corelib::FlushWaitingLines();
    // A landscape the host never unloaded keeps its blocks; its reader thread ends with the library.
    TBlockManager::StopAllReaders();
    corelib::SetCaptureHost(nullptr);
    corelib::RemoveCrashHandler();
    // The settings go first, then the leak report: the destructors it runs may still use the file system.
    corelib::RemoveFontHooks();
    WeatherBase::RemoveWeatherHooks();
    corelib::ReleaseRenderSettings();
    corelib::Skeleton::ReleaseAllAnimations();
    corelib::ClearDecalMaterials();
    WindMan::Unload();
    corelib::LightedMesh::ProcessFinalReleases();
    corelib::GObj::releaseHeld();  // what finalisers handed to the main thread after its last frame
    corelib::FObj::ReportLeaks();
    SFS_Done();
    corelib::ThreadDetach();
    corelib::RaiseProcessEvent(corelib::kEventEnd);
}

// Does nothing when the program has already detached, since detach() returns on a cleared flag.
void detachAtExit() {
    detach();
}

}  // namespace

bool attach() {
    std::lock_guard lock(g_lifetimeLock);
    if (g_attached) {
        return true;
    }
    corelib::RaiseProcessEvent(corelib::kEventStart);
    corelib::ThreadAttach();
    corelib::InstallCrashHandler();
    if (!SFS_Init()) {
        // Not detach(): that would lock the held mutex again, and the flag it tests is still
        // false.
        detachSteps();
        return false;
    }
    g_attached = true;
    corelib::InstallShaderHooks();
    corelib::InstallTextureManagerHooks();
    corelib::InstallVertexArrayHooks();
    corelib::SetCaptureHost(&corelib::contextCaptureHost());
    corelib::TRenderManager::InstallContextHooks();
    corelib::InstallMeshHooks();
    corelib::InstallHdrHooks();
    corelib::InstallStereoHooks();
    corelib::InstallSkyHooks();
    land::InstallFogSkyHook();
    WeatherBase::InstallWeatherHooks();
    land::InstallLandscapeHooks();
    InstallRoadEditorParts();
    forest::InstallForestHooks();
    SpeedTree::InstallTreeDrawHooks();
    vegetation::InstallGrass();
    corelib::InstallFontHooks();
    corelib::InstallEffectHooks();
    InstallFrameJoin();
    // Registered after the first start, so that it runs before the destructors of what the start made.
    if (!g_exitRegistered) {
        g_exitRegistered = std::atexit(detachAtExit) == 0;
    }
    return true;
}

void detach() {
    std::lock_guard lock(g_lifetimeLock);
    if (!g_attached) {
        return;
    }
    g_attached = false;
    detachSteps();
}

bool attached() {
    std::lock_guard lock(g_lifetimeLock);
    return g_attached;
}

const char* lastFatalLine() {
    return corelib::lastFatalLine();
}

void reportForeignException(const char* what) {
    corelib::WriteForeignExceptionReport(what);
}

}  // namespace dornel::engine
