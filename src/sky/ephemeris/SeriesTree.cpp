/*
 * Compiles a list of periodic terms into compact byte streams and evaluates them for given
 * argument values. Building normalises each term, gives each argument and signed multiple in use a
 * place in a pair table, sorts the terms by their pair indices and writes them as a depth-first
 * walk of a prefix tree. Evaluation starts from the constants, fills the pair table and replays
 * each stream with a small stack of products. Writer and walker must agree on the byte layout, and
 * coefficients are consumed in the order they were written.
 */
#include "sky/ephemeris/SeriesTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace ephemeris {

namespace {

constexpr uint8_t kEnd = 255;
constexpr uint8_t kPop = 254;
// A node names its sum with one byte, so a stream can address 256 sums relative to its base.
constexpr int kSumsPerStream = 256;

/// A term reduced to its path: the pair indices of its factors in argument order.
struct PathTerm {
    std::vector<int> path;
    int sum;
    double c, s;
};

struct NormalTerm {
    std::vector<SeriesTerm::Factor> factors;
    int sum;
    double c, s;
};

std::string describe(size_t index, const char* what) {
    return "series term " + std::to_string(index) + ": " + what;
}

// Brings a term to one canonical form, so that equal combinations later give equal paths. Factors
// (3, 2), (1, 1), (3, -2), for instance, reduce to (1, 1) alone, and the result is sorted by
// argument.
NormalTerm normalise(const SeriesTerm& term, size_t index, int argumentCount, int sumCount) {
    if (term.sum >= sumCount) {
        throw std::invalid_argument(describe(index, "sum out of range"));
    }
    if (term.factorCount > SeriesTerm::kMaxFactors) {
        throw std::invalid_argument(describe(index, "too many factors"));
    }
    NormalTerm out{{}, term.sum, term.c, term.s};
    for (int i = 0; i < term.factorCount; ++i) {
        const SeriesTerm::Factor& factor = term.factors[i];
        if (factor.argument >= argumentCount) {
            throw std::invalid_argument(describe(index, "argument out of range"));
        }
        auto same = std::find_if(out.factors.begin(), out.factors.end(),
                                 [&](const SeriesTerm::Factor& f) { return f.argument == factor.argument; });
        if (same != out.factors.end()) {
            same->multiple = static_cast<int16_t>(same->multiple + factor.multiple);
        } else {
            out.factors.push_back(factor);
        }
    }
    // Has to follow the merging, which can itself produce zero multiples. A term left with no
    // factors is treated as a constant by the constructor.
    std::erase_if(out.factors, [](const SeriesTerm::Factor& f) { return f.multiple == 0; });
    std::sort(out.factors.begin(), out.factors.end(),
              [](const SeriesTerm::Factor& a, const SeriesTerm::Factor& b) { return a.argument < b.argument; });
    return out;
}

/// Writes one stream from terms sorted by path.
class StreamWriter {
public:
    StreamWriter(std::vector<uint8_t>& bytes, std::vector<double>& coefficients)
        : m_bytes(bytes), m_coefficients(coefficients) {}

    /// Emits the terms [first, last), which share one path.
    void group(const std::vector<PathTerm>& terms, size_t first, size_t last, int sumBase) {
        const std::vector<int>& path = terms[first].path;
        size_t common = 0;
        while (common < m_path.size() && common < path.size() && m_path[common] == path[common]) {
            ++common;
        }
        // Reuse stops one short of the full path, because the last factor needs a node of its own
        // to carry the terms. Paths are never empty here, since constants are taken out earlier,
        // so the subtraction cannot wrap.
        common = std::min(common, path.size() - 1);
        popTo(common);
        // Inner nodes carry no terms; they only extend the running product.
        for (size_t i = common; i + 1 < path.size(); ++i) {
            push(path[i], 0);
        }
        size_t next = first;
        while (next < last) {
            const int pair = path.back();
            // A head byte with 15 terms and a pair index of 3584 or more would come out as 254 or
            // 255 and be read as kPop or kEnd, so those pairs are limited to 14 terms.
            const int room = (pair >> 8) >= 14 ? 14 : SeriesTree::kMaxTermsOnNode;
            const int count = static_cast<int>(std::min<size_t>(room, last - next));
            // True from the second round on: a group too large for one node repeats it as a
            // sibling. With room for 15, a group of 20 terms becomes a node with 15, a pop, and
            // the same pair again with 5.
            if (m_path.size() == path.size()) {
                popTo(path.size() - 1);
            }
            push(pair, count);
            for (int k = 0; k < count; ++k, ++next) {
                m_bytes.push_back(static_cast<uint8_t>(terms[next].sum - sumBase));
                m_coefficients.push_back(terms[next].c);
                m_coefficients.push_back(terms[next].s);
            }
        }
    }

    // Open levels need no pops first, as the walk simply returns at the end marker.
    void finish() { m_bytes.push_back(kEnd); }
    int nodes() const { return m_nodes; }
    int depth() const { return m_depth; }

private:
    void popTo(size_t length) {
        while (m_path.size() > length) {
            m_path.pop_back();
            m_bytes.push_back(kPop);
        }
    }
    // The head byte holds the term count in its high four bits and the top four bits of the pair
    // index in its low ones; the second byte holds the rest of the index.
    void push(int pair, int termCount) {
        m_bytes.push_back(static_cast<uint8_t>((termCount << 4) | (pair >> 8)));
        m_bytes.push_back(static_cast<uint8_t>(pair & 255));
        m_path.push_back(pair);
        ++m_nodes;
        m_depth = std::max(m_depth, static_cast<int>(m_path.size()));
    }

    std::vector<uint8_t>& m_bytes;
    std::vector<double>& m_coefficients;
    std::vector<int> m_path;
    int m_nodes = 0;
    int m_depth = 0;
};

}  // namespace

// The order of the passes matters: all terms must be seen to know the largest multiples, these fix
// where each argument's pairs begin, and only then can paths be formed.
SeriesTree::SeriesTree(int argumentCount, int sumCount, const std::vector<SeriesTerm>& terms)
    : m_largestMultiple(static_cast<size_t>(std::max(argumentCount, 0)), 0),
      m_pairBase(static_cast<size_t>(std::max(argumentCount, 0)), 0),
      m_constants(static_cast<size_t>(std::max(sumCount, 0)), 0.0) {
    std::vector<NormalTerm> normal;
    normal.reserve(terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
        normal.push_back(normalise(terms[i], i, argumentCount, sumCount));
        for (const SeriesTerm::Factor& f : normal.back().factors) {
            int& largest = m_largestMultiple[f.argument];
            largest = std::max(largest, std::abs(static_cast<int>(f.multiple)));
        }
    }
    // Each argument takes 2M consecutive pairs, M for each sign. Largest multiples of 3, 0 and 2
    // give bases 0, 6 and 6 and a pair count of 10.
    for (int a = 0; a < argumentCount; ++a) {
        m_pairBase[a] = m_pairCount;
        m_pairCount += 2 * m_largestMultiple[a];
    }
    if (m_pairCount > kMaxPairs) {
        throw std::invalid_argument("series: the multiples need " + std::to_string(m_pairCount) + " pairs, more than " +
                                    std::to_string(kMaxPairs));
    }
    // Rounds up: 300 sums need two streams.
    const int streamCount = (sumCount + kSumsPerStream - 1) / kSumsPerStream;
    std::vector<std::vector<PathTerm>> byStream(static_cast<size_t>(streamCount));
    for (const NormalTerm& term : normal) {
        if (term.factors.empty()) {
            // With phi = 0 the sine part vanishes, so only c counts.
            m_constants[term.sum] += term.c;
            continue;
        }
        PathTerm pathTerm{{}, term.sum, term.c, term.s};
        for (const SeriesTerm::Factor& f : term.factors) {
            const int m = f.multiple;
            const int base = m_pairBase[f.argument];
            // Positive multiples come first, then the negative ones. With base 10 and largest
            // multiple 3, multiple 2 maps to 12 - 1 = 11 and multiple -2 to 10 + 3 + 2 - 1 = 14.
            // fillMultiples must keep the same layout.
            pathTerm.path.push_back(m > 0 ? base + m - 1 : base + m_largestMultiple[f.argument] - m - 1);
        }
        byStream[term.sum / kSumsPerStream].push_back(std::move(pathTerm));
        ++m_termCount;
    }
    for (int k = 0; k < streamCount; ++k) {
        std::vector<PathTerm>& list = byStream[k];
        if (list.empty()) {
            continue;
        }
        // Sorting brings shared prefixes and equal paths together, which the grouping below and
        // the writer's prefix reuse rely on. Being stable, it keeps terms of equal path in input
        // order.
        std::stable_sort(list.begin(), list.end(), [](const PathTerm& a, const PathTerm& b) { return a.path < b.path; });
        Stream stream;
        stream.sumBase = k * kSumsPerStream;
        StreamWriter writer(stream.bytes, stream.coefficients);
        for (size_t first = 0; first < list.size();) {
            size_t last = first + 1;
            while (last < list.size() && list[last].path == list[first].path) {
                ++last;
            }
            writer.group(list, first, last, stream.sumBase);
            first = last;
        }
        writer.finish();
        m_nodeCount += writer.nodes();
        m_depth = std::max(m_depth, writer.depth());
        m_streams.push_back(std::move(stream));
    }
}

void SeriesTree::fillMultiples(const double* arguments, double* multiples) const {
    for (size_t a = 0; a < m_largestMultiple.size(); ++a) {
        const int largest = m_largestMultiple[a];
        if (largest == 0) {
            continue;
        }
        // A pair is two doubles, hence the factor 2 on every pair offset.
        double* plus = multiples + 2 * m_pairBase[a];
        double* minus = plus + 2 * largest;
        const double c1 = std::cos(arguments[a]);
        const double s1 = std::sin(arguments[a]);
        double c = c1;
        double s = s1;
        for (int m = 0; m < largest; ++m) {
            plus[2 * m] = c;
            plus[2 * m + 1] = s;
            minus[2 * m] = c;
            minus[2 * m + 1] = -s;
            // The new cosine waits in a temporary because the sine update still needs the old one.
            const double next = c * c1 - s * s1;
            s = s * c1 + c * s1;
            c = next;
        }
    }
}

void SeriesTree::walk(const Stream& stream, const double* multiples, double* sums) const {
    // Normalised terms have at most kMaxFactors factors, so the level never goes beyond that
    // index. Level 0 holds the empty product, cos 0 and sin 0.
    double cosines[SeriesTerm::kMaxFactors + 2];
    double sines[SeriesTerm::kMaxFactors + 2];
    cosines[0] = 1.0;
    sines[0] = 0.0;
    int level = 0;
    const uint8_t* p = stream.bytes.data();
    const double* coefficient = stream.coefficients.data();
    double* target = sums + stream.sumBase;
    for (;;) {
        const uint8_t b = *p++;
        if (b == kEnd) {
            return;
        }
        if (b == kPop) {
            // Lowering the level is enough; the next node overwrites the slot above.
            --level;
            continue;
        }
        const int pair = ((b & 15) << 8) | *p++;
        const double cm = multiples[2 * pair];
        const double sm = multiples[2 * pair + 1];
        // Angle addition: extends the parent's product by this node's multiple.
        const double c = cosines[level] * cm - sines[level] * sm;
        const double s = sines[level] * cm + cosines[level] * sm;
        ++level;
        cosines[level] = c;
        sines[level] = s;
        for (int n = b >> 4; n > 0; --n) {
            target[*p++] += coefficient[0] * c + coefficient[1] * s;
            coefficient += 2;
        }
    }
}

void SeriesTree::evaluate(const double* arguments, double* sums, double* multiples) const {
    // Overwrites the caller's sums, so nothing carries over from an earlier evaluation; the walks
    // then add to them.
    std::copy(m_constants.begin(), m_constants.end(), sums);
    fillMultiples(arguments, multiples);
    for (const Stream& stream : m_streams) {
        walk(stream, multiples, sums);
    }
}

void SeriesTree::evaluate(const double* arguments, double* sums) const {
    // Allocated on each call; frequent callers can reuse a buffer through the other overload.
    std::vector<double> multiples(2 * static_cast<size_t>(m_pairCount));
    evaluate(arguments, sums, multiples.data());
}

}  // namespace ephemeris
