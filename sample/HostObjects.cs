// The host's classes of engine objects: the engine makes the managed wrapper of a native object from the
// class that its native class names, so a game defines these.
// The managed tests compile this file too, so that they meet the engine as a game does.
using System;
using dornel.GP;

namespace dornel.core
{
    /// <summary>A hierarchical mesh of the game: the aircraft.</summary>
    public class HMesh : WHMesh
    {
        private int currentChunk;

        public HMesh()
        {
        }

        public HMesh(IntPtr cppObj) : base(cppObj)
        {
        }

        public override bool getCollisionBox(double[] box) { return false; }
        public override double getMass() { return 1200.0; }
        public override void getDimensions(ref Vector3d dimensions) { dimensions = new Vector3d(10.0, 8.0, 3.0); }
        public override void setCurChunk(int chunk) { currentChunk = chunk; SetCurChunk(chunk); }
        public override int getCurChunk() { return currentChunk; }
        public override void setAging(float aging) { }
        public override void makeAllMaterialsDarker(float factor) { }
    }

    /// <summary>A single mesh of the game: the village's fuel truck.</summary>
    public class Mesh : WMesh
    {
        public Mesh()
        {
        }

        public Mesh(IntPtr cppObj) : base(cppObj)
        {
        }

        public override double getMass() { return 9000.0; }
        public override void getDimensions(ref Vector3d dimensions) { dimensions = new Vector3d(8.0, 2.5, 3.0); }
        public override void setAging(float aging) { }
        public override void makeAllMaterialsDarker(float factor) { }
    }

    /// <summary>A font of the game: the flight's instruments.</summary>
    public class TTFont : WTTFont
    {
        public TTFont(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    /// <summary>The game's effects: one class for each kind of effect the engine makes.</summary>
    public class EffParticles : WEff3D
    {
        public EffParticles(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    public class EffSmokeTrail : WEff3D
    {
        public EffSmokeTrail(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    public class EffSmokeSpiral : WEff3D
    {
        public EffSmokeSpiral(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    public class EffAnimatedSprite : WEff3D
    {
        public EffAnimatedSprite(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    public class EffLight : WEff3D
    {
        public EffLight(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    /// <summary>Cords and spline cords: the aircraft's aerial wire.</summary>
    public class EffCord : WEff3D
    {
        public EffCord(IntPtr cppObj) : base(cppObj)
        {
        }
    }

    /// <summary>A parameter file the game holds on to.</summary>
    public class FObj : WFObj
    {
        public FObj(IntPtr cppObj) : base(cppObj)
        {
        }
    }
}
