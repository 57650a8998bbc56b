/*
 * Finds the table of each theory once and keeps it for the process. A request goes to the theory's
 * slot; the first one reads the converted file, checks its counts against the theory's shape and
 * builds the tree, falling back on the built-in terms or on nothing. Installing or forgetting a
 * table changes the slot first and then empties the caches computed from it, so pointers handed
 * out earlier no longer hold.
 */
#include "sky/ephemeris/TheoryTables.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Error.h"

namespace ephemeris {

namespace {

constexpr int kTheories = static_cast<int>(Theory::Count);

// Rows follow the order of Theory, since theoryShape indexes them by the enumerator's value.
const std::array<TheoryShape, kTheories> kShapes = {{
    {"vsop87.series", 12, 12, 8 * 36, 0, false},
    {"elp82b.series", 17, 17, 9, 0, false},
    {"nutation.series", 5, 5, 4, 0, false},
    {"pluto.series", 3, 3, 3, 0, false},
    {"gust86.series", 15, 15, 30, 0, true},
    {"l1.series", -1, 0, 24, 4 * 52, true},
    {"tass17.series", -1, 7, 7 + 48, 8 * 8, true},
    {"marssat.series", -1, 0, 12, 12, true},
}};

struct Slot {
    // Separates a theory not yet searched for from one searched for without a result, whose table
    // is null too.
    bool looked = false;
    std::unique_ptr<TheoryTable> table;
};

std::array<Slot, kTheories>& slots() {
    static std::array<Slot, kTheories> all;
    return all;
}

std::unique_ptr<TheoryTable> makeTable(SeriesTable&& table, bool complete, std::string source) {
    auto out = std::make_unique<TheoryTable>();
    out->tree = SeriesTree(table.argumentCount, table.sumCount, table.terms);
    out->record = std::move(table.record);
    out->polynomials = std::move(table.polynomials);
    out->complete = complete;
    out->source = std::move(source);
    return out;
}

std::unique_ptr<TheoryTable> lookUp(Theory theory) {
    const TheoryShape& shape = theoryShape(theory);
    const std::string path = std::string(kSeriesFolder) + shape.fileName;
    if (std::optional<SeriesTable> file = loadSeriesTable(path.c_str())) {
        if (fitsShape(*file, shape)) {
            // Building the tree can still reject a table whose counts fit; the built-in terms are
            // then used as for a missing file.
            try {
                return makeTable(std::move(*file), true, path);
            } catch (const std::invalid_argument& error) {
                corelib::WARNING("series table '%s': %s", path.c_str(), error.what());
            }
        } else {
            corelib::WARNING("series table '%s': its counts do not fit its theory", path.c_str());
        }
    }
    SeriesTable builtin = builtinSeries(theory);
    if (builtin.terms.empty()) {
        return nullptr;
    }
    return makeTable(std::move(builtin), false, "leading terms");
}

}  // namespace

const TheoryShape& theoryShape(Theory theory) { return kShapes[static_cast<int>(theory)]; }

bool fitsShape(const SeriesTable& table, const TheoryShape& shape) {
    const bool arguments = shape.argumentCount >= 0 ? table.argumentCount == shape.argumentCount
                                                    : table.argumentCount >= shape.minArguments;
    // Two values per argument, so the 15 arguments of Gust86 need 30.
    const bool polynomials = !shape.polynomials || table.polynomials.size() == 2 * size_t(table.argumentCount);
    return arguments && polynomials && table.sumCount == shape.sumCount &&
           table.record.size() == size_t(shape.recordCount);
}

const TheoryTable* theoryTable(Theory theory) {
    Slot& slot = slots()[static_cast<int>(theory)];
    if (!slot.looked) {
        slot.looked = true;
        slot.table = lookUp(theory);
    }
    return slot.table.get();
}

void installTheoryTable(Theory theory, std::optional<SeriesTable> table) {
    Slot& slot = slots()[static_cast<int>(theory)];
    // Checked before the slot is touched, so a rejected table leaves the current one in place.
    if (table && !fitsShape(*table, theoryShape(theory))) {
        throw std::invalid_argument(std::string("series table does not fit ") + theoryShape(theory).fileName);
    }
    slot.table = table ? makeTable(std::move(*table), true, "installed") : nullptr;
    // Marked as looked up even for nullopt, or the next request would load the file again.
    slot.looked = true;
    resetTheoryCaches(theory);
}

void forgetTheoryTables() {
    for (int i = 0; i < kTheories; ++i) {
        slots()[i] = Slot{};
        resetTheoryCaches(static_cast<Theory>(i));
    }
}

}  // namespace ephemeris
