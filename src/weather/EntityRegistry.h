#pragma once
/// Weather entities: every wind flow and front system has a kind and an id. Ids come from one counter
/// (1, 2, 3, ... in creation order). Line flows and front systems are also registered, so that the host can
/// find them by id; an entity leaves the registry when it is destroyed, so the registry never holds a pointer
/// to a freed entity. Each entity carries two shift values (the drift that the host reads by id).
///
/// Render thread only; nothing here takes a lock.

#include <cstdint>

namespace WeatherBase {

class CEntityID {
public:
    /// Takes the next id from the counter; kind 0, shifts 0, not registered.
    CEntityID();
    virtual ~CEntityID();
    CEntityID(const CEntityID&) = delete;
    CEntityID& operator=(const CEntityID&) = delete;

    int GetId() const { return m_id; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

    float GetShiftX() const { return m_shiftX; }
    float GetShiftY() const { return m_shiftY; }
    void SetShifts(float x, float y) {
        m_shiftX = x;
        m_shiftY = y;
    }

    /// Enters the entity in the registry (once; a second call does nothing).
    void Register();
    /// Takes it out again; harmless when it is not registered.
    void Unregister();

private:
    friend void ClearEntityRegistry();

    int m_kind = 0;
    int m_id = 0;
    float m_shiftX = 0;
    float m_shiftY = 0;
    bool m_registered = false;
};

/// The last id handed out (0 before the first).
int LastEntityId();
/// The number of registered entities.
int RegisteredEntityCount();
/// The first registered entity with that id, or null.
CEntityID* FindEntity(int id);
/// Empties the registry and sets the counter back to 0; the entities themselves live on, unregistered.
void ClearEntityRegistry();

}  // namespace WeatherBase
