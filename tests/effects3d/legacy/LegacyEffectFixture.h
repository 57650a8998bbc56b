#pragma once
// Parameter files of the older effects built from a table of keys, and their effects made through the
// creation record, on top of the effect fixture's memory files and hand-set clock.

#include "../EffectFixture.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TEffect3DInit.h"
#include "render/MeshMaterial.h"

#include <map>
#include <string>

namespace corelib::test {

using Keys = std::map<std::string, std::string>;

class LegacyEffectFixture : public EffectFixture {
protected:
    /// A file of that class: "[ClassInfo]" (with BasedOn when keys hold one), then "[General]" with the
    /// keys; a key whose value is "-" is left out.
    void classFile(const std::string& path, const std::string& cls, Keys keys) {
        std::string text = "[ClassInfo]\nClassName " + cls + "\n";
        if (keys.count("BasedOn")) {
            text += "BasedOn " + keys["BasedOn"] + "\n";
            keys.erase("BasedOn");
        }
        text += "[General]\n";
        for (const auto& [key, value] : keys) {
            if (value != "-") {
                text += key + " " + value + "\n";
            }
        }
        file(path, text);
    }

    /// The keys with the changes applied.
    static Keys with(Keys keys, const Keys& changes) {
        for (const auto& [key, value] : changes) {
            keys[key] = value;
        }
        return keys;
    }

    /// An empty material entered in the name table under that name, so files can name it without a
    /// painter or a device.
    static Ref<MeshMaterial_t> blankMaterial(const char* name) {
        auto material = Ref<MeshMaterial_t>::adopt(new MeshMaterial_t());
        material->Rename(name);
        return material;
    }

    template <class T>
    Ref<T> make(const char* path) {
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load(path));
        auto* typed = dynamic_cast<T*>(effect.get());
        EXPECT_NE(typed, nullptr) << path;
        return typed ? Ref<T>::share(typed) : Ref<T>();
    }

    template <class T>
    Ref<T> params(const char* path) {
        auto* object = FObj::Get(path);
        auto* typed = dynamic_cast<T*>(object);
        if (!typed) {
            GObj::UnlinkB(object);
            return Ref<T>();
        }
        return Ref<T>::adopt(typed);
    }

    /// One frame: the frame counter and both clocks advance by step.
    static void nextFrame(double step) {
        ++g_frameCounter;
        setClock(rts::GetGameTime() + step, rts::GetRealTime() + step);
    }
};

}  // namespace corelib::test
