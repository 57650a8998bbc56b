// Flag sets: availability from the mask, the word and its default, flag changes and their events.
#include "render/TFlagStates.h"

#include "core/Error.h"
#include "render/TSlidersList.h"

#include <bit>

namespace corelib {

namespace {
CppClass g_flagsClass("TFlagStates");
WrapClass g_flagsWrap("dornel.core.WCfgFlagsCore");
constexpr int kWordBits = 32;

// For an empty mask this gives 0 and highestBit gives -1, so first lies above last and the range
// holds no states. For mask 0x0C they give 2 and 3.
int lowestBit(unsigned mask) {
    return mask ? std::countr_zero(mask) : 0;
}
int highestBit(unsigned mask) {
    return mask ? kWordBits - 1 - std::countl_zero(mask) : -1;
}
}  // namespace

uint32_t TFlagStates::s_prevFlags = 0;

TFlagStates::TFlagStates(unsigned availableMask, unsigned defaultFlags, int permanent, const char* name,
                         const char* const* flagNames)
    : TSliderStates(Unregistered{}, lowestBit(availableMask), highestBit(availableMask), 0, permanent, name,
                    flagNames),
      m_flags(defaultFlags & availableMask),
      m_defaultFlags((defaultFlags & availableMask) >> lowestBit(availableMask)) {
    // The range runs from the lowest to the highest set bit, so a mask with gaps such as 0b101
    // leaves state 1 in the range without the available bit.
    for (int bit = m_first; bit <= m_last; ++bit) {
        if (availableMask & (1u << bit)) {
            status(bit) |= kStatusAvailable;
        }
    }
    // The base is built with Unregistered, so the set joins the list here, once its word and
    // status bits are filled in.
    registerInList();
}

CppClass* TFlagStates::GetCppClass() const {
    return &g_flagsClass;
}

WrapClass* TFlagStates::GetWrapClass() const {
    return &g_flagsWrap;
}

uint32_t TFlagStates::bitOf(int flag) const {
    // The sum is formed in 64 bits, so a huge flag number can't overflow and wrap back into 0..31.
    int64_t bit = int64_t(m_first) + flag;
    if (bit < 0 || bit >= kWordBits) {
        CoreERROR("TFlagStates '%s': flag %i is outside the 32-bit word", m_name, flag);
    }
    return 1u << bit;
}

bool TFlagStates::GetFlag(int flag) const {
    return (m_flags & bitOf(flag)) != 0;
}

bool TFlagStates::GetDefaultFlag(int flag) const {
    return (m_defaultFlags & bitOf(flag)) != 0;
}

int TFlagStates::SetFlag(int flag, int on) {
    uint32_t bit = bitOf(flag);
    // One static word serves all flag sets, so a SetFlag call made from a listener overwrites it.
    s_prevFlags = m_flags;
    m_flags = on ? (m_flags | bit) : (m_flags & ~bit);
    if (m_flags != s_prevFlags) {
        FlushForSliderChange();
        OnFlagsChanged(s_prevFlags);
        flagsEvent.raise(this);
    }
    OnStateSet();
    return on ? 1 : 0;
}

uint32_t TFlagStates::GetPrevFlags() {
    return s_prevFlags;
}

}  // namespace corelib
