#pragma once
/// The forest's species and its shared wind. The species list holds the species in the order they were
/// registered, which gives each its species number; every species' wind follows the leader wind, whose
/// parameters are those of species 0. The forest owns the species (they are deleted with the list).
/// Render thread only; the wind is advanced once a frame.

#include "platform/trees/SpeedTree.h"

class MyForest {
public:
    MyForest() = default;
    virtual ~MyForest();
    MyForest(const MyForest&) = delete;
    MyForest& operator=(const MyForest&) = delete;

    /// Appends the species and takes it over; a full fixed-capacity list ignores it (the caller keeps it).
    /// Always true.
    bool AddTree(SpeedTree::CCore* core);
    const SpeedTree::CArray<SpeedTree::CCore*>& Species() const { return m_species; }
    int SpeciesCount() const { return static_cast<int>(m_species.size()); }
    SpeedTree::CCore* GetSpecies(int i) const { return m_species[static_cast<size_t>(i)]; }
    /// Deletes every species.
    void DeleteSpecies();

    void SetWindEnabled(bool enabled) { m_windEnabled = enabled; }
    bool IsWindEnabled() const { return m_windEnabled; }
    void SetTime(float seconds) { m_windTime = seconds; }
    float GetTime() const { return m_windTime; }
    /// Advances the leader wind, then every species' wind, to the wind time.
    void Advance();
    /// Clamped to [0, 1]; set on every species' wind, then on the leader.
    void SetStrength(float strength);
    float GetStrength() const { return m_windStrength; }
    /// Copies the wind's parameters into the leader and makes the leader every species' leader.
    void SetWindLeader(const SpeedTree::CWind& wind);
    const SpeedTree::CWind& GetLeaderWind() const { return m_leader; }

    void SetLightDir(const SpeedTree::Vec3& direction) { m_lightDir = direction; }
    const SpeedTree::Vec3& GetLightDir() const { return m_lightDir; }

private:
    SpeedTree::CArray<SpeedTree::CCore*> m_species;
    bool m_windEnabled = true;
    float m_windStrength = 0.0f;
    float m_windTime = 0.0f;
    SpeedTree::CWind m_leader;
    SpeedTree::Vec3 m_lightDir{0.0f, 0.0f, -1.0f};
};
