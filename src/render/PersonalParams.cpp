// The per-object parameter record.
#include "render/PersonalParams.h"

#include "render/ShaderParamRegistry.h"

#include <cstring>

namespace corelib {

namespace {
// Each offset is the previous offset plus the previous count in kWords: 8 + 3 = 11, 11 + 4 = 15,
// and id 6 ends at 15 + 2 = 17 = kValueWords. The two tables and kValueWords must change together,
// or values overlap.
constexpr int kOffsets[PersonalParams::kParams] = {0, 1, 3, 5, 8, 11, 15};
constexpr int kWords[PersonalParams::kParams] = {1, 2, 2, 3, 3, 4, 2};
bool hasPlace(int id) {
    return id >= 0 && id < PersonalParams::kParams;
}
}  // namespace

int PersonalParams::WordCount(int id) {
    return hasPlace(id) ? kWords[id] : 0;
}

const void* PersonalParams::Get(int id) const {
    if (!hasPlace(id) || !(mask & (1u << id))) {
        return nullptr;
    }
    return words + kOffsets[id];
}

void PersonalParams::Set(int id, const void* value) {
    if (!hasPlace(id)) {
        return;
    }
    // The pointer itself is the value here, so its own bytes are copied, and a null texture is
    // stored with its bit set. For ids 0 to 5 a null leaves both value and bit as they were.
    if (id == kPreparedDiffuseTex) {
        std::memcpy(words + kOffsets[id], &value, sizeof value);
    } else {
        if (!value) {
            return;
        }
        std::memcpy(words + kOffsets[id], value, sizeof(uint32_t) * kWords[id]);
    }
    mask |= 1u << id;
}

bool PersonalParams::Apply() const {
    for (int id = 0; id < kPreparedDiffuseTex; ++id) {
        if (mask & (1u << id)) {
            ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, id, words + kOffsets[id], 0);
        }
    }
    if (mask & (1u << kPreparedDiffuseTex)) {
        void* texture = nullptr;
        std::memcpy(&texture, words + kOffsets[kPreparedDiffuseTex], sizeof texture);
        ShaderParamRegistry::SetValue(ShaderParamRegistry::kTemporaryLevel, kPreparedDiffuseTex, texture, 0);
    }
    // A record with mask 0x40 sets only the texture and answers false.
    return HasValues();
}

}  // namespace corelib
