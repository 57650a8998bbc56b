/*
 * Builds the solar system's bodies from a sectioned configuration file and moves them to a given
 * date. Loading first collects names and parent links, orders the sections so that parents come
 * before their children, then creates the bodies one at a time, each with an orbit from its
 * elements or a position function looked up by name. A body that cannot be built is logged and
 * left out, and those naming it as parent then fail their own lookup. The object owns bodies and
 * orbits, while its other body pointers only borrow them. A single shared instance is made on
 * first use and can be dropped and rebuilt.
 */
#include "sky/ephemeris/SolarSystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "core/Error.h"
#include "file/SectFile.h"
#include "sky/ephemeris/PositionFunctions.h"

namespace ephemeris {

namespace {

constexpr double kKmPerAu = 149597870.691;
constexpr double kDegree = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kGauss = 0.01720209895;
constexpr double kPrecessionUnit = 3.141592653589793 / 6574500.0;
constexpr int kValueSize = 256;

// Returns the slot by reference, so that solarSystem() can fill it and forgetSolarSystem() can
// empty it.
std::unique_ptr<SolarSystem>& moduleSlot() {
    static std::unique_ptr<SolarSystem> module;
    return module;
}

/// Names compared without regard to case, as the depth count compares them.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The cast to unsigned char matters because tolower is undefined for negative char
            // values other than EOF.
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

/// The keys of one section: a value is the text after the key with leading spaces and '=' skipped.
class Keys {
public:
    Keys(corelib::SectFile& file, int section) : m_file(file), m_section(section) {}

    // An empty optional means the key is absent; a key that is present without text gives an empty
    // string. The fallbacks below apply only to absent keys.
    std::optional<std::string> text(const char* key) const {
        char buffer[kValueSize];
        if (!m_file.GetElem(m_section, key, buffer, kValueSize)) {
            return std::nullopt;
        }
        const char* value = buffer;
        while (*value == ' ' || *value == '=' || *value == '\t') {
            ++value;
        }
        return std::string(value);
    }
    std::string textOr(const char* key, const char* fallback) const { return text(key).value_or(fallback); }
    /// The longest numeric prefix, as the C function atof reads it in the C locale; 0 when there is none.
    std::optional<double> number(const char* key) const {
        std::optional<std::string> value = text(key);
        if (!value) {
            return std::nullopt;
        }
        return parseNumber(*value);
    }
    double numberOr(const char* key, double fallback) const { return number(key).value_or(fallback); }
    // The fallback serves only when the key is missing. Present text counts as true only if it
    // spells "true" in any letter case, so "1" or "yes" gives false even where the fallback is
    // true.
    bool flag(const char* key, bool fallback) const {
        std::optional<std::string> value = text(key);
        if (!value) {
            return fallback;
        }
        return value->size() == 4 && std::equal(value->begin(), value->end(), "true", [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    }

    static double parseNumber(const std::string& text) {
        const char* p = text.c_str();
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        // from_chars does not accept a leading plus sign, so it is skipped by hand.
        if (*p == '+') {
            ++p;
        }
        double value = 0.0;
        const char* end = p + std::strlen(p);
        // Text after the number is ignored, so "12.5 km" reads as 12.5. Text without a number, or
        // a number out of range, gives 0.
        if (std::from_chars(p, end, value).ec != std::errc()) {
            return 0.0;
        }
        return value;
    }

private:
    corelib::SectFile& m_file;
    int m_section;
};

/// Longitude of the J2000 node origin on the parent's equator (W, eps), for the parent rotation of an orbit.
double nodeOrigin(double eps, double W) {
    const Vec3 axis0(std::cos(W), std::sin(W), 0.0);
    const Vec3 axis1(-std::sin(W) * std::cos(eps), std::cos(W) * std::cos(eps), std::sin(eps));
    const Vec3 pole(std::sin(W) * std::sin(eps), -std::cos(W) * std::sin(eps), std::cos(eps));
    const Vec3 J = applyDirection(j2000ToVsop87(), Vec3(0.0, 0.0, 1.0));
    Vec3 N = cross(J, pole);
    N.normalizeAsFloat();
    return std::atan2(N.dot(axis1), N.dot(axis0));
}

struct ParentAngles {
    double eps = 0.0, W = 0.0, L0 = 0.0;
};

ParentAngles parentAngles(const Planet* parent) {
    // Bodies without a parent, or whose parent is itself a root, get zero angles. Otherwise the
    // parent must already have its rotation elements, which the load order ensures.
    if (!parent || !parent->parent()) {
        return {};
    }
    const double eps = parent->obliquity();
    const double W = parent->ascendingNode();
    return {eps, W, nodeOrigin(eps, W)};
}

/// Mean motion around the sun from Kepler's third law, radians per day.
double keplerMeanMotion(double e, double q, double a) {
    if (e == 1.0) {
        return kGauss * (1.5 / q) * std::sqrt(0.5 / q);
    }
    return kGauss / (std::sqrt(std::fabs(a)) * std::fabs(a));
}

}  // namespace

SolarSystem::SolarSystem(const char* fileName) : m_fileName(fileName) { init(); }

SolarSystem::~SolarSystem() {
    // Runs over the complete list while all bodies still exist; the owning containers are released
    // only after this loop.
    for (Planet* body : m_bodyList) {
        body->clearSatellites();
    }
}

void SolarSystem::init() {
    load();
    // Gives the bodies a defined position and rotation before any caller asks for another date.
    updatePositions(2451545.0, Vec3(0.0, 0.0, 0.0));
    setSelected("");
    if (m_moon) {
        m_moon->setSphereScale(1.0f);
    }
}

// Works in two passes, because a section may name a parent that appears later in the file. An
// exception from either pass ends up as a warning, and bodies created before it stay loaded.
void SolarSystem::load() {
    corelib::SectFile file;
    try {
        file.Load(m_fileName.c_str(), '#');
        std::map<std::string, int, CaseLess> sectionOf;
        std::map<std::string, std::string, CaseLess> parentOf;
        std::vector<std::string> names;
        const int count = file.GetNumSects();
        for (int i = 0; i < count; ++i) {
            const char* sectName = file.GetSectName(i);
            const int section = file.FindSect(sectName);
            if (section < 0) {
                corelib::CoreERROR("Can't find '%s' in file '%s'", sectName, m_fileName.c_str());
            }
            const Keys keys(file, section);
            const std::string name = keys.textOr("name", "");
            const std::string parent = keys.textOr("parent", "");
            sectionOf[name] = section;
            // A root, marked "none", gets no link, so the chains counted below end there. An
            // unnamed body or one without parent text gets none either.
            if (parent != "none" && !name.empty() && !parent.empty()) {
                parentOf[name] = parent;
            }
            names.push_back(name);
        }
        std::vector<std::pair<int, int>> order;
        for (const std::string& name : names) {
            int depth = 0;
            std::string at = name;
            // Counts the links up to the root: a sun has depth 0, its planet 1 and that planet's
            // moon 2. There are at most count links, so a chain longer than that must repeat a
            // body. The bound ends the loop, and bodies in or below a cycle are dropped.
            for (auto link = parentOf.find(at); link != parentOf.end() && depth <= count; link = parentOf.find(at)) {
                at = link->second;
                ++depth;
            }
            if (depth > count) {
                corelib::WARNING("ERROR : solar system body %s is in a cycle of parents", name.c_str());
                continue;
            }
            order.emplace_back(depth, sectionOf[name]);
        }
        // loadBody finds parents only among bodies already created, so smaller depths go first.
        // The stable sort keeps file order within one depth.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [depth, section] : order) {
            loadBody(file, section);
        }
    } catch (...) {
        corelib::WARNING("ERROR while loading ssysyem.ini (unable to find or can't load: %s)", m_fileName.c_str());
    }
}

// Returns null with ok set to false when the elements do not suffice, and the caller then drops
// the body. An eccentricity of 1 or more also overrides closeOrbit, since such a path does not
// close.
std::unique_ptr<Orbit> SolarSystem::makeEllipticalOrbit(corelib::SectFile& file, int section, const std::string& name,
                                                        Planet* parent, bool& closeOrbit, bool& ok) {
    const Keys keys(file, section);
    const double epoch = keys.numberOr("orbit_Epoch", 0.0);
    const double e = keys.numberOr("orbit_Eccentricity", 0.0);
    if (e >= 1.0) {
        closeOrbit = false;
    }
    double q = keys.numberOr("orbit_PericenterDistance", 0.0);
    double a = 0.0;
    // A positive pericentre distance takes precedence over the semi-major axis. Both are given in
    // kilometres here: 149597870.691 with e = 0.5 becomes q = 1 and a = 1 / 0.5 = 2. For e = 1 the
    // division has no result, so a is set to 0 and keplerMeanMotion uses q.
    if (q > 0.0) {
        q /= kKmPerAu;
        a = e == 1.0 ? 0.0 : q / (1.0 - e);
    } else if (std::optional<double> semiMajorAxis = keys.number("orbit_SemiMajorAxis")) {
        a = *semiMajorAxis / kKmPerAu;
        q = (1.0 - e) * a;
    } else {
        corelib::WARNING("ERROR: %s : you must provide orbit_PericenterDistance or orbit_SemiMajorAxis", name.c_str());
        ok = false;
        return nullptr;
    }
    double period;
    // Mean motion wins over period; with neither, the period follows from Kepler's third law.
    if (std::optional<double> meanMotion = keys.number("orbit_MeanMotion")) {
        period = kTwoPi / *meanMotion;
    } else if (std::optional<double> givenPeriod = keys.number("orbit_Period")) {
        period = *givenPeriod;
    } else {
        period = kTwoPi / keplerMeanMotion(e, q, a);
    }
    const double inclination = keys.numberOr("orbit_Inclination", 0.0) * kDegree;
    const double node = keys.numberOr("orbit_AscendingNode", 0.0) * kDegree;
    double argument, longitude;
    // The pericentre may be given as an argument, counted from the node, or as a longitude, which
    // includes the node. With a node of 50 degrees, argument 30 and longitude 80 describe the same
    // orbit. Both forms are worked out, as the mean longitude below needs the longitude.
    if (std::optional<double> given = keys.number("orbit_ArgOfPericenter")) {
        argument = *given * kDegree;
        longitude = argument + node;
    } else {
        longitude = keys.numberOr("orbit_LongOfPericenter", 0.0) * kDegree;
        argument = longitude - node;
    }
    double meanAnomaly;
    if (std::optional<double> given = keys.number("orbit_MeanAnomaly")) {
        meanAnomaly = *given * kDegree;
    } else {
        // Mean anomaly is the mean longitude less the longitude of pericentre.
        meanAnomaly = keys.numberOr("orbit_MeanLongitude", 0.0) * kDegree - longitude;
    }
    const ParentAngles angles = parentAngles(parent);
    return std::make_unique<EllipticalOrbit>(q, e, inclination, node, argument, meanAnomaly, period, epoch, angles.eps,
                                             angles.W, angles.L0);
}

// Differs from makeEllipticalOrbit in its inputs: distances are already in astronomical units and
// are not divided by kKmPerAu, and the orbit is timed by its passage through pericentre.
std::unique_ptr<Orbit> SolarSystem::makeCometOrbit(corelib::SectFile& file, int section, const std::string& name,
                                                   Planet* parent, bool& closeOrbit, bool& ok) {
    const Keys keys(file, section);
    const double e = keys.numberOr("orbit_Eccentricity", 0.0);
    if (e >= 1.0) {
        closeOrbit = false;
    }
    const std::optional<double> pericentre = keys.number("orbit_PericenterDistance");
    double q = 0.0, a = 0.0;
    if (pericentre && *pericentre > 0.0) {
        q = *pericentre;
        a = e == 1.0 ? 0.0 : q / (1.0 - e);
    } else if (std::optional<double> semiMajorAxis = keys.number("orbit_SemiMajorAxis")) {
        a = *semiMajorAxis;
        q = (1.0 - e) * a;
    } else {
        corelib::WARNING("ERROR: %s: you must provide orbit_PericenterDistance or orbit_SemiMajorAxis", name.c_str());
        ok = false;
        return nullptr;
    }
    double n;
    if (std::optional<double> meanMotion = keys.number("orbit_MeanMotion")) {
        // Converted from degrees, so that n is in radians whichever branch sets it.
        n = *meanMotion * kDegree;
    } else if (std::optional<double> period = keys.number("orbit_Period")) {
        n = kTwoPi / *period;
    } else if (!parent || !parent->parent()) {
        // The constant in keplerMeanMotion holds for orbits around the sun, so this fallback is
        // limited to bodies whose parent is absent or a root.
        n = keplerMeanMotion(e, q, a);
    } else {
        corelib::WARNING(
            "ERROR: %s: when the parent body is not the sun, you must provide either orbit_MeanMotion or orbit_Period",
            name.c_str());
        ok = false;
        return nullptr;
    }
    double T;
    if (std::optional<double> given = keys.number("orbit_TimeAtPericenter")) {
        T = *given;
    } else {
        const std::optional<double> epoch = keys.number("orbit_Epoch");
        const std::optional<double> meanAnomaly = keys.number("orbit_MeanAnomaly");
        if (!epoch || !meanAnomaly) {
            corelib::WARNING("ERROR: %s: when you do not provide orbit_TimeAtPericenter, you must provide both "
                             "orbit_Epoch and orbit_MeanAnomaly",
                             name.c_str());
            ok = false;
            return nullptr;
        }
        // Goes back from the epoch by the time needed to cover the mean anomaly. At 10 degrees and
        // a motion of 0.5 degrees per day, pericentre lies 20 days before the epoch.
        T = *epoch - *meanAnomaly * kDegree / n;
    }
    const double inclination = keys.numberOr("orbit_Inclination", 0.0) * kDegree;
    const double argument = keys.numberOr("orbit_ArgOfPericenter", 0.0) * kDegree;
    const double node = keys.numberOr("orbit_AscendingNode", 0.0) * kDegree;
    const ParentAngles angles = parentAngles(parent);
    return std::make_unique<CometOrbit>(q, e, inclination, node, argument, T, n, angles.eps, angles.W, angles.L0);
}

// Each early return comes before the body is added to any list, so a rejected section leaves only
// its warning behind.
void SolarSystem::loadBody(corelib::SectFile& file, int section) {
    const Keys keys(file, section);
    const std::string name = keys.textOr("name", "");
    const std::string parentName = keys.textOr("parent", "");
    const std::string function = keys.textOr("coord_func", "");
    Planet* parent = nullptr;
    if (parentName != "none") {
        // The parent name must match exactly here, letter case included, and the parent must
        // already be loaded.
        auto found = std::find_if(m_bodyList.begin(), m_bodyList.end(),
                                  [&](const Planet* p) { return parentName == p->englishName(); });
        if (found == m_bodyList.end()) {
            corelib::WARNING("ERROR : can't find parent solar system body for %s", name.c_str());
            return;
        }
        parent = *found;
    }
    bool closeOrbit = keys.flag("closeOrbit", false);
    PositionFunction position = nullptr;
    OsculatingFunction osculating = nullptr;
    std::unique_ptr<Orbit> orbit;
    bool ok = true;
    // Two function names stand for orbits built from the section's own elements; any other name is
    // looked up among the position functions.
    if (function == "ell_orbit") {
        orbit = makeEllipticalOrbit(file, section, name, parent, closeOrbit, ok);
        position = ellipticalOrbitPosition;
    } else if (function == "comet_orbit") {
        orbit = makeCometOrbit(file, section, name, parent, closeOrbit, ok);
        position = cometOrbitPosition;
    } else {
        const PositionFunctionEntry* entry = findPositionFunction(function.c_str());
        if (!entry) {
            corelib::WARNING("ERROR : can't find posfunc %s for %s", function.c_str(), name.c_str());
            return;
        }
        // A function that depends on a series table is refused at load time if the table is not
        // available, instead of leaving a body that cannot be placed.
        if (entry->theory && !theoryTable(*entry->theory)) {
            corelib::WARNING("ERROR : no series table '%s' for posfunc %s of %s; the body is skipped",
                             theoryShape(*entry->theory).fileName, function.c_str(), name.c_str());
            return;
        }
        position = entry->position;
        osculating = entry->osculating;
    }
    if (!ok) {
        return;
    }
    // The body receives a plain pointer to the orbit. Ownership moves to m_orbits at the end,
    // which leaves the orbit's address unchanged. The radius is converted from kilometres to
    // astronomical units.
    auto body = std::make_unique<Planet>(
        name.c_str(), keys.flag("lighting", true), keys.numberOr("radius", 1.0) / kKmPerAu,
        keys.numberOr("oblateness", 0.0), corelib::Tuple3_<float>(1.0f, 1.0f, 1.0f),
        float(keys.numberOr("albedo", 1.0)), keys.textOr("tex_map", "").c_str(), position, orbit.get(), osculating,
        closeOrbit, keys.flag("hidden", false), keys.flag("atmosphere", false));
    body->setParent(parent);
    // These shortcuts depend on the section name, brackets and lower case included, and not on the
    // body's name key.
    const char* sectName = file.GetSectName(section);
    if (std::strcmp(sectName, "[earth]") == 0) {
        m_earth = body.get();
    } else if (std::strcmp(sectName, "[sun]") == 0) {
        m_sun = body.get();
    } else if (std::strcmp(sectName, "[moon]") == 0) {
        m_moon = body.get();
    }
    double obliquity = keys.numberOr("rot_obliquity", 0.0) * kDegree;
    double node = keys.numberOr("rot_equator_ascending_node", 0.0) * kDegree;
    const double poleRa = keys.numberOr("rot_pole_ra", 0.0);
    const double poleDe = keys.numberOr("rot_pole_de", 0.0);
    // A pole direction, when either coordinate is non-zero, replaces the obliquity and node read
    // above.
    if (poleRa != 0.0 || poleDe != 0.0) {
        const Vec3 w = applyDirection(j2000ToVsop87(), sphericalToRectangular(poleRa * kDegree, poleDe * kDegree));
        double lon, lat;
        rectangularToSpherical(w, lon, lat);
        // The equator tilts by the pole's distance from the ecliptic pole, and its ascending node
        // lies 90 degrees ahead of the pole's longitude. A pole at longitude 10 and latitude 60
        // degrees gives obliquity 30 and node 100.
        obliquity = 3.141592653589793 / 2.0 - lat;
        node = lon + 3.141592653589793 / 2.0;
    }
    const double period = keys.number("rot_periode").value_or(keys.numberOr("orbit_Period", 24.0));
    body->setRotationElements(float(period / 24.0), float(keys.numberOr("rot_rotation_offset", 0.0)),
                              keys.numberOr("rot_epoch", 2451545.0), float(obliquity), float(node),
                              float(keys.numberOr("rot_precession_rate", 0.0) * kPrecessionUnit),
                              keys.numberOr("orbit_visualization_period", 0.0));
    // Listed only once parent and rotation elements are set, because children loaded later read
    // both through parentAngles. The list therefore keeps parents ahead of their children.
    m_bodyList.push_back(body.get());
    m_bodies.push_back(std::move(body));
    if (orbit) {
        m_orbits.push_back(std::move(orbit));
    }
}

// Rotations start only after every body has its new position. The unnamed vector has no influence
// on the result.
void SolarSystem::updatePositions(double jd, const Vec3&) {
    for (Planet* body : m_bodyList) {
        body->updatePosition(jd);
    }
    for (Planet* body : m_bodyList) {
        body->updateRotation(jd);
    }
}

// Compares exactly and returns the first match, or null if there is none. The name itself must not
// be null.
Planet* SolarSystem::findByEnglishName(const char* name) const {
    for (Planet* body : m_bodyList) {
        if (std::strcmp(body->englishName(), name) == 0) {
            return body;
        }
    }
    return nullptr;
}

Planet* SolarSystem::findByDisplayName(const char* name) const {
    for (Planet* body : m_bodyList) {
        if (std::strcmp(body->displayName(), name) == 0) {
            return body;
        }
    }
    return nullptr;
}

// An unknown name, or a body whose type is not "Planet", clears the selection.
void SolarSystem::setSelected(const char* name) {
    Planet* body = findByEnglishName(name);
    m_selected = body && std::strcmp(body->typeName(), "Planet") == 0 ? body : nullptr;
}

// The first call loads the configuration file; later calls return the same object until
// forgetSolarSystem() destroys it.
SolarSystem& solarSystem() {
    std::unique_ptr<SolarSystem>& module = moduleSlot();
    if (!module) {
        module = std::make_unique<SolarSystem>();
    }
    return *module;
}

// References and body pointers obtained earlier are invalid after this; the next solarSystem()
// call loads everything afresh.
void forgetSolarSystem() {
    forgetEphemerisCore();
    moduleSlot().reset();
}

}  // namespace ephemeris
