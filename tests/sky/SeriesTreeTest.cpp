// The series tree against a plain sum of its terms, and the stored tables against damage.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "EphemerisFixture.h"
#include "sfs/SFS.h"
#include "sky/ephemeris/SeriesTable.h"
#include "sky/ephemeris/TheoryTables.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"
#include "support/TempFolder.h"
#include "sky/ephemeris/SeriesTree.h"
#include "writers/SeriesWriter.h"

using namespace ephemeris;

namespace {

/// The sums term by term: c cos(phi) + s sin(phi), phi = sum of multiple x argument.
std::vector<double> plainSums(int sums, const std::vector<SeriesTerm>& terms, const std::vector<double>& arguments) {
    // A sum that no term names stays at 0.0, so the tree is also held to zero there.
    std::vector<double> out(size_t(sums), 0.0);
    for (const SeriesTerm& term : terms) {
        double phi = 0.0;
        for (int i = 0; i < term.factorCount; ++i) {
            phi += term.factors[i].multiple * arguments[term.factors[i].argument];
        }
        // A term without factors keeps phi at 0, where the cosine is 1 and the sine 0, so it adds
        // c alone and its s drops out.
        out[term.sum] += term.c * std::cos(phi) + term.s * std::sin(phi);
    }
    return out;
}

// Factors are stored in the order given, unsorted, which lets a test hand the tree the same path
// in two orders. Appending starts at the default factorCount, which therefore has to be 0.
SeriesTerm term(int sum, double c, double s, std::initializer_list<SeriesTerm::Factor> factors) {
    SeriesTerm t;
    t.sum = uint16_t(sum);
    t.c = c;
    t.s = s;
    for (const SeriesTerm::Factor& f : factors) {
        t.factors[t.factorCount++] = f;
    }
    return t;
}

}  // namespace

TEST(SeriesTree, MatchesThePlainSumOfItsTerms) {
    struct Shape {
        int arguments, sums, terms, largestMultiple;
    } const shapes[] = {
        {3, 2, 40, 3},       // few arguments: many terms share each node (more than 15 on one)
        {12, 300, 3000, 9},  // sums beyond one stream of 256
        {31, 5, 500, 60},    // pair indices above 3584, whose node bytes could read as end or pop
    };
    // One fixed seed makes the draws repeatable with a given standard library. The engine runs on
    // through the shapes, so changing one shape also changes the terms of those after it.
    std::mt19937 random(11);
    for (const Shape& shape : shapes) {
        std::uniform_int_distribution<int> argument(0, shape.arguments - 1), sum(0, shape.sums - 1),
            multiple(-shape.largestMultiple, shape.largestMultiple), factors(0, 5);
        std::uniform_real_distribution<double> coefficient(-1.0, 1.0), angle(-10.0, 10.0);
        std::vector<SeriesTerm> terms;
        for (int i = 0; i < shape.terms; ++i) {
            SeriesTerm t = term(sum(random), coefficient(random), coefficient(random), {});
            const int n = factors(random);
            for (int k = 0; k < n; ++k) {
                const uint16_t a = uint16_t(argument(random));
                bool taken = false;
                for (int j = 0; j < t.factorCount; ++j) {
                    taken = taken || t.factors[j].argument == a;
                }
                // An argument occurs at most once per term, so a repeated draw is dropped and the
                // term ends up with fewer than n factors. The multiple may be drawn as 0, which
                // leaves phi unchanged.
                if (!taken) {
                    t.factors[t.factorCount++] = {a, int16_t(multiple(random))};
                }
            }
            terms.push_back(t);
            if (i % 7 == 0) {
                // Both copies must count. With 40 terms, i = 0, 7, ... 35 gives six repeats.
                terms.push_back(t);  // the same path twice
            }
        }
        // Random draws might miss the extremes, so each argument gets one term at its largest
        // multiple. For the last shape that means 31 arguments reaching 60, and 2 x 31 x 60 = 3720
        // pairs, past the 3584 it aims for.
        for (int a = 0; a < shape.arguments; ++a) {
            terms.push_back(term(0, 0.5, 0.5, {{uint16_t(a), int16_t(shape.largestMultiple)}}));
        }
        const SeriesTree tree(shape.arguments, shape.sums, terms);
        std::vector<double> arguments(size_t(shape.arguments));
        for (double& a : arguments) {
            a = angle(random);
        }
        std::vector<double> sums(size_t(shape.sums));
        tree.evaluate(arguments.data(), sums.data());
        const std::vector<double> expected = plainSums(shape.sums, terms, arguments);
        for (int i = 0; i < shape.sums; ++i) {
            // The tolerance is absolute because a sum can cancel to nearly zero. Phases reach 5 x
            // 60 x 10 = 3000 radians in the last shape, so rounding in phi alone rules out exact
            // equality.
            ASSERT_NEAR(sums[i], expected[i], 1e-11) << "shape " << shape.arguments << " sum " << i;
        }
    }
}

TEST(SeriesTree, SharedPrefixesShareNodes) {
    const std::vector<SeriesTerm> terms = {
        term(0, 1, 0, {{0, 1}, {1, 2}}), term(1, 0, 1, {{0, 1}, {1, 2}}), term(0, 1, 1, {{1, 2}, {0, 1}, {2, -1}}),
        term(2, 3, 0, {}),
    };
    const SeriesTree tree(3, 3, terms);
    EXPECT_EQ(tree.termCount(), 3);
    // The third term lists argument 1 before argument 0, so three nodes are possible only if the
    // tree orders factors itself. Taken as written, that term would need its own path and the
    // total would be 5. The term without factors adds no node.
    EXPECT_EQ(tree.nodeCount(), 3);  // (0, 1) -> (1, 2) -> (2, -1)
    EXPECT_EQ(tree.depth(), 3);
    EXPECT_EQ(tree.pairCount(), 2 * (1 + 2 + 1));
    const double arguments[3] = {0.0, 0.0, 0.0};
    // Left uninitialised on purpose of the check: evaluate has to set the sums, not add to them.
    double sums[3];
    tree.evaluate(arguments, sums);
    // All phases are 0, so only cosine coefficients remain: 1 + 1 for sum 0, and the constant 3
    // for sum 2.
    EXPECT_DOUBLE_EQ(sums[0], 2.0);
    EXPECT_DOUBLE_EQ(sums[2], 3.0);
}

TEST(SeriesTree, RefusesTermsOutsideItsShape) {
    // Each line breaks one limit and keeps the others: a sum one past the end, an argument one
    // past the end, then a multiple too large for a valid argument.
    EXPECT_THROW(SeriesTree(2, 2, {term(2, 1, 0, {})}), std::invalid_argument);
    EXPECT_THROW(SeriesTree(2, 2, {term(0, 1, 0, {{2, 1}})}), std::invalid_argument);
    EXPECT_THROW(SeriesTree(1, 1, {term(0, 1, 0, {{0, 3000}})}), std::invalid_argument);
}

TEST(SeriesTable, ReadsWhatTheWriterWrites) {
    writers::SeriesOut out;
    out.argumentCount = 2;
    out.sumCount = 3;
    out.record = {1.5, -2.0};
    out.polynomials = {0.1, 0.2, 0.3, 0.4};
    out.terms = {{2, {{1, -3}, {0, 2}}, 0.25, -0.5}, {0, {}, 7.0, 0.0}};
    const std::vector<uint8_t> bytes = writers::encodeSeries(out);
    const SeriesTable table = readSeriesTable(bytes.data(), bytes.size(), "test");
    EXPECT_EQ(table.argumentCount, 2);
    EXPECT_EQ(table.sumCount, 3);
    // Values such as 0.1 have no exact binary form, so plain equality would reveal precision lost
    // on the way.
    EXPECT_EQ(table.record, out.record);
    EXPECT_EQ(table.polynomials, out.polynomials);
    ASSERT_EQ(table.terms.size(), 2u);
    EXPECT_EQ(table.terms[0].sum, 2);
    EXPECT_EQ(table.terms[0].factorCount, 2);
    // The factor written first still comes first although its argument is the higher one, so
    // reading does not sort. The negative multiple shows that the sign survives.
    EXPECT_EQ(table.terms[0].factors[0].multiple, -3);
    EXPECT_EQ(table.terms[0].s, -0.5);
}

TEST(SeriesTable, DamagedTablesAreRefusedByName) {
    writers::SeriesOut out;
    out.argumentCount = 2;
    out.sumCount = 3;
    out.terms = {{2, {{1, -3}}, 0.25, -0.5}};
    const std::vector<uint8_t> good = writers::encodeSeries(out);
    // Every change works on a fresh copy, so damage never accumulates from case to case.
    auto damaged = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // The offsets fit the bytes encodeSeries produces for this particular table, so a change to
    // the format or to the table above means counting them again.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        damaged([](auto& b) { b[0] = 'X'; }),                           // magic
        damaged([](auto& b) { b[8] = 2; }),                             // version
        damaged([](auto& b) { b.resize(b.size() - 1); }),               // short
        damaged([](auto& b) { b.push_back(0); }),                       // trailing
        damaged([](auto& b) { b[28] = 0xFF; b[29] = 0xFF; b[30] = 0xFF; }),  // term count far beyond the bytes
        damaged([](auto& b) { b[32] = 9; }),                            // sum out of range
        damaged([](auto& b) { b[35] = 7; }),                            // argument out of range
        damaged([](auto& b) { b[34] = 200; }),                          // too many factors
        damaged([](auto& b) { b[24] = 1; }),                            // polynomial count neither 0 nor 2
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        try {
            readSeriesTable(cases[i].data(), cases[i].size(), "damaged.series");
            ADD_FAILURE() << "case " << i << " was read";
        } catch (const std::runtime_error& error) {
            // Another exception type, such as std::bad_alloc from trusting a huge term count,
            // would not be caught here and would fail the test.
            EXPECT_NE(std::string(error.what()).find("damaged.series"), std::string::npos) << i;
        }
    }
}

TEST(TheoryTables, DamagedOrMisfittingFilesFallBackOnTheLeadingTerms) {
    skytest::useStockAssets();
    dornel::test::TempFolder folder;
    writers::SeriesOut wrongShape;
    // This file is well formed, so it passes the reader and is turned down only when its counts
    // are compared with the theory.
    wrongShape.argumentCount = 3;
    wrongShape.sumCount = 4;
    const std::vector<uint8_t> misfit = writers::encodeSeries(wrongShape);
    folder.write("Sky/Ephemeris/vsop87.series", "DNSERIES and then nothing sound");
    folder.write("Sky/Ephemeris/nutation.series", std::string(misfit.begin(), misfit.end()));
    dornel::test::mapFolders(u"core", {folder.path()});
    // Tables loaded earlier have to be dropped after the folder is mapped, or the calls below
    // could return those instead of reading the damaged files.
    forgetTheoryTables();
    {
        dornel::test::LogCapture log(1);
        EXPECT_FALSE(theoryTable(Theory::Vsop87)->complete);
        EXPECT_TRUE(log.contains("series table '$core/Sky/Ephemeris/vsop87.series'"));
        EXPECT_FALSE(theoryTable(Theory::Nutation)->complete);
        EXPECT_TRUE(log.contains("'$core/Sky/Ephemeris/nutation.series': its counts do not fit its theory"));
        EXPECT_FALSE(theoryTable(Theory::Elp82b)->complete);  // absent: no warning needed
        EXPECT_EQ(theoryTable(Theory::Pluto), nullptr);
        // Two lines in total also prove that the absent table and the null result logged nothing.
        EXPECT_EQ(log.lines().size(), 2u);
    }
    // Stock assets come back before the tables are dropped, so later tests do not inherit the
    // fallbacks. The checks above are all EXPECT, since a failed ASSERT would return before this
    // cleanup.
    skytest::useStockAssets(true);
    forgetTheoryTables();
}
