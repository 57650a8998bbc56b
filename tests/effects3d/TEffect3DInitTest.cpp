// Creation of effects through the one creation record: what survives its reset, the extra floats, and
// files that are not effect files.
#include "effects3d/TEffect3DInit.h"

#include "core/FObjLink.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TParticleSystem.h"
#include "EffectFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace corelib {
namespace {

/// A file object that is no effect parameter file.
class PlainDoc : public FObj {
public:
    // The one CppClass object stands for the class as a whole; the link below takes its address,
    // and GetCppClass returns the same address for an instance.
    static inline CppClass s_class{"PlainDoc"};
    CppClass* GetCppClass() const override { return &s_class; }
    int Load() override { return 1; }
};
// Ties the class to the pdoc extension, which is how the name $fx/note.pdoc leads to a PlainDoc
// further down.
TFObjLink<PlainDoc> g_plainDocLink(&PlainDoc::s_class, "pdoc");

// Fixture whose SetUp writes one small, valid particle file after the base fixture is ready. The
// creation record is static state, so what one creation leaves in it is visible to the next, and
// the tests check exactly that.
class TEffect3DInitTest : public test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        particleFile("$fx/puff.eff", "Puff", "[Puff]\nParticlesPerSec 10\nLife 1\n");
    }
};

TEST_F(TEffect3DInitTest, TheRecordIsResetAfterEveryCreation) {
    TEffect3DInit::SetPos(1, 2, 3);
    TEffect3DInit::SetAnglesYPR(10, 20, 30);
    TEffect3DInit::SetSize(4.0f);
    TEffect3DInit::SetProcessTime(7.0f);
    auto first = Ref<TEffect3D>::adopt(TEffect3DInit::Load("$fx/puff.eff"));
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->position().y, 2.0);
    EXPECT_FLOAT_EQ(first->orientation().z, 30.0f);
    EXPECT_FLOAT_EQ(first->size(), 4.0f);
    // The cast picks the overload that takes a name, since a bare nullptr would also fit the FObj*
    // one. A null name means the stored name is used again.
    auto second = Ref<TEffect3D>::adopt(TEffect3DInit::Load(static_cast<const char*>(nullptr)));
    ASSERT_TRUE(second) << "the stored file name survives the reset";
    EXPECT_STREQ(second->GetCppClass()->Name(), "TParticleSystem");
    EXPECT_DOUBLE_EQ(second->position().y, 0.0);
    EXPECT_FLOAT_EQ(second->orientation().z, 0.0f);
    EXPECT_FLOAT_EQ(second->size(), 1.0f);
    // A negative life time stands for no limit, so the 7 set for the first effect has not leaked
    // into this one.
    EXPECT_LT(second->lifeTime(), 0.0f);
}

TEST_F(TEffect3DInitTest, FailedCreationsResetTheRecordToo) {
    TEffect3DInit::SetSize(9.0f);
    TEffect3DInit::SetSubType(2);
    EXPECT_THROW(TEffect3DInit::Load("$fx/missing.eff"), const char*);
    EXPECT_FLOAT_EQ(TEffect3DInit::GetSize(), 1.0f);
    EXPECT_EQ(TEffect3DInit::GetSubType(), 0);
    // The name is stored even though its creation failed.
    EXPECT_STREQ(TEffect3DInit::GetParamFileName(), "$fx/missing.eff");

    file("$fx/note.pdoc", "text");
    TEffect3DInit::SetSize(9.0f);
    EXPECT_EQ(TEffect3DInit::Load("$fx/note.pdoc"), nullptr) << "not an effect file: no effect, no error";
    EXPECT_FLOAT_EQ(TEffect3DInit::GetSize(), 1.0f);
    // A null object is an error here, unlike a null name.
    EXPECT_THROW(TEffect3DInit::Load(static_cast<FObj*>(nullptr)), const char*);
}

TEST_F(TEffect3DInitTest, ExtraFloatsAreCutToTheirRoomAndSurviveCreations) {
    std::vector<float> many(2000);
    for (size_t i = 0; i < many.size(); ++i) {
        // Each value equals its index, so reading 1023 at index 1023 shows that the front part of
        // the array was kept.
        many[i] = static_cast<float>(i);
    }
    {
        dornel::test::LogCapture log(1);
        TEffect3DInit::SetExtData(many.data(), 2000);
        EXPECT_TRUE(log.contains("TEffect3DInit::SetExtData : too many floats (2000), max = 1024"));
    }
    auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load("$fx/puff.eff"));
    int count = 0;
    const float* kept = TEffect3DInit::GetExtData(count);
    EXPECT_EQ(count, 1024) << "the stored count is the cut one";
    EXPECT_FLOAT_EQ(kept[1023], 1023.0f);
    TEffect3DInit::SetExtData(many.data(), -5);
    TEffect3DInit::GetExtData(count);
    EXPECT_EQ(count, 1024) << "a negative count is refused";
    // A count of zero is accepted, even with a null pointer, and empties the data, which later
    // creations would otherwise still see.
    TEffect3DInit::SetExtData(nullptr, 0);
    TEffect3DInit::GetExtData(count);
    EXPECT_EQ(count, 0);
}

TEST_F(TEffect3DInitTest, OwnerIsHeldByTheEffect) {
    auto owner = Ref<FObj>::adopt(FObj::Get("$fx/puff.eff"));
    ASSERT_TRUE(owner);
    const int before = owner->LinkCount();
    TEffect3DInit::SetOwner(owner.get());
    {
        // The inner scope ends the effect before the last check, so both links it holds must be
        // given back by then.
        auto effect = Ref<TEffect3D>::adopt(TEffect3DInit::Load(owner.get()));
        ASSERT_TRUE(effect);
        EXPECT_EQ(owner->LinkCount(), before + 2) << "one for the owner, one for the parameters";
        // The record lets go of the owner once the effect is created, leaving the effect as the
        // one that holds it.
        EXPECT_EQ(TEffect3DInit::GetOwner(), nullptr);
    }
    EXPECT_EQ(owner->LinkCount(), before);
}

}  // namespace
}  // namespace corelib
