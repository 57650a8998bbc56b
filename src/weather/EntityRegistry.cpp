/*
 * Hands out entity ids from one counter and keeps a list of plain, non-owning pointers through
 * which an entity is found by id. The constructor only takes an id; Register adds the entity to
 * the list, and the destructor takes it out through Unregister. The m_registered flag mirrors
 * presence in the list, so code that changes one must change the other.
 */
#include "weather/EntityRegistry.h"

#include <algorithm>
#include <vector>

namespace WeatherBase {

namespace {

constexpr size_t kRegistryStep = 300;

struct Registry {
    int lastId = 0;
    std::vector<CEntityID*> entities;
};

/// Made on the heap and never destroyed: the engine's detach clears it at exit, after the statics made
/// since the engine started would have gone.
Registry& registry() {
    static Registry& instance = *new Registry;
    return instance;
}

}  // namespace

CEntityID::CEntityID() : m_id(++registry().lastId) {}

CEntityID::~CEntityID() {
    Unregister();
}

void CEntityID::Register() {
    if (m_registered) {
        return;
    }
    auto& list = registry().entities;
    if (list.capacity() == 0) {
        list.reserve(kRegistryStep);
    }
    list.push_back(this);
    m_registered = true;
}

void CEntityID::Unregister() {
    if (!m_registered) {
        return;
    }
    auto& list = registry().entities;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_registered = false;
}

int LastEntityId() {
    return registry().lastId;
}

int RegisteredEntityCount() {
    return static_cast<int>(registry().entities.size());
}

CEntityID* FindEntity(int id) {
    for (CEntityID* entity : registry().entities) {
        if (entity->GetId() == id) {
            return entity;
        }
    }
    return nullptr;
}

void ClearEntityRegistry() {
    auto& r = registry();
    for (CEntityID* entity : r.entities) {
        // With the flag left set, a later Register would return early and the entity could not get
        // back in.
        entity->m_registered = false;
    }
    r.entities.clear();
    // Entities made earlier keep their ids, so a new one can share an id with an old one;
    // FindEntity then returns the one registered first.
    r.lastId = 0;
}

}  // namespace WeatherBase
