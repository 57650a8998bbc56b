#pragma once
// Cord parameter files as memory files, cords made through the creation record, and frames stepped by hand.

#include "../EffectFixture.h"
#include "core/Clock.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TEffect3DInit.h"

#include <string>

namespace corelib::test {

class CordFixture : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        TEffect3D::_globalWind[0] = TEffect3D::_globalWind[1] = TEffect3D::_globalWind[2] = 0.0f;
    }

    /// A cord file: the class header, then "[General]" with the keys given.
    void cordFile(const std::string& path, const std::string& general, const std::string& info = "") {
        file(path, "[ClassInfo]\nClassName TCordEff3DParams\n" + info + "[General]\n" + general);
    }

    /// The effect of the file, made with the record as the test set it.
    template <class T>
    static Ref<T> make(const char* path) {
        TEffect3D* made = TEffect3DInit::Load(path);
        auto* typed = dynamic_cast<T*>(made);
        if (!typed) {
            GObj::UnlinkB(made);
        }
        return Ref<T>::adopt(typed);
    }

    /// One frame: the frame counter and the game clock advanced, then the effect's PreRender.
    static int step(TEffect3D& effect, double dt) {
        ++g_frameCounter;
        setClock(rts::GetGameTime() + dt, rts::GetRealTime() + dt);
        return effect.PreRender();
    }
};

}  // namespace corelib::test
