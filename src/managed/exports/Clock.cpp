// The engine clock and the sound callback, for dornel.rts.TimeCurrent and dornel.core.FMODCallBackNative.
#include "core/Clock.h"
#include "managed/exports/Bridge.h"

#include <cstdint>

namespace {

/// A sound event callback: (event, type, param1, param2, userData) -> result.
using SoundEventCallback = int (*)(void* event, unsigned type, void* param1, void* param2, void* userData);

/// Sound event types passed on to the user-data function.
constexpr unsigned kSoundEventFirstForwarded = 3;
constexpr unsigned kSoundEventLastForwarded = 4;

}  // namespace

DORNEL_EXPORT(void) TimeCurrent_Set(double game, double real) {
    dornel::bridge::guarded([&] { rts::SetTime(game, real); });
}

/// The callback the host hands to the sound library: for types 3 and 4 it calls userData, as a function of
/// the same form, with a null user data, and answers its result; otherwise it answers 0. A null userData
/// answers 0.
extern "C" __attribute__((visibility("default"))) int FMODEventCallBack(void* event, unsigned type, void* param1,
                                                                        void* param2, void* userData) {
    if (type < kSoundEventFirstForwarded || type > kSoundEventLastForwarded || !userData) {
        return 0;
    }
    return reinterpret_cast<SoundEventCallback>(userData)(event, type, param1, param2, nullptr);
}

DORNEL_EXPORT(intptr_t) FMOD_CallBackPtr() {
    return dornel::bridge::guarded([] { return reinterpret_cast<intptr_t>(&FMODEventCallBack); });
}
