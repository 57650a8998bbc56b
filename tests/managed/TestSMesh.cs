// The host's part of a skinned mesh, as a game supplies it (the sample has none); the call sweep uses it too.
using System;
using dornel.core;
using dornel.GP;

namespace dornel.tests
{
    /// <summary>The host's part of a skinned mesh, as a test supplies it.</summary>
    public class TestSMesh : WSMesh
    {
        public TestSMesh() { }
        public TestSMesh(IntPtr cppPtr) : base(cppPtr) { }
        public override double getMass() { return 80; }
        public override void getDimensions(ref Vector3d dimensions) { }
        public override int detectCollisionQuadMulti(Loc thisPos, Point3d p0, Point3d p1, Point3d p2, Point3d p3) { return 0; }
        public override void setAging(float aging) { }
        public override void makeAllMaterialsDarker(float factor) { }
    }
}
