#pragma once
/// A linear object of the map (a road, a river bank, ...): a ParentID that groups elements into one object,
/// sixteen bytes of data for the road code and the host, and the trajectory the element owns. Elements are
/// made, listed and destroyed by their manager; they are used on its thread.

#include "roads/linear/Trajectory.h"

#include <cstdint>

class TLinearObjectManager;

/// The element's data block, copied whole and written as is to the manager's summary file.
struct TPrivateData {
    int32_t Type;        ///< road type index
    float PrivateData1;  ///< the host's
    float MissionRoad;   ///< the host's
    float Width;         ///< metres; set from the road type when a road is built
};
static_assert(sizeof(TPrivateData) == 16);

class I_BaseElement {
public:
    virtual I_Trajectory* GetTrajectory() = 0;
    virtual int GetParentID() = 0;
    virtual TPrivateData* GetElementPrivateData() = 0;
    virtual void SetElementPrivateData(const TPrivateData* data) = 0;
    virtual TLinearObjectManager* GetManager() = 0;
    virtual ~I_BaseElement() = default;
};

class TBaseElement : public I_BaseElement {
public:
    /// An element with an empty, open trajectory; takes the manager's next element number.
    TBaseElement(TLinearObjectManager* manager, int parentID);
    /// The same, its trajectory given the nodes one by one.
    TBaseElement(TLinearObjectManager* manager, int parentID, const corelib::NodeBezier2<double>* nodes, int count);
    ~TBaseElement() override = default;
    TBaseElement(const TBaseElement&) = delete;
    TBaseElement& operator=(const TBaseElement&) = delete;

    I_Trajectory* GetTrajectory() override { return &trajectory; }
    int GetParentID() override { return parentID; }
    TPrivateData* GetElementPrivateData() override { return &privateData; }
    void SetElementPrivateData(const TPrivateData* data) override;
    TLinearObjectManager* GetManager() override { return manager; }

    TLinearObjectManager* manager;
    Trajectory trajectory;
    int parentID;
    TPrivateData privateData{};
    TBaseElement* next = nullptr;
    TBaseElement* previous = nullptr;
    uint32_t number;
};
