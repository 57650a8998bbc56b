#pragma once
/// The series tables of the theories, one process-wide set, each loaded on first use.
///
/// A theory's table comes from its converted file in "$core/Sky/Ephemeris/" when that is present and fits the
/// theory (counts of arguments, sums and record values); a file that does not fit is reported with a warning.
/// Otherwise the planets, the Moon and the nutation fall back on the short tables of their leading terms that
/// the engine carries, and the other theories (Pluto and the satellites) have no table: their bodies are
/// skipped. Used from the thread that updates the solar system.

#include <optional>
#include <string>
#include <vector>

#include "sky/ephemeris/SeriesTable.h"
#include "sky/ephemeris/SeriesTree.h"

namespace ephemeris {

enum class Theory { Vsop87, Elp82b, Nutation, Pluto, Gust86, L1, Tass17, MarsSatellites, Count };

struct TheoryTable {
    SeriesTree tree;
    std::vector<double> record;
    std::vector<double> polynomials;
    /// True for a converted file, false for the built-in leading terms.
    bool complete = false;
    std::string source;
};

/// What a theory's table must hold.
struct TheoryShape {
    const char* fileName;
    /// The exact number of arguments, or -1 for at least minArguments (theories whose terms bring their own).
    int argumentCount;
    int minArguments;
    int sumCount;
    int recordCount;
    /// Whether the table must give the phase and rate of each argument.
    bool polynomials;
};

/// Whether the table fits the shape.
bool fitsShape(const SeriesTable& table, const TheoryShape& shape);

const TheoryShape& theoryShape(Theory theory);

/// The table of the theory, or null when it has none.
const TheoryTable* theoryTable(Theory theory);

/// Replaces the theory's table for the rest of the process (tests): a table that does not fit the theory's
/// shape throws std::invalid_argument; nullopt leaves the theory without a table. Also empties the theory's
/// element caches.
void installTheoryTable(Theory theory, std::optional<SeriesTable> table);
/// Forgets every table, so that the next use loads again (tests).
void forgetTheoryTables();

/// The built-in leading terms of a theory (empty for those without).
SeriesTable builtinSeries(Theory theory);

/// Called when a theory's table changes, to empty the caches that hold values computed from it.
void resetTheoryCaches(Theory theory);

}  // namespace ephemeris
