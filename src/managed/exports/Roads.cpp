// The road manager for the host and its editor (ZEVAN.W_RoadManager) and the manager's exported member
// functions. Handles are the native manager, which the landscape owns; a handle that is not the current
// landscape's manager (the map was unloaded meanwhile) is refused with the host's error. The wrapper's file
// names arrive as UTF-16; the exported member functions take the file system's 8-bit names.

#include "roads/road/RoadManager.h"

#include "core/Utf16.h"
#include "managed/exports/Bridge.h"

#include <cstdint>

namespace {

RoadManager* manager(void* handle) {
    RoadManager* current = RoadManager::current();
    if (!handle || handle != current) {
        dornel::bridge::wrongObject("W_RoadManager: no live road manager");
    }
    return current;
}

/// The host's text as an 8-bit name of the file system, the conversion `wcstombs_s` makes for the current
/// code page; for disk names that page is UTF-8 here, so nothing is lost.
std::string narrowName(const char16_t* name) { return corelib::Utf16ToUtf8(name); }

}  // namespace

/// The landscape's road manager, or null when there is none.
DORNEL_EXPORT(void*) RM_LandscapeManager() {
    return dornel::bridge::guarded([]() -> void* { return RoadManager::current(); });
}

DORNEL_EXPORT(void) RM_Create(void* m, int startID, int endID) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->Create(startID, endID);
        }
    });
}

DORNEL_EXPORT(void) RM_Load(void* m, const char16_t* fileName) {
    dornel::bridge::guarded([&] {
        if (m && fileName) {
            manager(m)->Load(narrowName(fileName).c_str());
        }
    });
}

DORNEL_EXPORT(void) RM_Save(void* m, const char16_t* fileName) {
    dornel::bridge::guarded([&] {
        if (m) {
            const std::string name = narrowName(fileName);
            manager(m)->Save(fileName ? name.c_str() : nullptr);
        }
    });
}

DORNEL_EXPORT(void) RM_Destroy(void* m) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->Destroy();
        }
    });
}

DORNEL_EXPORT(void) RM_Render(void* m) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->Render();
        }
    });
}

DORNEL_EXPORT(int) RM_IsAvailable(void* m) {
    return dornel::bridge::guarded([&] { return m ? manager(m)->IsAvailable() : 0; });
}

/// Save2: 1 when the file was written (or there was nothing to write), 0 when it could not be.
DORNEL_EXPORT(int) RoadManager_Save2(void* m, const char* fileName) {
    return dornel::bridge::guarded([&] { return m && manager(m)->Save2(fileName) ? 1 : 0; });
}

DORNEL_EXPORT(void) RoadManager_Load2(void* m, const char* fileName) {
    dornel::bridge::guarded([&] {
        if (m && fileName) {
            manager(m)->Load2(fileName);
        }
    });
}

DORNEL_EXPORT(void) RoadManager_Restore2(void* m) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->Restore2();
        }
    });
}

DORNEL_EXPORT(void) RoadManager_CreateGeometry(void* m, int startID, int endID) {
    dornel::bridge::guarded([&] {
        if (m) {
            manager(m)->CreateGeometry(startID, endID);
        }
    });
}

/// Matches the road-type names of a name table of length bytes; writes up to 32 type numbers into types
/// types (outLength ints) and answers how many it wrote.
DORNEL_EXPORT(int) RoadManager_BuildTypeConversionTable(void* m, const uint8_t* nameTable, int length, int* types,
                                                        int outLength) {
    return dornel::bridge::guarded([&] {
        if (!m || !nameTable || length < 0 || !types) {
            return 0;
        }
        const int* table = manager(m)->BuildTypeConversionTable(nameTable, size_t(length));
        int n = 0;
        for (; n < outLength && n < RoadTypeTable::kMaxTypes; ++n) {
            types[n] = table[n];
        }
        return n;
    });
}
