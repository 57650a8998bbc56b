#include "render/LightSource_Point.h"

#include "context/ContextEvents.h"
#include "core/Error.h"
#include "core/Memory.h"

#include <cstring>
#include <mutex>

namespace corelib {

LightSource_Point* jmesh_lightPoints[kRenderLightSlots] = {};
int jmesh_lightCount = 0;
FrameLightList g_frameMeshLights;

void FrameLightList::add(LightSource_Point* light) {
    if (m_lights.size() == m_lights.capacity()) {
        m_lights.reserve(m_lights.capacity() + m_lights.capacity() / 2 + 2);
    }
    m_lights.push_back(light);
}

namespace {

CppClass g_lightClass("LightSource_Point");
WrapClass g_lightWrap("dornel.core.LightPoint");

/// The pool: one block of light-sized slots, chained into a free list through their first word.
struct LightPool {
    std::mutex lock;
    unsigned char* base = nullptr;
    unsigned char* end = nullptr;
    void* freeHead = nullptr;
    int live = 0;
};

/// Never destroyed: the library's exit step releases the lights that finalisers left, after the static
/// destructors of the objects made since its start have run.
LightPool& pool() {
    static auto* instance = new LightPool();
    return *instance;
}

constexpr size_t kBlock = sizeof(LightSource_Point);

/// Sets the pool up when the render context starts up.
class LightMan : public accessor {
public:
    LightMan() { g_StartUpEvent.Subscribe(this, nullptr, &LightMan::startUp); }

private:
    static void startUp(void*) { LightSource_Point::initPool(); }
};

LightMan g_lightMan;

}  // namespace

void LightSource_Point::initPool() {
    LightPool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.base) {
        return;
    }
    auto* block = static_cast<unsigned char*>(mem_alloc(kBlock * kPoolSize));
    if (!block) {
        NOT_ENOUGH_MEMORY("LightSource_Point pool [%d]", kPoolSize);
    }
    std::memset(block, 0, kBlock * kPoolSize);
    p.base = block;
    p.end = block + kBlock * kPoolSize;
    // Each block points to the one below; the highest heads the list, so blocks go from the top down.
    for (int i = 1; i < kPoolSize; ++i) {
        void* below = block + kBlock * (i - 1);
        std::memcpy(block + kBlock * i, &below, sizeof below);
    }
    p.freeHead = block + kBlock * (kPoolSize - 1);
}

int LightSource_Point::liveCount() {
    LightPool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.live;
}

bool LightSource_Point::inPool(const void* block) {
    const LightPool& p = pool();
    auto* b = static_cast<const unsigned char*>(block);
    return p.base && b >= p.base && b < p.end;
}

void* LightSource_Point::operator new(size_t size) {
    LightPool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    void* block = nullptr;
    if (size == kBlock && p.freeHead) {
        block = p.freeHead;
        std::memcpy(&p.freeHead, block, sizeof p.freeHead);
    } else {
        block = mem_alloc(size);
        if (!block) {
            NOT_ENOUGH_MEMORY("LightSource_Point [%zu]", size);
        }
    }
    ++p.live;
    return block;
}

void LightSource_Point::operator delete(void* block, size_t size) {
    if (!block) {
        return;
    }
    LightPool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    --p.live;
    if (size == kBlock && inPool(block)) {
        std::memcpy(block, &p.freeHead, sizeof p.freeHead);
        p.freeHead = block;
    } else {
        mem_free(block);
    }
}

CppClass* LightSource_Point::GetCppClass() const { return &g_lightClass; }
WrapClass* LightSource_Point::GetWrapClass() const { return &g_lightWrap; }

void addLightToRender(LightSource_Point* light) {
    if (jmesh_lightCount < kRenderLightLimit) {
        jmesh_lightPoints[jmesh_lightCount++] = light;
    }
}

}  // namespace corelib
