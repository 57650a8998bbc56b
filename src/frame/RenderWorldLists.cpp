// The render world's dynamic lists and its light tables.
#include "frame/RenderWorld.h"

#include "context/Context.h"
#include "core/GObj.h"
#include "frame/FrameHooks.h"
#include "frame/RenderWorldState.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/LightedMesh.h"
#include "render/MeshMaterial.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace corelib {

using namespace world;

namespace world {

// Collects what is to be drawn in a frame, ranks the lights, and submits the lists to the
// renderer. The adding functions take the object lock, place entries in one arena, link them at
// the head of a list in worldState() and hold a reference to each object. RenderDynamic and
// RenderObjects walk those lists for the frame's passes, and SelectLights picks a mesh's lights
// from the importance table that AddDynamicLight fills. ClearDynamic gives the references back and
// then resets the arena, so entries and the pointers into them live only until then.
State& worldState() {
    static State state;
    return state;
}

}  // namespace world

FrameHooks& frameHooks() {
    // A local static is built on first use, so hooks can be installed during start-up without
    // depending on the order in which globals are constructed.
    static FrameHooks hooks;
    return hooks;
}

namespace {

constexpr float kMinimumRangeShare = 0.1f;

/// The adding operations hold the object lock throughout, so that several threads may fill the lists.
using ListLock = std::lock_guard<CriticalSection>;

/// A new arena entry of type T, zeroed, linked at the head of list.
template <class T>
T* pushEntry(T*& list) {
    void* memory = worldState().arena.Alloc(sizeof(T));
    // Zeroing stands in for a constructor: no constructor or destructor runs for entries, so T
    // must be usable as all zero bytes and must own nothing the arena would have to free.
    std::memset(memory, 0, sizeof(T));
    T* entry = static_cast<T*>(memory);
    // Linking at the head reverses the order: adding A, then B, gives B, A, and walks of the list
    // see the newest entry first.
    entry->next = list;
    list = entry;
    return entry;
}

/// Takes a reference under the object lock; null stays null.
template <class T>
T* hold(T* object) {
    if (object) {
        // Each reference taken here is matched by an UnlinkB when the list is emptied or the entry
        // is removed.
        object->Link();
    }
    return object;
}

void addObject(ObjectEntry*& list, LightedMesh* object) {
    pushEntry(list)->object = hold(object);
}

template <class T>
bool listed(const T* list, const LightedMesh* object) {
    for (; list; list = list->next) {
        // Entry types name their mesh either object or mesh; the requires test picks the member at
        // compile time, so one search serves both kinds of list.
        if constexpr (requires { list->object; }) {
            if (list->object == object) {
                return true;
            }
        } else {
            if (list->mesh == object) {
                return true;
            }
        }
    }
    return false;
}

bool hasChildren(const LightedMesh* mesh) {
    for (int i = 0; i < mesh->childSlots(); ++i) {
        // Child slots can be empty, so a slot count above zero does not by itself mean there are
        // children.
        if (mesh->child(i)) {
            return true;
        }
    }
    return false;
}

/// Gives back every entry's reference of one list and empties it.
template <class T>
void releaseAll(T*& list) {
    for (T* entry = list; entry; entry = entry->next) {
        // The member an entry type has decides what is released. Lines, tiles and sprite sets fall
        // through to material; texts and lights have their own release functions because they need
        // extra steps.
        if constexpr (requires { entry->object; }) {
            GObj::UnlinkB(entry->object);
        } else if constexpr (requires { entry->mesh; }) {
            GObj::UnlinkB(entry->mesh);
        } else if constexpr (requires { entry->effect; }) {
            GObj::UnlinkB(entry->effect);
        } else {
            GObj::UnlinkB(entry->material);
        }
    }
    // Only the list head is cleared. The entries themselves stay in the arena until ClearDynamic
    // resets it, which is why the loop may still read next after the release.
    list = nullptr;
}

float importanceAt(const LightSource_Point* light, float distance) {
    // Keeps the distance from going below a tenth of the range, which limits the result to ten
    // times the intensity. With intensity 2 and range 100, a light at distance 5 counts as at 10
    // and gives 20, while at 50 it gives 4.
    const float floor = kMinimumRangeShare * light->range;
    const float denominator = distance > floor ? distance : floor;
    return light->intensity * light->range / denominator;
}

float distance3(const Vector3<float>& a, const float b[3]) {
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/// The weakest of n slots (n > 0), importance(i) giving slot i's importance.
template <class Importance>
int weakestSlot(int n, Importance importance) {
    int weakest = 0;
    for (int i = 1; i < n; ++i) {
        // The strict comparison means that among equal importances the lowest slot is chosen.
        if (importance(i) < importance(weakest)) {
            weakest = i;
        }
    }
    return weakest;
}

void rankForFrame(LightSource_Point* light) {
    State& s = worldState();
    const Vector3<float> origin = Cam.virtOrigin;
    // SelectLights reads renderPosition later, so this has to be set before the light enters the
    // table.
    light->renderPosition.set(static_cast<float>(light->position.x - origin.x),
                              static_cast<float>(light->position.y - origin.y),
                              static_cast<float>(light->position.z - origin.z));
    const float eye[3] = {Cam.posVirt.x, Cam.posVirt.y, Cam.posVirt.z};
    const float d = distance3(light->renderPosition, eye);
    // The camera scales and shifts the distance before ranking, so the same light can rank
    // differently under another camera.
    const float scaled = d * Cam.distFactors[0] + Cam.distFactors[1];
    const float importance = importanceAt(light, scaled);
    if (s.importanceCount < RenderWorld::kLightTableSize) {
        s.importance[s.importanceCount++] = ImportanceSlot{importance, light};
        return;
    }
    // Once the table is full, a light enters only by being stronger than the weakest one in it; on
    // a tie the earlier light stays. A light that does not get in is still in the light list and
    // is still drawn as a deferred light.
    const int weakest = weakestSlot(s.importanceCount, [&](int i) { return s.importance[i].importance; });
    if (importance > s.importance[weakest].importance) {
        s.importance[weakest] = ImportanceSlot{importance, light};
    }
}

bool lightListed(const LightSource_Point* light) {
    // Lights are chained through their own next field, so linking one twice would overwrite that
    // field and could turn the list into a loop.
    for (const LightSource_Point* l = worldState().lights; l; l = l->next) {
        if (l == light) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- adding ---------------------------------------------------------------------------------------------

void RenderWorld::AddDynamicEffObj(LightedMesh* effect) {
    const ListLock lock(GObj::CS);
    if (effect) {
        addObject(worldState().effects, effect);
    }
}

void RenderWorld::AddDynamicSharedEffObj(LightedMesh* effect, const double p1[3], const double p2[3]) {
    const ListLock lock(GObj::CS);
    // Null arguments are refused before an entry is made, so list entries are complete and the
    // drawing code can use effect without a test.
    if (!effect || !p1 || !p2) {
        return;
    }
    SharedEffectEntry* entry = pushEntry(worldState().sharedEffects);
    entry->effect = hold(effect);
    std::memcpy(entry->p1, p1, sizeof entry->p1);
    std::memcpy(entry->p2, p2, sizeof entry->p2);
}

void RenderWorld::AddDynamicMeshObj(LightedMesh* mesh, void* /*light*/, void* /*plate*/) {
    const ListLock lock(GObj::CS);
    if (!mesh) {
        return;
    }
    State& s = worldState();
    LightedMesh* parent = mesh->parent();
    // A mesh with a parent is not listed itself; the parent goes into the hierarchy list instead,
    // once, however many of its children are added.
    if (!parent) {
        addObject(s.meshes, mesh);
        return;
    }
    if (!listed(s.hierHidden, parent) && !listed(s.hierWithChildren, parent)) {
        addObject(s.hierWithChildren, parent);
    }
}

void RenderWorld::AddDynamicSharedMeshObj(LightedMesh* mesh, const double position[3], const float ypr[3],
                                          void* /*plate*/) {
    const ListLock lock(GObj::CS);
    if (!mesh || !position || !ypr) {
        return;
    }
    SharedMeshEntry* entry = pushEntry(worldState().sharedMeshes);
    // Position and angles are kept in the entry and not in the mesh, so one mesh can be listed at
    // several places in a frame.
    entry->mesh = hold(mesh);
    std::memcpy(entry->position, position, sizeof entry->position);
    std::memcpy(entry->ypr, ypr, sizeof entry->ypr);
}

void RenderWorld::AddDynamicSkinedObj(LightedMesh* mesh, void* /*light*/) {
    const ListLock lock(GObj::CS);
    if (mesh) {
        addObject(worldState().skinned, mesh);
    }
}

void RenderWorld::AddDynamicHierMeshObj(LightedMesh* mesh, void* /*light*/) {
    const ListLock lock(GObj::CS);
    if (!mesh) {
        return;
    }
    State& s = worldState();
    if (hasChildren(mesh)) {
        // Unlike a plain mesh, a mesh with children is listed once per frame even if it is added
        // repeatedly.
        if (!listed(s.hierWithChildren, mesh)) {
            addObject(s.hierWithChildren, mesh);
        }
        return;
    }
    LightedMesh* parent = mesh->parent();
    if (!parent) {
        addObject(s.hierPlain, mesh);
        return;
    }
    // A parent in hierHidden is already drawn with its chunk mask; listing it here as well would
    // draw it whole and show the hidden chunks.
    if (listed(s.hierHidden, parent)) {
        return;
    }
    if (!_showCabin && listed(s.hierWithChildren, parent)) {
        return;
    }
    addObject(s.hierWithChildren, parent);
}

void RenderWorld::AddDynamicHierMeshObj2(LightedMesh* mesh, void* /*light*/) {
    const ListLock lock(GObj::CS);
    if (mesh) {
        // This list is kept apart from the other hierarchy lists: RenderObjects does not walk it,
        // and the frame draws it after the blended layers.
        addObject(worldState().hierLate, mesh);
    }
}

void RenderWorld::AddDynamicHierMeshObjExtraHide(LightedMesh* mesh, void* /*light*/, const int* chunks, int count) {
    const ListLock lock(GObj::CS);
    if (!mesh) {
        return;
    }
    State& s = worldState();
    if (hasChildren(mesh)) {
        // Takes the mesh out of the unmasked list, so that it is drawn only with its mask. Walking
        // the address of each link lets the head and inner entries be removed in the same way.
        for (ObjectEntry** link = &s.hierWithChildren; *link; link = &(*link)->next) {
            if ((*link)->object == mesh) {
                ObjectEntry* gone = *link;
                *link = gone->next;
                GObj::UnlinkB(gone->object);
                break;
            }
        }
    }
    HiddenChunksEntry* entry = pushEntry(s.hierHidden);
    entry->mesh = hold(mesh);
    // The entry is already linked here, so with no chunk list or one that is too long the mesh is
    // still drawn, with an empty mask that hides nothing.
    if (!chunks || count > kHiddenChunkLimit) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int chunk = chunks[i];
        if (chunk >= 0 && chunk < kHiddenChunkLimit) {
            // One bit per chunk in 32-bit words: chunk 37 sets bit 5 of word 1. Indices outside
            // the mask were skipped above and repeated ones change nothing.
            entry->bits[chunk / 32] |= 1u << (chunk % 32);
        }
    }
}

void RenderWorld::SetCockpitObj(LightedMesh* mesh, void* /*light*/) {
    const ListLock lock(GObj::CS);
    State& s = worldState();
    // Setting the same mesh again must not take another reference. Passing null removes the
    // cockpit.
    if (mesh == s.cockpit) {
        return;
    }
    LightedMesh* old = s.cockpit;
    // The new mesh is held before the old one is released, and the old pointer is kept aside
    // because the field is overwritten first.
    s.cockpit = hold(mesh);
    GObj::UnlinkB(old);
}

void RenderWorld::AddDynamicLines(MeshMaterial_t* material, int drawMode, const float* points, int count, float width,
                                  uint32_t colour, int lineMode) {
    const ListLock lock(GObj::CS);
    if (!points || count <= 0) {
        return;
    }
    State& s = worldState();
    // Three floats per point, so 4 points take 48 bytes. The copy lives in the arena, and the
    // caller's array may change or go away after the call.
    const size_t bytes = static_cast<size_t>(count) * 3 * sizeof(float);
    auto* copy = static_cast<float*>(s.arena.Alloc(bytes));
    std::memcpy(copy, points, bytes);
    LineEntry* entry = pushEntry(s.lines);
    entry->material = hold(material);
    entry->drawMode = drawMode;
    entry->points = copy;
    entry->count = count;
    entry->width = width;
    entry->colour = colour;
    entry->lineMode = lineMode;
}

DynamicSpriteSet* RenderWorld::NewDynamicSprites(int drawMode, MeshMaterial_t* material) {
    const ListLock lock(GObj::CS);
    DynamicSpriteSet* set = pushEntry(worldState().spriteSets);
    set->drawMode = drawMode;
    set->material = hold(material);
    // The set lives in the arena, so the pointer is good until ClearDynamic; after that it must
    // not be given to AddDynamicSprite.
    return set;
}

void RenderWorld::AddDynamicSprite(DynamicSpriteSet* set, float x, float y, float z, float radius, uint32_t colour,
                                   float angle) {
    const ListLock lock(GObj::CS);
    if (!set) {
        return;
    }
    // Sprites are linked at the head of their own set and hold no reference; the set holds the
    // material for them.
    SpriteRecord* sprite = pushEntry(set->first);
    sprite->x = x;
    sprite->y = y;
    sprite->z = z;
    sprite->radius = radius;
    sprite->angle = angle;
    sprite->colour = colour;
}

void RenderWorld::AddDynamicTile(float x, float y, float width, float height, float z, MeshMaterial_t* material,
                                 uint32_t colour, float u, float v, float du, float dv, int flag) {
    const ListLock lock(GObj::CS);
    TileEntry* tile = pushEntry(worldState().tiles);
    // A null material is accepted and stored as null; the overlay step passes over such a tile
    // when drawing.
    tile->material = hold(material);
    tile->x = x;
    tile->y = y;
    tile->width = width;
    tile->height = height;
    tile->z = z;
    tile->u = u;
    tile->v = v;
    tile->du = du;
    tile->dv = dv;
    tile->colour = colour;
    tile->flag = flag;
}

void RenderWorld::AddText(GObj* font, int flag, uint32_t colour, float x, float y, float z, const char16_t* text) {
    const ListLock lock(GObj::CS);
    const FrameHooks& hooks = frameHooks();
    // Text is taken only if the hook confirms that the object is a font. Without the hook no text
    // is listed at all.
    if (!font || !text || !hooks.isFont || !hooks.isFont(font)) {
        return;
    }
    int length = 0;
    // Counts 16-bit units up to the terminator, so a character stored as a surrogate pair counts
    // as two.
    while (text[length]) {
        ++length;
    }
    TextEntry* entry = pushEntry(worldState().texts);
    entry->font = hold(font);
    entry->x = x;
    entry->y = y;
    entry->z = z;
    entry->colour = colour;
    entry->flag = flag;
    entry->length = length;
    // Short text is stored in the entry itself and the terminator is written one past the
    // characters, so the inline buffer has to hold kInlineTextChars + 1 units.
    if (length <= kInlineTextChars) {
        std::memcpy(entry->inlineText, text, sizeof(char16_t) * static_cast<size_t>(length));
        entry->inlineText[length] = 0;
        return;
    }
    // Longer text gets its own heap block, which resetting the arena would not free; releaseTexts
    // deletes it. For inline text the pointer stays null from the zeroed entry, and deleting null
    // does nothing.
    entry->heapText = new char16_t[static_cast<size_t>(length) + 1];
    std::memcpy(entry->heapText, text, sizeof(char16_t) * (static_cast<size_t>(length) + 1));
}

void RenderWorld::AddDynamicLight(LightSource_Point* light) {
    const ListLock lock(GObj::CS);
    // Adding a listed light again changes neither its reference count nor its place in the
    // importance table.
    if (!light || lightListed(light)) {
        return;
    }
    State& s = worldState();
    light->Link();
    light->next = s.lights;
    s.lights = light;
    rankForFrame(light);
}

// ---- emptying -------------------------------------------------------------------------------------------

namespace {

void releaseLights(State& s) {
    LightSource_Point* light = s.lights;
    s.lights = nullptr;
    while (light) {
        // next is read before Unlink, because giving up the reference may destroy the light. It is
        // also set to null, so a surviving light carries no link into the old list.
        LightSource_Point* next = light->next;
        light->next = nullptr;
        light->Unlink();
        light = next;
    }
    // The importance table holds plain pointers without references, so it has to be emptied
    // together with the list that kept those lights alive.
    s.importanceCount = 0;
}

void releaseTexts(State& s) {
    for (TextEntry* t = s.texts; t; t = t->next) {
        delete[] t->heapText;
        GObj::UnlinkB(t->font);
    }
    s.texts = nullptr;
}

}  // namespace

void RenderWorld::ClearDynamic() {
    LightedMesh::ProcessFinalReleases();
    if (frameHooks().createShadows) {
        frameHooks().createShadows();
    }
    State& s = worldState();
    releaseLights(s);
    releaseAll(s.meshes);
    releaseAll(s.skinned);
    releaseAll(s.sharedMeshes);
    releaseAll(s.sharedEffects);
    GObj::UnlinkB(s.cockpit);
    s.cockpit = nullptr;
    releaseAll(s.hierPlain);
    releaseAll(s.hierLate);
    releaseAll(s.hierWithChildren);
    releaseAll(s.hierHidden);
    releaseAll(s.effects);
    releaseAll(s.lines);
    releaseAll(s.tiles);
    releaseTexts(s);
    releaseAll(s.spriteSets);
    // Must come last: the release calls above still walk entries that lie in the arena. It also
    // ends the life of sprite sets, line points and chunk masks handed out earlier.
    s.arena.Reset();
}

// ---- lights for a mesh ------------------------------------------------------------------------------------

LightSource_Point** RenderWorld::SelectLights(const float p[3]) {
    State& s = worldState();
    const int n = s.importanceCount;
    if (n == 0) {
        return nullptr;
    }
    // With no more lights than slots there is nothing to choose, so they are taken in table order
    // and the remaining slots are set to null.
    if (n <= kMeshLightSlots) {
        for (int i = 0; i < kMeshLightSlots; ++i) {
            s.meshLights[i] = i < n ? s.importance[i].light : nullptr;
        }
        return s.meshLights;
    }
    for (int i = 0; i < n; ++i) {
        LightSource_Point* light = s.importance[i].light;
        // The importance is worked out again for the point p, since the table ranks lights by
        // distance from the eye. p has to be relative to the camera origin, as renderPosition is.
        const float importance = importanceAt(light, distance3(light->renderPosition, p));
        if (i < kMeshLightSlots) {
            s.meshLights[i] = light;
            s.meshLightImportance[i] = importance;
            continue;
        }
        const int weakest = weakestSlot(kMeshLightSlots, [&](int slot) { return s.meshLightImportance[slot]; });
        // The first lights fill the slots, then a stronger one replaces the weakest. With two
        // slots and importances 5, 2, 3, 1, the 3 replaces the 2 and the 1 is dropped, leaving 5
        // and 3. The result is not sorted.
        if (importance > s.meshLightImportance[weakest]) {
            s.meshLights[weakest] = light;
            s.meshLightImportance[weakest] = importance;
        }
    }
    // The array belongs to the shared state and the next call overwrites it, so a caller has to
    // use or copy it before asking for another mesh.
    return s.meshLights;
}

// ---- drawing ------------------------------------------------------------------------------------------------

namespace {

void renderList(const ObjectEntry* list, const I_Clipper* clipper, int passCode) {
    for (; list; list = list->next) {
        if (list->object) {
            list->object->Render(clipper, passCode, 0, nullptr);
        }
    }
}

void renderVisibleStatics(const I_Clipper* clipper, int passCode) {
    const FrameHooks& hooks = frameHooks();
    VisibleStatics* visible = hooks.visibleStatics ? hooks.visibleStatics() : nullptr;
    if (!visible) {
        return;
    }
    State& s = worldState();
    s.renderingStatics = true;
    // Limits the loop to the array's capacity, in case the count has run past what the array can
    // hold.
    const int count = visible->count < VisibleStatics::kCapacity ? visible->count : VisibleStatics::kCapacity;
    for (int i = 0; i < count; ++i) {
        RenderStaticMeshObj* entity = visible->entries[i];
        if (!entity || !entity->mesh) {
            continue;
        }
        // The transform is applied right before the draw, because several entities may use the
        // same mesh at different places.
        RenderWorld::ApplyEntityTransform(entity);
        entity->mesh->Render(clipper, passCode, 0, nullptr);
    }
    // The list is used up by drawing it: a further pass finds no statics here unless the list has
    // been filled again in between.
    visible->count = 0;
    if (hooks.landQueueBlockStatics) {
        hooks.landQueueBlockStatics();
    }
    // The flag spans the entity loop and the block statics hook, so code called from either can
    // learn through IsRenderingStatics that statics are being drawn.
    s.renderingStatics = false;
}

void renderSharedMeshes(const SharedMeshEntry* list, const I_Clipper* clipper, int passCode) {
    for (; list; list = list->next) {
        ObjLoc& loc = list->mesh->location();
        // Moves the mesh itself before each draw, so after the loop it stays at the location of
        // the last entry drawn.
        loc.setPos(Vector3<double>(list->position[0], list->position[1], list->position[2]));
        loc.setRotYPR(list->ypr);
        list->mesh->Render(clipper, passCode, 0, nullptr);
    }
}

void renderLines(const LineEntry* list) {
    for (; list; list = list->next) {
        if (list->material) {
            Context::drawLines(list->material->Queued(), list->drawMode, list->points, list->count, list->width,
                               list->colour, list->lineMode);
        }
    }
}

void renderSprites(const DynamicSpriteSet* list) {
    for (; list; list = list->next) {
        // A set without a material is skipped whole, together with its sprites.
        if (!list->material) {
            continue;
        }
        Context::drawBeginSprites(list->drawMode, list->material->Queued());
        for (const SpriteRecord* sprite = list->first; sprite; sprite = sprite->next) {
            Context::drawPushSprite(sprite->x, sprite->y, sprite->z, sprite->radius, sprite->radius, sprite->colour,
                                    sprite->angle, 0.0f, 0.0f, 1.0f, 1.0f, nullptr, nullptr);
        }
    }
}

}  // namespace

void RenderWorld::RenderDynamic(const Camera* camera, bool drawStatics) {
    State& s = worldState();
    for (ObjectEntry* e = s.effects; e; e = e->next) {
        e->object->Render(camera, kPassCodeAll, 0, nullptr);
    }
    const FrameHooks& hooks = frameHooks();
    for (SharedEffectEntry* e = s.sharedEffects; e; e = e->next) {
        if (hooks.effectSetPoint) {
            // Both end points are set before each draw, since the same effect object may appear in
            // several entries with different points.
            hooks.effectSetPoint(e->effect, 0, e->p1);
            hooks.effectSetPoint(e->effect, 1, e->p2);
        }
        e->effect->Render(nullptr, kPassCodeAll, 0, nullptr);
    }
    RenderObjects(camera, drawStatics, kPassCodeMain);
    renderLines(s.lines);
    renderSprites(s.spriteSets);
}

void RenderWorld::RenderObjects(const I_Clipper* clipper, bool drawStatics, int passCode) {
    State& s = worldState();
    // Both switches must be on: the frame-wide flag set at the start of the frame and this pass's
    // own argument. The reflection pass passes false, for example.
    if (s.drawStatics && drawStatics) {
        renderVisibleStatics(clipper, passCode);
    }
    renderList(s.meshes, clipper, passCode);
    renderSharedMeshes(s.sharedMeshes, clipper, passCode);
    renderList(s.hierPlain, clipper, passCode);
    renderList(s.hierWithChildren, clipper, passCode);
    for (const HiddenChunksEntry* e = s.hierHidden; e; e = e->next) {
        // The mask goes along with the draw, so the mesh can leave out the chunks named in
        // AddDynamicHierMeshObjExtraHide.
        e->mesh->Render(clipper, passCode, 0, e->bits);
    }
    renderList(s.skinned, clipper, passCode);
}

// ---- what tests and the statistics read -------------------------------------------------------------------

int RenderWorld::importanceCount() {
    return worldState().importanceCount;
}

LightSource_Point* RenderWorld::importanceLight(int slot) {
    const State& s = worldState();
    // Slots outside the filled part of the table answer null, including entries left from before
    // the count was reset.
    return slot >= 0 && slot < s.importanceCount ? s.importance[slot].light : nullptr;
}

LightSource_Point* RenderWorld::lightList() {
    return worldState().lights;
}

LightedMesh* RenderWorld::cockpit() {
    return worldState().cockpit;
}

bool RenderWorld::IsLiveSpriteSet(const DynamicSpriteSet* set) {
    // Compares addresses and never reads through set, so a pointer kept from before ClearDynamic
    // can be tested here.
    for (const DynamicSpriteSet* s = worldState().spriteSets; s; s = s->next) {
        if (s == set) {
            return true;
        }
    }
    return false;
}

bool RenderWorld::IsRenderingStatics() {
    return worldState().renderingStatics;
}

bool RenderWorld::DrawsStatics() {
    return worldState().drawStatics;
}

int RenderWorld::GetCockpitRenderMode() {
    return worldState().cockpitRenderMode;
}

const BlockAllocator& RenderWorld::arena() {
    return worldState().arena;
}

namespace {

template <class T>
int copyObjects(const T* list, LightedMesh** out, int room) {
    int n = 0;
    for (; list; list = list->next, ++n) {
        // Writes at most room entries but counts on to the end: 5 objects with room for 3 fill
        // three places and return 5. A room of 0 therefore just counts and leaves out untouched.
        if (n < room) {
            if constexpr (requires { list->object; }) {
                out[n] = list->object;
            } else if constexpr (requires { list->mesh; }) {
                out[n] = list->mesh;
            } else {
                out[n] = list->effect;
            }
        }
    }
    return n;
}

}  // namespace

// Objects are returned without a new reference, newest first, and an unknown list number gives 0.
int RenderWorld::listObjects(int list, LightedMesh** out, int room) {
    const State& s = worldState();
    switch (list) {
    case 0: return copyObjects(s.meshes, out, room);
    case 1: return copyObjects(s.sharedMeshes, out, room);
    case 2: return copyObjects(s.hierPlain, out, room);
    case 3: return copyObjects(s.hierWithChildren, out, room);
    case 4: return copyObjects(s.hierHidden, out, room);
    case 5: return copyObjects(s.skinned, out, room);
    case 6: return copyObjects(s.hierLate, out, room);
    case 7: return copyObjects(s.effects, out, room);
    case 8: return copyObjects(s.sharedEffects, out, room);
    default: return 0;
    }
}

const uint32_t* RenderWorld::hiddenChunks(const LightedMesh* mesh) {
    for (const HiddenChunksEntry* e = worldState().hierHidden; e; e = e->next) {
        if (e->mesh == mesh) {
            // If a mesh was added more than once, this is the mask of the newest entry. The
            // pointer leads into the arena and ends with ClearDynamic.
            return e->bits;
        }
    }
    return nullptr;
}

}  // namespace corelib
