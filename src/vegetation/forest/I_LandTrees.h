#pragma once
/// The forest as the landscape holds it: a per-frame update, the drawing of a pass, the species list and
/// the announcements of loaded and unloaded landscape blocks. One object exists at a time (see
/// SpeedTree_Wrapper.h). Render thread only.

class THFBlock;

class I_LandTrees {
public:
    /// Once a frame, in the main pass; the argument is not used. True.
    virtual bool Update(void* unused) = 0;
    /// Draws the trees of the current pass (main pass or a shadow split).
    virtual void Render() = 0;
    virtual void LoadTrees() = 0;
    /// The block's trees became available.
    virtual void LoadBlockTrees(THFBlock* block) = 0;
    /// The block's trees go.
    virtual void UnloadBlockTrees(THFBlock* block) = 0;
    virtual ~I_LandTrees() = default;
};
