/*
 * Lays out the entries that queue one frame's drawing and the single State that holds their heads.
 * Each entry type begins with its own next pointer, so a list is just a head pointer, null when
 * empty, and State keeps one head per kind of drawing. Sprites nest two deep: State chains the
 * sprite sets, and each set chains its own records. Entries point at meshes, materials and fonts
 * without any reference counting of their own here.
 */
#pragma once
/// The render world's own state, shared by its list, statics and frame files: the per-frame arena and the
/// list heads, the light tables, the cockpit and the frame flags. One instance for the process, made on
/// first use (`worldState`). Internal to the render world. Render thread only.

#include "frame/BlockAllocator.h"
#include "frame/RenderWorld.h"

#include <cstdint>

namespace corelib {

class GObj;
class LightSource_Point;
class LightedMesh;
class MeshMaterial_t;

namespace world {

struct ObjectEntry {
    ObjectEntry* next;
    LightedMesh* object;
};

// Carries its own placement, so one mesh can be queued several times in a frame at different
// spots; an ObjectEntry holds the object alone.
struct SharedMeshEntry {
    SharedMeshEntry* next;
    LightedMesh* mesh;
    double position[3];
    float ypr[3];
};

struct SharedEffectEntry {
    SharedEffectEntry* next;
    LightedMesh* effect;
    double p1[3];
    double p2[3];
};

struct HiddenChunksEntry {
    HiddenChunksEntry* next;
    LightedMesh* mesh;
    // Packs 32 flags to a word. The division drops a remainder, so kHiddenChunkBits has to be a
    // multiple of 32.
    uint32_t bits[RenderWorld::kHiddenChunkBits / 32];
};

struct LineEntry {
    LineEntry* next;
    MeshMaterial_t* material;
    int drawMode;
    float* points;
    int count;
    float width;
    uint32_t colour;
    int lineMode;
};

struct SpriteRecord {
    SpriteRecord* next;
    float x, y, z, radius, angle;
    uint32_t colour;
};

struct TileEntry {
    TileEntry* next;
    MeshMaterial_t* material;
    float x, y, width, height, z, u, v, du, dv;
    uint32_t colour;
    int flag;
};

struct TextEntry {
    TextEntry* next;
    GObj* font;
    float x, y, z;
    char16_t inlineText[RenderWorld::kInlineTextChars + 1];
    char16_t* heapText;
    int length;
    uint32_t colour;
    int flag;
    // heapText wins whenever it is set; otherwise the text is inlineText, whose extra element
    // leaves room for the terminator.
    const char16_t* text() const { return heapText ? heapText : inlineText; }
};

struct ImportanceSlot {
    float importance;
    LightSource_Point* light;
};

struct State {
    BlockAllocator arena;

    ObjectEntry* effects = nullptr;
    SharedEffectEntry* sharedEffects = nullptr;
    LineEntry* lines = nullptr;
    DynamicSpriteSet* spriteSets = nullptr;
    ObjectEntry* meshes = nullptr;
    SharedMeshEntry* sharedMeshes = nullptr;
    ObjectEntry* hierPlain = nullptr;
    ObjectEntry* hierWithChildren = nullptr;
    HiddenChunksEntry* hierHidden = nullptr;
    ObjectEntry* skinned = nullptr;
    ObjectEntry* hierLate = nullptr;
    TileEntry* tiles = nullptr;
    TextEntry* texts = nullptr;
    LightedMesh* cockpit = nullptr;
    LightSource_Point* lights = nullptr;

    ImportanceSlot importance[RenderWorld::kLightTableSize] = {};
    int importanceCount = 0;
    LightSource_Point* meshLights[RenderWorld::kMeshLightSlots] = {};
    float meshLightImportance[RenderWorld::kMeshLightSlots] = {};

    bool drawStatics = false;
    bool renderingStatics = false;
    int cockpitRenderMode = 0;
};

State& worldState();

}  // namespace world

struct DynamicSpriteSet {
    DynamicSpriteSet* next;
    int drawMode;
    MeshMaterial_t* material;
    world::SpriteRecord* first;
};

}  // namespace corelib
