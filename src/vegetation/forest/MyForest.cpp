/*
 * Keeps the species list and passes time and strength on to each species' wind and to the leader,
 * a wind object of the forest's own and not one of the species'.
 */
#include "vegetation/forest/MyForest.h"

#include <algorithm>

MyForest::~MyForest() {
    DeleteSpecies();
}

bool MyForest::AddTree(SpeedTree::CCore* core) {
    m_species.push_back(core);
    return true;
}

void MyForest::DeleteSpecies() {
    for (SpeedTree::CCore* core : m_species) {
        delete core;
    }
    m_species.Release();
}

void MyForest::Advance() {
    m_leader.Advance(m_windEnabled, m_windTime);
    for (SpeedTree::CCore* core : m_species) {
        core->GetWind().Advance(m_windEnabled, m_windTime);
    }
}

void MyForest::SetStrength(float strength) {
    m_windStrength = std::clamp(strength, 0.0f, 1.0f);
    for (SpeedTree::CCore* core : m_species) {
        core->GetWind().SetStrength(m_windStrength);
    }
    m_leader.SetStrength(m_windStrength);
}

// Only species already in the list get the leader, so the call belongs after the last AddTree.
void MyForest::SetWindLeader(const SpeedTree::CWind& wind) {
    m_leader.SetParams(wind.GetParams());
    for (SpeedTree::CCore* core : m_species) {
        core->GetWind().SetWindLeader(&m_leader);
    }
    m_leader.SetWindLeader(nullptr);
}
