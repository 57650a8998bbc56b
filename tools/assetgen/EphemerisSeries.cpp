/*
 * Reads published text tables of periodic terms and rewrites each term as c cos(arg) + s sin(arg),
 * where arg is a whole-number combination of a fixed set of arguments. Two of the three
 * conversions pass their terms through TermMerger, which joins terms of the same sum and argument;
 * the third emits its rows directly. Each term carries a sum number that packs what it belongs to,
 * such as body, element and power of time, and this must stay below the sumCount given beside it.
 * makeEphemerisSeries decides whether to convert everything or to clear the old results.
 */
#include "EphemerisSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

namespace fs = std::filesystem;

namespace {

constexpr double kArcsecond = 4.84813681109536e-6;
constexpr double kDegree = 0.017453292519943295;

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream stream(file);
    if (!stream) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Reads by position because neighbouring columns may touch with no blank between them, which would
// defeat splitting at spaces. Leading blanks in the field are fine, but a field with no digits
// makes stoi throw.
int fixedInt(const std::string& line, size_t at, size_t width, const fs::path& file) {
    if (line.size() < at + width) {
        throw std::runtime_error("short line in " + file.string() + ": " + line);
    }
    return std::stoi(line.substr(at, width));
}

std::vector<double> numbersFrom(const std::string& line, size_t at) {
    std::vector<double> values;
    // The start is clamped to the line's length, as substr throws beyond it; a short line thus
    // gives an empty list, and the callers check the count.
    std::istringstream stream(line.substr(std::min(at, line.size())));
    for (std::string word; stream >> word;) {
        values.push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}

/// Terms of one sum with equal or opposite arguments merged (the first non-zero multiple made positive).
class TermMerger {
public:
    // Zero multiples are dropped and the sign is settled first, so that equal arguments get equal
    // keys. Since sin(-x) = -sin(x) and cos(-x) = cos(x), only s changes sign: multiples (-1, 2)
    // with c = 3, s = 5 become (1, -2) with c = 3, s = -5. Factors are compared in the order
    // given, so callers must list arguments in one consistent order.
    void add(int sum, std::vector<std::pair<int, int>> factors, double c, double s) {
        std::erase_if(factors, [](const auto& f) { return f.second == 0; });
        if (!factors.empty() && factors.front().second < 0) {
            for (auto& f : factors) {
                f.second = -f.second;
            }
            s = -s;
        }
        auto key = std::make_pair(sum, factors);
        auto found = m_index.find(key);
        if (found == m_index.end()) {
            // The index stores positions, not pointers, because m_terms may move its elements as
            // it grows. Terms stay in order of first appearance.
            m_index.emplace(key, m_terms.size());
            m_terms.push_back({sum, std::move(factors), c, s});
        } else {
            m_terms[found->second].c += c;
            m_terms[found->second].s += s;
        }
    }
    // Empties the merger's terms while m_index keeps its old positions, so call it once, after the
    // last add.
    std::vector<writers::SeriesTermOut> take() { return std::move(m_terms); }

private:
    std::map<std::pair<int, std::vector<std::pair<int, int>>>, size_t> m_index;
    std::vector<writers::SeriesTermOut> m_terms;
};

// VSOP87: one file per planet; column 3 the element, column 4 the power, 10-46 the twelve multipliers,
// then S and K of S sin(phi) + K cos(phi).
// The terms are taken in their amplitude and phase form A cos(B + C t), which is what the publishers' check
// values follow most closely, and rewritten against the engine's twelve arguments (constant + rate t).
const char* const kVsopFiles[8] = {"mer", "ven", "emb", "mar", "jup", "sat", "ura", "nep"};
constexpr double kVsopArgumentConstants[12] = {4.4026088424,  3.17614669689, 1.75347045953, 6.20347611291,
                                               0.59954649739, 0.8740167565,  5.48129387159, 5.31188628676,
                                               5.19846674103, 1.62790523337, 2.35555589827, 3.81034454697};
constexpr double kVsopArgumentRates[12] = {26087.9031415742, 10213.285546211,  6283.0758499914,  3340.6124266998,
                                           529.6909650946,   213.299095438,    74.7815985673,    38.1330356378,
                                           77713.7714681205, 84334.6615813083, 83286.9142695536, 83997.0911355954};
// Element index after the 1 has been subtracted, so it matches the digit 2 in the file.
constexpr int kLambda = 1;

void readVsopFile(const fs::path& file, int planet, TermMerger& merger) {
    for (const std::string& line : readLines(file)) {
        // Heading lines carry the theory's name and hold no term.
        if (line.find("VSOP87") != std::string::npos || line.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        const int element = fixedInt(line, 3, 1, file) - 1;
        const int power = fixedInt(line, 4, 1, file);
        std::vector<std::pair<int, int>> factors;
        for (int a = 0; a < 12; ++a) {
            // Twelve fields of three characters from position 10 end at 46, where the decimal
            // numbers start.
            factors.emplace_back(a, fixedInt(line, 10 + 3 * size_t(a), 3, file));
        }
        const std::vector<double> values = numbersFrom(line, 46);
        // These limits keep the sum number below inside its planet's block of 36.
        if (values.size() < 2 || element < 0 || element > 5 || power < 0 || power > 5) {
            throw std::runtime_error("bad line in " + file.string() + ": " + line);
        }
        const bool constant = std::all_of(factors.begin(), factors.end(), [](const auto& f) { return f.second == 0; });
        if (constant && element == kLambda && power == 1) {
            continue;  // the mean motion, which the engine adds itself
        }
        // Checked only here because the row skipped above needs no more than two numbers. From
        // here on values 2, 3 and 4 are A, B and C.
        if (values.size() < 5) {
            throw std::runtime_error("bad line in " + file.string() + ": " + line);
        }
        double phase0 = 0.0;
        double rate = 0.0;
        // The combination's own phase and rate at t = 0, needed to express B relative to the
        // engine's argument and to see which way it turns.
        for (const auto& [argument, multiple] : factors) {
            phase0 += multiple * kVsopArgumentConstants[argument];
            rate += multiple * kVsopArgumentRates[argument];
        }
        // The publishers give every frequency C as positive: a combination that turns backwards has B and C
        // of the opposite argument.
        const double amplitude = values[2];
        // A cos(B + C t) equals A cos(-B - C t), so when the combination runs at -5 and C is 5, -B
        // is the matching phase. Taking off phase0 leaves the offset between the published term
        // and the engine's argument.
        const double phase = (rate * values[4] < 0.0 ? -values[3] : values[3]) - phase0;
        // Expanding A cos(arg + phase) gives c = A cos(phase) and s = -A sin(phase). The sum
        // number for planet 2, element 1, power 1 is 72 + 6 + 1 = 79; the highest is 252 + 30 + 5
        // = 287.
        merger.add(planet * 36 + element * 6 + power, std::move(factors), amplitude * std::cos(phase),
                   -amplitude * std::sin(phase));
    }
}

// ELP 2000-82B. Arguments of the engine: 0-3 D, l', l, F (whole polynomials), 4 zeta, 5-8 D, l', l, F
// (linear parts), 9-16 Mercury to Neptune. Their constant phases, in arcseconds:
constexpr double dms(double degrees, double minutes, double seconds) { return degrees * 3600 + minutes * 60 + seconds; }
// Angles here are in arcseconds: 218 degrees 18 minutes 59.95571 seconds is 785939.95571.
constexpr double kW1 = dms(218, 18, 59.95571);
constexpr double kW2 = dms(83, 21, 11.67475);
constexpr double kW3 = dms(125, 2, 40.39816);
constexpr double kT = dms(100, 27, 59.22059);
constexpr double kPerihelion = dms(102, 56, 14.42753);
constexpr double kPlanets[8] = {dms(252, 15, 3.25986),  dms(181, 58, 47.28305), kT,
                                dms(355, 25, 59.78866), dms(34, 21, 5.34212),   dms(50, 4, 38.89694),
                                dms(314, 3, 18.01841),  dms(304, 20, 55.19575)};

double phaseOf(int argument) {
    // Arguments 0-3 and 5-8 share their constants because the whole polynomials and their linear
    // parts differ only in terms that vanish at t = 0. The 648000 arcseconds are half a turn. Only
    // 0 to 16 are valid; the default case maps 9 to 16 onto entries 0 to 7.
    switch (argument) {
        case 0:
        case 5: return kW1 - kT + 648000.0;
        case 1:
        case 6: return kT - kPerihelion;
        case 2:
        case 7: return kW1 - kW2;
        case 3:
        case 8: return kW1 - kW3;
        case 4: return kW1;
        default: return kPlanets[argument - 9];
    }
}

double foldedPhase(const std::vector<std::pair<int, int>>& factors) {
    double phase = 0.0;
    for (const auto& [argument, multiple] : factors) {
        phase += multiple * phaseOf(argument) * kArcsecond;
    }
    // fmod keeps the sign, so the result lies between -2 pi and 2 pi, which is enough for the
    // sines and cosines taken of it.
    return std::fmod(phase, 2.0 * M_PI);
}

void addSine(TermMerger& merger, int sum, std::vector<std::pair<int, int>> factors, double amplitude, double phase) {
    // The total is computed before factors is moved away. From A sin(arg + total) follow c = A
    // sin(total) and s = A cos(total). The constant phases go into the coefficients here, so arg
    // is the argument without its constant, unlike in the VSOP87 terms.
    const double total = foldedPhase(factors) + phase;
    merger.add(sum, std::move(factors), amplitude * std::sin(total), amplitude * std::cos(total));
}

void addCosine(TermMerger& merger, int sum, std::vector<std::pair<int, int>> factors, double amplitude) {
    const double total = foldedPhase(factors);
    // A cos(arg + total) expands to A cos(total) cos(arg) - A sin(total) sin(arg), hence the minus
    // on s.
    merger.add(sum, std::move(factors), amplitude * std::cos(total), -amplitude * std::sin(total));
}

void readMainProblem(const fs::path& file, int coordinate, TermMerger& merger) {
    constexpr double m = 0.074801329518;
    constexpr double alpha = 0.002571881335;
    constexpr double nu = 1732559343.73604;
    // Relative corrections to the mean motions, as small fractions: dnu is about 3.2e-10.
    constexpr double dnu = 0.55604 / nu;
    constexpr double dn = -0.0642 / nu;
    const std::vector<std::string> lines = readLines(file);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        std::vector<std::pair<int, int>> factors;
        for (int a = 0; a < 4; ++a) {
            // Four multipliers of three characters fill positions 0 to 11, so the amplitude and
            // its derivatives start at 12.
            factors.emplace_back(a, fixedInt(line, 3 * size_t(a), 3, file));
        }
        const std::vector<double> v = numbersFrom(line, 12);
        if (v.size() < 7) {
            throw std::runtime_error("bad line in " + file.string() + ": " + line);
        }
        double A = v[0];
        if (coordinate == 2) {
            // The distance varies as the mean motion to the power -2/3, so a relative change dnu
            // scales it by -2/3 dnu. It acts on the tabulated amplitude, before the other
            // corrections are added.
            A -= 2.0 * A * dnu / 3.0;
        }
        // The derivatives v[1] to v[5] carry the amplitude over to the corrected constants. The
        // last three corrections are in arcseconds and become radians here.
        A += (v[1] + 2.0 * alpha * v[5] / (3.0 * m)) * (dn - m * dnu) +
             (-0.08066 * v[2] + 0.01789 * v[3] - 0.12879 * v[4]) * kArcsecond;
        if (coordinate == 2) {
            // Coordinate 2 is a cosine series, the other two are sine series.
            addCosine(merger, coordinate, std::move(factors), A);
        } else {
            addSine(merger, coordinate, std::move(factors), A, 0.0);
        }
    }
}

// The argument list names the engine's argument for each multiplier column in turn, so its length
// also fixes where the numbers start: 15 for five arguments, 33 for eleven. The phase in degrees
// comes first, the amplitude second.
void readPerturbations(const fs::path& file, int sum, const std::vector<int>& arguments, TermMerger& merger) {
    const std::vector<std::string> lines = readLines(file);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        std::vector<std::pair<int, int>> factors;
        for (size_t a = 0; a < arguments.size(); ++a) {
            factors.emplace_back(arguments[a], fixedInt(line, 3 * a, 3, file));
        }
        const std::vector<double> v = numbersFrom(line, 3 * arguments.size());
        if (v.size() < 2) {
            throw std::runtime_error("bad line in " + file.string() + ": " + line);
        }
        addSine(merger, sum, std::move(factors), v[1], v[0] * kDegree);
    }
}

// Packs coordinate and power of time into 0 to 8. File 8 has coordinate 1 and power 1, giving 4;
// file 36 has coordinate 2 and power 2, giving 8.
int elpSum(int file) {
    const int coordinate = (file - 1) % 3;
    int power = 0;
    if ((file >= 7 && file <= 9) || (file >= 13 && file <= 15) || (file >= 19 && file <= 21) ||
        (file >= 25 && file <= 27)) {
        power = 1;
    } else if (file >= 34) {
        power = 2;
    }
    return 3 * power + coordinate;
}

}  // namespace

writers::SeriesOut convertVsop87(const fs::path& folder) {
    // One merger serves all planets; the planet is part of the sum number, so terms of different
    // planets never join.
    TermMerger merger;
    for (int planet = 0; planet < 8; ++planet) {
        readVsopFile(folder / (std::string("VSOP87.") + kVsopFiles[planet]), planet, merger);
    }
    writers::SeriesOut out;
    out.argumentCount = 12;
    out.sumCount = 8 * 36;
    out.terms = merger.take();
    return out;
}

writers::SeriesOut convertElp82b(const fs::path& folder) {
    TermMerger merger;
    // These lists follow the files' column order. The two long ones both have eleven entries, but
    // table1 has argument 16 and lacks 6, while table2 has 6 and lacks 16.
    const std::vector<int> linear = {4, 5, 6, 7, 8};
    const std::vector<int> table1 = {9, 10, 11, 12, 13, 14, 15, 16, 5, 7, 8};
    const std::vector<int> table2 = {9, 10, 11, 12, 13, 14, 15, 5, 6, 7, 8};
    for (int file = 1; file <= 36; ++file) {
        const fs::path path = folder / ("ELP" + std::to_string(file));
        if (file <= 3) {
            // For the first three files, file - 1 is both the coordinate and the sum number.
            readMainProblem(path, file - 1, merger);
        } else if (file >= 10 && file <= 15) {
            readPerturbations(path, elpSum(file), table1, merger);
        } else if (file >= 16 && file <= 21) {
            readPerturbations(path, elpSum(file), table2, merger);
        } else {
            readPerturbations(path, elpSum(file), linear, merger);
        }
    }
    writers::SeriesOut out;
    out.argumentCount = 17;
    out.sumCount = 9;
    out.terms = merger.take();
    return out;
}

writers::SeriesOut convertNutation(const fs::path& file) {
    constexpr int kRows = 63;
    // Columns l, l', F, D, Omega; the engine's arguments are D, M (l'), M' (l), F, Omega.
    constexpr int kArgumentOfColumn[5] = {2, 1, 3, 0, 4};
    writers::SeriesOut out;
    out.argumentCount = 5;
    out.sumCount = 4;
    int rows = 0;
    for (const std::string& line : readLines(file)) {
        std::istringstream stream(line);
        int multiples[5];
        double period, a, b, c, d;
        // A line that does not begin with ten numbers, such as a heading, is passed over. The
        // period is read only to step past it.
        if (!(stream >> multiples[0] >> multiples[1] >> multiples[2] >> multiples[3] >> multiples[4] >> period >> a >>
              b >> c >> d)) {
            continue;
        }
        std::vector<std::pair<int, int>> factors;
        for (int k = 0; k < 5; ++k) {
            if (multiples[k] != 0) {
                factors.emplace_back(kArgumentOfColumn[k], multiples[k]);
            }
        }
        // In each term the last two numbers are c and s: a and b become sine terms of sums 0 and
        // 1, c and d cosine terms of sums 2 and 3.
        const writers::SeriesTermOut row[4] = {{0, factors, 0.0, a}, {1, factors, 0.0, b}, {2, factors, c, 0.0},
                                               {3, factors, d, 0.0}};
        for (const writers::SeriesTermOut& term : row) {
            if (term.c != 0.0 || term.s != 0.0) {
                out.terms.push_back(term);
            }
        }
        // Rows count even if all four coefficients are zero, and reading stops at the last one, so
        // text below the table is not parsed.
        if (++rows == kRows) {
            break;
        }
    }
    if (rows != kRows) {
        throw std::runtime_error("fewer than 63 rows in " + file.string());
    }
    return out;
}

void makeEphemerisSeries(const fs::path& output) {
    const fs::path target = output / "core" / "Sky" / "Ephemeris";
    const char* names[3] = {"vsop87.series", "elp82b.series", "nutation.series"};
    const char* folder = std::getenv("DORNEL_EPHEMERIS_DIR");
    const fs::path source = folder ? fs::path(folder) : fs::path();
    // All three sources must be present. Otherwise all three results go, so that no table of an
    // earlier run stays in use; removing a file that does not exist is no error.
    if (source.empty() || !fs::exists(source / "vsop87") || !fs::exists(source / "elp2000-82b") ||
        !fs::exists(source / "tab5.1.txt")) {
        for (const char* name : names) {
            fs::remove(target / name);
        }
        std::printf("assetgen: no published ephemeris series (DORNEL_EPHEMERIS_DIR); the engine uses its leading terms\n");
        return;
    }
    // Each conversion finishes before its writeSeries call begins, so bad input throws before that
    // call touches the table.
    writers::writeSeries(target / names[0], convertVsop87(source / "vsop87"));
    writers::writeSeries(target / names[1], convertElp82b(source / "elp2000-82b"));
    writers::writeSeries(target / names[2], convertNutation(source / "tab5.1.txt"));
}

}  // namespace assetgen
