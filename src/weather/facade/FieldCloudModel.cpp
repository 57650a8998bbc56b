/*
 * Turns square keys into clouds and then into sprites, with one group holding the parts of the
 * field's and the fronts' squares alike. A generator fills the group square by square, the squares
 * are lit by key, and a collection lists the parts to colour and draw. That list holds plain
 * pointers to the parts, so it is emptied before the group is replaced or a square removed.
 * Colouring and drawing work on the last collection, which therefore has to come first in each
 * pass. Long lists are split into shares for the task pool, short ones run on the calling thread.
 */
#include "weather/facade/FieldCloudModel.h"

#include "context/Context.h"
#include "core/Error.h"
#include "platform/tasks/Tasks.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudRay.h"
#include "weather/clouds/CloudSprites.h"
#include "weather/clouds/LogicSqIndexes.h"
#include "weather/facade/CloudsWrapper.h"
#include "weather/facade/QVWeather.h"
#include "weather/facade/TriangleListHolder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

namespace CloudsMan {

namespace {

// Equal to `CCloudsWrapper::kSquareSize`. Both sides exchange squares as keys alone, so with
// different sizes a key would stand for different ground here and in the manager.
constexpr float kSquareSize = 4000.0f;
constexpr float kNoCloud = -1000.0f;

/// The frame colours its parts as the collection lists them, for one collection.
class ColourOnCollect {
public:
    ColourOnCollect() { CloudFrame().colourOnCollect = true; }
    ~ColourOnCollect() { CloudFrame().colourOnCollect = false; }
    ColourOnCollect(const ColourOnCollect&) = delete;
    ColourOnCollect& operator=(const ColourOnCollect&) = delete;
};

}  // namespace

FieldCloudModel::FieldCloudModel() : m_generator(std::make_unique<CCloudGenerator>()) {
    m_generator->SetSquareSize(kSquareSize);
    newGroup();
}

FieldCloudModel::~FieldCloudModel() = default;

// Drops every cloud but keeps the generator and the type. The list goes first because its pointers
// lead into the group that is replaced here.
void FieldCloudModel::newGroup() {
    m_visible.clear();
    m_coloured = 0;
    m_group = std::make_unique<CCloudsGroup>();
    m_field.size = kSquareSize;
    m_group->setupFromGenerator(m_generator.get(), m_field);
}

// A failed read is not fatal: an empty generator takes over, `m_fileRead` becomes false and both
// build methods then return 0. The new generator is held locally until it is complete, so an
// exception that leaves the `try` block keeps the old one in place. The type is applied again
// because the new generator has not received it.
bool FieldCloudModel::load(const char* dataFile) {
    std::unique_ptr<CCloudGenerator> generator;
    try {
        generator = std::make_unique<CCloudGenerator>(dataFile, dataFile);
        m_fileRead = true;
    } catch (const std::bad_alloc&) {
        // An exception thrown inside a handler skips the handlers beside it, so this text reaches
        // the caller and is not taken for an unreadable file.
        throw "Mem!";
    } catch (const char* text) {
        corelib::WARNING("Clouds: the cloud data file %s cannot be read (%s); no clouds are made", dataFile,
                         text ? text : "");
        generator = std::make_unique<CCloudGenerator>();
        m_fileRead = false;
    }
    generator->SetSquareSize(kSquareSize);
    m_generator = std::move(generator);
    m_frontal.clear();
    applyType(m_type);
    newGroup();
    return m_fileRead;
}

void FieldCloudModel::applyType(int type) {
    // Stored before the check, so `load` applies the latest type even when it is one that changes
    // nothing in the generator.
    m_type = type;
    SCloudTypeParams params;
    float thickness = 0;
    if (!CloudTypeParameters(type, &params, &thickness)) {
        return;  // the overcast kinds leave the generator as it was
    }
    m_generator->setCloudType(type);
    SCloudTypeParams& t = m_generator->type();
    t.matDensity = params.matDensity;
    t.neighbourAbsorption = params.neighbourAbsorption;
    t.planeDisp = params.planeDisp;
    t.perSquare = params.perSquare;
    t.dzZRatio = params.dzZRatio;
    if (m_group) {
        m_group->setupFromGenerator(m_generator.get(), m_field);
    }
}

float FieldCloudModel::radialScale() const {
    return m_generator->radialScale();
}

float FieldCloudModel::lightReach() const {
    return m_group->HeightScale();
}

void FieldCloudModel::clear() {
    newGroup();
}

// Makes `m_field` describe exactly one square, at the manager's current cloud height. The record
// is shared by all builds and passed on by pointer, so it must be filled again before each
// request.
void FieldCloudModel::fieldOfSquare(uint32_t key) {
    CLogicSqIndexes squares;
    squares.SetSquareSize(kSquareSize);
    const CLogicSqIndexes::Bounds b = squares.SquareBounds(key);
    m_field.x0 = b.x0;
    m_field.y0 = b.y0;
    m_field.x1 = b.x1;
    m_field.y1 = b.y1;
    m_field.nx = m_field.ny = 1;
    m_field.size = kSquareSize;
    m_field.useFixedHeight = true;
    m_field.fixedHeight = WeatherBase::cloudValues().height;
}

int FieldCloudModel::buildSquare(uint32_t key, int kind) {
    if (!m_fileRead) {
        return 0;
    }
    fieldOfSquare(key);
    const SquareIndex s = UnpackSquareKey(key);
    m_generator->setSquare(static_cast<int16_t>(s.x), static_cast<int16_t>(s.y));
    SSquareRequest request;
    request.generator = m_generator.get();
    request.field = &m_field;
    request.kind = kind;
    request.squareKey = key;
    uint8_t count = 0;
    m_group->populateSquare(request, &count);
    m_group->RebuildSquareIndex();
    return count;
}

int FieldCloudModel::buildFrontSquare(uint32_t key, FrontMan::CBaseFrontGenerator* front) {
    if (!m_fileRead || !front) {
        return 0;
    }
    // The lookup adds an empty slot for a front seen for the first time, and the reference lets
    // the new generator go straight into it. Later squares of that front reuse it until `load`
    // empties the map.
    std::unique_ptr<CFrontCloudGenerator>& generator = m_frontal[front];
    if (!generator) {
        generator = std::make_unique<CFrontCloudGenerator>(front);
        generator->SetSquareSize(kSquareSize);
    }
    fieldOfSquare(key);
    const SquareIndex s = UnpackSquareKey(key);
    generator->setSquare(static_cast<int16_t>(s.x), static_cast<int16_t>(s.y));
    generator->setNextGroup(0);
    SSquareRequest request;
    request.generator = generator.get();
    request.field = &m_field;
    request.kind = SSquareRequest::kCumulus;
    request.squareKey = key;
    uint8_t count = 0;
    m_group->populateFrontalSquare(request, &count);
    m_group->RebuildSquareIndex();
    return count;
}

void FieldCloudModel::lightSquares(const uint32_t* keys, int count, const CloudLightRequest& request) {
    // Only the requested square loses its old lighting; the squares in `keys` are passed on as
    // they are.
    if (request.relight) {
        m_group->ResetLightingOfSquares(&request.square, 1);
    }
    SLightRequest light;
    light.squareKey = request.square;
    for (int i = 0; i < 3; ++i) {
        light.lightDirection[i] = request.toSun[i];
    }
    light.squares = keys;
    light.squareCount = count;
    for (int i = 0; i < 4; ++i) {
        light.factors[i] = m_group->Absorption()[i];
    }
    light.blend = request.factor;
    light.shadows = true;
    // The stamp runs one ahead of the counter and wraps at 16 bits: counter 0 gives 1, 65535 gives
    // 0.
    light.stamp = static_cast<uint16_t>(request.relightCounter + 1);
    LightSquare(*m_group, light, request.grid);
}

// Unlike the builds, this does not call `RebuildSquareIndex` itself; `compact` does, so one call
// can follow several removals.
void FieldCloudModel::removeSquare(uint32_t key) {
    m_visible.clear();
    m_coloured = 0;
    m_group->RemoveSquare(key);
}

void FieldCloudModel::compact() {
    m_group->RebuildSquareIndex();
}

void FieldCloudModel::skipFadeIn(uint32_t key) {
    m_group->SkipFadeIn(key);
}

bool FieldCloudModel::empty() const {
    return m_group->ChildCount() == 0;
}

void FieldCloudModel::collectVisible(const uint32_t* keys, int count) {
    m_visible.clear();
    m_coloured = 0;
    if (keys && count > 0 && !empty()) {
        ColourOnCollect colouring;
        m_group->collectVisibleInSquares(keys, count, m_visible, false, 1.0f);
        // Marks the whole list as coloured, which leaves `computeColors` nothing to do. It is set
        // only after the collection returns; until then it stays 0 and every listed part counts as
        // uncoloured.
        m_coloured = m_visible.size();
    }
}

// Handles only the parts from `m_coloured` on.
void FieldCloudModel::computeColors() {
    const float now = CloudFrame().gameTimeMs;
    const size_t first = std::min(m_coloured, m_visible.size());
    const int count = static_cast<int>(m_visible.size() - first);
    // Each part animates and shades only itself: a long list is shared out over the pool, in even runs.
    const int shares = count < 2 * CCloudsGroup::kShareParts
                           ? 1
                           : std::min(CCloudsGroup::kMaxShares, count / CCloudsGroup::kShareParts);
    auto colourRun = [&](int share) {
        // Neighbouring runs use the same formula for their common bound, so no part is missed or
        // done twice: 10 parts in 3 shares split at 0, 3, 6 and 10. The product is taken in 64
        // bits so that it cannot overflow.
        const size_t begin = first + static_cast<size_t>(static_cast<int64_t>(count) * share / shares);
        const size_t end = first + static_cast<size_t>(static_cast<int64_t>(count) * (share + 1) / shares);
        for (size_t i = begin; i < end; ++i) {
            if (i + kPrefetchAhead < end) {
                PrefetchInstance(m_visible[i + kPrefetchAhead]);
            }
            CSkyInstance* part = m_visible[i];
            if (part->IsDynamicPart()) {
                part->Animate(now);
            }
            part->ComputeColors();
        }
    };
    if (shares == 1) {
        colourRun(0);
        return;
    }
    ShadingGeneration();  // settled before the runs read it at once
    dornel::platform::tasks::parallelFor(0, shares, colourRun);
}

// Returns false, with nothing drawn, when the list is short or the context refuses the slots; the
// caller then draws serially. Once the slots are open, every way out must close them.
bool FieldCloudModel::drawSharedSprites() {
    const int count = static_cast<int>(m_visible.size());
    if (count < 2 * kShareSprites || !corelib::Context::openSharedSprites(count)) {
        return false;
    }
    // The parts are drawn from the end of the list to its start; share s draws positions begin(s) to
    // begin(s + 1) - 1 of that order into the slots from begin(s) on, and the filled slots are then closed up.
    const int shares = std::min(kMaxSpriteShares, count / kShareSprites);
    const auto begin = [&](int share) { return static_cast<int>(static_cast<int64_t>(count) * share / shares); };
    const auto drawShare = [&](int share) {
        const int first = begin(share), end = begin(share + 1);
        SharedSpriteSlots slots(first);
        for (int position = first; position < end; ++position) {
            // With 10 parts in 3 shares, share 1 has positions 3 to 5 and draws parts 6, 5 and 4.
            // The prefetch test keeps the index below from wrapping under zero.
            const size_t i = static_cast<size_t>(count - 1 - position);
            if (position + kPrefetchAhead < end) {
                PrefetchInstance(m_visible[i - kPrefetchAhead]);
            }
            m_visible[i]->DrawSprite(nullptr, 0, 0);
        }
        m_shareDrawn[static_cast<size_t>(share)].count = slots.written();
    };
    // Each thread takes the next share left until none is: a thread held up by the machine's load holds up
    // one share at most, and the render thread draws what the others do not take.
    std::atomic<int> next{0};
    try {
        dornel::platform::tasks::parallelFor(0, shares, [&](int) {
            // The atomic increment hands each share number out once. Relaxed order is enough,
            // since the counter carries no other data and each share writes only its own entry of
            // `m_shareDrawn`.
            for (int share = next.fetch_add(1, std::memory_order_relaxed); share < shares;
                 share = next.fetch_add(1, std::memory_order_relaxed)) {
                drawShare(share);
            }
        });
    } catch (...) {
        corelib::Context::closeSharedSprites(0);
        throw;
    }
    // Shares starting at 0, 3 and 6 that drew 2, 3 and 4 sprites end up at 0, 2 and 5, with 9
    // slots filled. They must be moved in ascending order, so that a move overwrites only slots
    // already copied or left empty. Source and target may overlap, as in the move from 3 to 2.
    int filled = 0;
    for (int share = 0; share < shares; ++share) {
        const int drawn = m_shareDrawn[static_cast<size_t>(share)].count;
        if (drawn > 0 && filled != begin(share)) {
            corelib::Context::moveSharedSprites(begin(share), filled, drawn);
        }
        filled += drawn;
    }
    corelib::Context::closeSharedSprites(filled);
    return true;
}

void FieldCloudModel::drawVisible(const CloudDrawRequest& request) {
    CSpriteHolder* holder = request.sprites ? nullptr : request.holder;
    if (!holder && drawSharedSprites()) {
        return;
    }
    DirectSpriteSpan span;
    // Runs from the end of the list as the shared path does, so both give the same sprite order.
    // The index is signed because it ends at -1, which is also where an empty list starts.
    for (int i = static_cast<int>(m_visible.size()) - 1; i >= 0; --i) {
        if (i >= kPrefetchAhead) {
            PrefetchInstance(m_visible[static_cast<size_t>(i - kPrefetchAhead)]);
        }
        m_visible[static_cast<size_t>(i)]->DrawSprite(holder, 0, 0);
    }
}

float FieldCloudModel::occlusion(uint32_t key, const float a[3], const float b[3]) {
    CTerminatedRay ray;
    ray.set(a, b);
    return m_group->occlusionInSquare(ray, key);
}

// `grey` is dereferenced unconditionally and must not be null.
float FieldCloudModel::density(uint32_t key, const float p[3], float* grey) {
    return m_group->densityInSquare(p, key, *grey);
}

// Failure is reported by all three coordinates being exactly -1000; a point with one or two such
// coordinates still counts as found.
bool FieldCloudModel::randomPoint(const uint32_t* keys, int count, float out[3]) {
    m_group->RandomCloudPosition(keys, count, out);
    return !(out[0] == kNoCloud && out[1] == kNoCloud && out[2] == kNoCloud);
}

std::unique_ptr<CloudFieldModel> MakeFieldCloudModel() {
    return std::make_unique<FieldCloudModel>();
}

}  // namespace CloudsMan
