#pragma once
/// A pass that draws nothing on the device, into a bucket of its choosing, and a material of that one pass (or
/// of none for the current technique): what a queue needs to take immediate geometry without a real painter.

#include "frame/DrawPass.h"

namespace dornel::test {

class StandInPass : public corelib::DrawPass {
public:
    /// The bucket as a pass's explicit bucket number; 0 is the blended bucket.
    explicit StandInPass(int bucketFlag = 0) : m_bucketFlag(bucketFlag) {}
    uint32_t sortValue() const override { return 0; }
    int bucketFlag() const override { return m_bucketFlag; }
    bool blends() const override { return true; }
    bool writesDepthOrColour() const override { return true; }
    int vertexFormat() const override { return corelib::kAnyVertexFormat; }
    void activate() override {}
    void markParamsChanged() override {}
    void commitParams() override {}

private:
    int m_bucketFlag;
};

class StandInMaterial : public corelib::QueuedMaterial {
public:
    explicit StandInMaterial(corelib::DrawPass* pass) : m_pass(pass) {}
    corelib::DrawPass* currentPass() override { return m_pass; }
    void bindParams(corelib::DrawPass&, float) override {}
    void drawPending() override {}
    void clearPending() override {}

private:
    corelib::DrawPass* m_pass;
};

}  // namespace dornel::test
