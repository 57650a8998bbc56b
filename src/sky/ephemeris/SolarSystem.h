#pragma once
/// The solar system: the bodies of the solar-system file "$core/Sky/Stars/ssystem.ini", one `Planet` per
/// section, each with its position function or Keplerian orbit, linked into a tree under their parents and
/// updated for a Julian date.
///
/// A process-wide singleton created on first use; it keeps direct pointers to the bodies of the sections
/// "[sun]", "[moon]" and "[earth]" (null when the file has none). Loading never ends the process: a body
/// that cannot be built (unknown position function, missing parent, orbit size, mean motion or time of
/// pericentre, a cycle of parents, a theory without its table) is skipped after its warning, and a file that
/// cannot be read ends the loading with the bodies loaded so far. Used from the host's render thread.

#include <memory>
#include <string>
#include <vector>

#include "sky/ephemeris/EphemerisCore.h"
#include "sky/ephemeris/Orbit.h"
#include "sky/ephemeris/Planet.h"

namespace corelib {
class SectFile;
}

namespace ephemeris {

class SolarSystem : public EphemerisObjectModule {
public:
    static constexpr const char* kFileName = "$core/Sky/Stars/ssystem.ini";

    /// Loads the file (kFileName unless another is named, for tests), then runs init.
    explicit SolarSystem(const char* fileName = kFileName);
    ~SolarSystem() override;
    SolarSystem(const SolarSystem&) = delete;
    SolarSystem& operator=(const SolarSystem&) = delete;

    void init() override;
    void update() override {}
    void updatePositions(double jd, const Vec3& observer);
    Planet* findByEnglishName(const char* name) const;
    Planet* findByDisplayName(const char* name) const;
    void setSelected(const char* name);
    EphemerisObject* selected() const { return m_selected; }

    Planet* sun() const { return m_sun; }
    Planet* moon() const { return m_moon; }
    Planet* earth() const { return m_earth; }
    const std::vector<Planet*>& bodies() const { return m_bodyList; }
    const char* fileName() const { return m_fileName.c_str(); }

private:
    struct Section;
    void load();
    void loadBody(corelib::SectFile& file, int section);
    std::unique_ptr<Orbit> makeEllipticalOrbit(corelib::SectFile& file, int section, const std::string& name,
                                               Planet* parent, bool& closeOrbit, bool& ok);
    std::unique_ptr<Orbit> makeCometOrbit(corelib::SectFile& file, int section, const std::string& name,
                                          Planet* parent, bool& closeOrbit, bool& ok);

    std::string m_fileName;
    Planet* m_sun = nullptr;
    Planet* m_moon = nullptr;
    Planet* m_earth = nullptr;
    EphemerisObject* m_selected = nullptr;
    std::vector<Planet*> m_bodyList;
    std::vector<std::unique_ptr<Planet>> m_bodies;
    std::vector<std::unique_ptr<Orbit>> m_orbits;
};

/// The module, creating and loading it when there is none.
SolarSystem& solarSystem();
/// Ends the module and the ephemeris core (tests: the next use loads the file again).
void forgetSolarSystem();

}  // namespace ephemeris
