#pragma once
/// The one evaluator of the ephemeris' periodic series: planets, Moon, nutation, Pluto and the satellites.
///
/// A series is a set of sums, each a constant plus periodic terms c cos(phi) + s sin(phi), where phi is an
/// integer combination of the series' arguments (angles in radians that the theory computes for its time).
/// `SeriesTree` stores the terms as a tree: terms that share leading argument factors share a node, and the
/// walk keeps a stack of running products (cos, sin of the combination so far), so each product is formed
/// once. The node stream is bytes: 255 ends the walk, 254 pops one level; any other byte b with the next
/// byte b2 multiplies the current product by the multiple of pair index (b & 15) * 256 + b2 of the
/// multiples table, on a new level; b >> 4 terms (0 to 15) hang on that node, each naming its sum by one
/// byte and reading its (cosine, sine) coefficients in order from one coefficient table. Sums beyond 255
/// go to further streams, one for each block of 256 sums.
///
/// The multiples table holds, for each argument A with largest multiple M, the pairs (cos mA, sin mA) and
/// then (cos mA, -sin mA) for m = 1 .. M; it is filled once per evaluation by the addition formulas.
///
/// A tree is immutable once built and may be evaluated from any thread with its own output buffers.

#include <cstdint>
#include <string>
#include <vector>

namespace ephemeris {

/// One periodic term as a table gives it: up to kMaxFactors (argument, multiple) factors, the sum it goes to
/// and its coefficients. A term without factors is a constant (only c counts).
struct SeriesTerm {
    static constexpr int kMaxFactors = 12;
    struct Factor {
        uint16_t argument;
        int16_t multiple;
    };
    uint16_t sum = 0;
    uint8_t factorCount = 0;
    Factor factors[kMaxFactors] = {};
    double c = 0.0;
    double s = 0.0;
};

class SeriesTree {
public:
    static constexpr int kMaxPairs = 16 * 256;
    static constexpr int kMaxTermsOnNode = 15;

    SeriesTree() = default;
    /// Builds the tree of the terms of a series of `sumCount` sums over `argumentCount` arguments. Factors of
    /// one term may come in any order; a factor of multiple 0 is dropped, two of one argument add up.
    /// Throws std::invalid_argument naming the first term whose argument or sum is out of range, or when the
    /// multiples need more than kMaxPairs pairs.
    SeriesTree(int argumentCount, int sumCount, const std::vector<SeriesTerm>& terms);

    int argumentCount() const { return static_cast<int>(m_largestMultiple.size()); }
    int sumCount() const { return static_cast<int>(m_constants.size()); }
    int termCount() const { return m_termCount; }
    int nodeCount() const { return m_nodeCount; }
    int depth() const { return m_depth; }
    /// The largest |multiple| the terms use for the argument.
    int largestMultiple(int argument) const { return m_largestMultiple[argument]; }
    /// Pairs of the multiples table.
    int pairCount() const { return m_pairCount; }

    /// sums[0 .. sumCount) = the constants plus every term, for the argument values arguments[0 ..
    /// argumentCount). `multiples` is a work table of at least pairCount() pairs (2 doubles each).
    void evaluate(const double* arguments, double* sums, double* multiples) const;
    /// The same with a work table of its own.
    void evaluate(const double* arguments, double* sums) const;

private:
    struct Stream {
        int sumBase = 0;
        std::vector<uint8_t> bytes;
        std::vector<double> coefficients;
    };
    void fillMultiples(const double* arguments, double* multiples) const;
    void walk(const Stream& stream, const double* multiples, double* sums) const;

    std::vector<int> m_largestMultiple;
    std::vector<int> m_pairBase;
    std::vector<double> m_constants;
    std::vector<Stream> m_streams;
    int m_pairCount = 0;
    int m_termCount = 0;
    int m_nodeCount = 0;
    int m_depth = 0;
};

}  // namespace ephemeris
