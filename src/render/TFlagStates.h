#pragma once
/// A set of named on/off flags over one 32-bit word: a slider whose states are the bit numbers from the
/// lowest to the highest bit of its availability mask. Flags inside the mask are enabled (status bit 1);
/// bits outside it exist only in the word: `SetFlag` and `GetFlag` reach any bit 0..31 of it, a flag
/// number that leaves the word is refused with an error. The default word is the masked default shifted
/// down by the first bit.
///
/// `SetFlag` stores the previous word (`GetPrevFlags`); when the word changes it flushes the queued drawing
/// (with a created render context), calls `OnFlagsChanged` and raises `flagsEvent` with the set; it calls
/// `OnStateSet` in every case. It does not consult the status words or the base's current state.
/// Render thread only.

#include "render/TSliderStates.h"

namespace corelib {

class TFlagStates : public TSliderStates {
public:
    /// Raised with the flag set after every change of its word.
    event<TFlagStates*> flagsEvent;

    /// Entry i of flagNames names bit first + i.
    TFlagStates(unsigned availableMask, unsigned defaultFlags, int permanent, const char* name,
                const char* const* flagNames);

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    /// Bit first + flag of the word.
    bool GetFlag(int flag) const;
    /// Bit first + flag of the default word.
    bool GetDefaultFlag(int flag) const;
    /// Sets or clears bit first + flag; answers on (1 or 0).
    int SetFlag(int flag, int on);

    uint32_t flags() const { return m_flags; }
    uint32_t defaultFlags() const { return m_defaultFlags; }

    virtual void OnFlagsChanged(unsigned oldFlags) {}

    /// The word the last changed flag set had before its change.
    static uint32_t GetPrevFlags();

private:
    /// The bit of a flag number; an error when it lies outside the word.
    uint32_t bitOf(int flag) const;

    uint32_t m_flags;
    uint32_t m_defaultFlags;

    static uint32_t s_prevFlags;
};

}  // namespace corelib
