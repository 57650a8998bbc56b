// The depth-first node tree: brother order, renumbering, subtree ranges, look-up and its fatal errors.
#include "3d/hierarchy/Hierarchy.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corelib;

namespace {

// A node as the tree is given it: both links are names, an empty parent marks the root, and the
// pointers are borrowed, so the strings must outlive the Node.
struct Node {
    const char* name;
    const char* parent;
};

// Sets the count first, then adds the nodes at 0, 1, 2 and so on. A parent has to stand before its
// children in the list, since each add looks it up among the nodes already there.
void fill(Hierarchy& h, int newestFirst, const std::vector<Node>& nodes) {
    h.SetCount(static_cast<int>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        h.add(newestFirst, static_cast<int>(i), nodes[i].name, nodes[i].parent);
    }
}

std::vector<std::string> names(const Hierarchy& h) {
    std::vector<std::string> out;
    for (int k = 0; k < h.Count(); ++k) {
        out.push_back(h.Name(k));
    }
    return out;
}

TEST(HierarchyTest, BrothersKeepOrReverseTheirOrderAndSubtreesStayContiguous) {
    // root, A, B under the root, C under A: the file lists B before A's child.
    const std::vector<Node> nodes = {{"root", ""}, {"A", "root"}, {"B", "ROOT"}, {"C", "a"}};
    struct Case {
        int newestFirst;
        std::vector<std::string> names;
        std::vector<int> order;
    };
    // Order maps a tree position back to the index the node was added at. With 0, position 2 holds
    // C, which was added as number 3; with 1, B comes before its older brother A, and C still
    // follows A directly.
    for (const Case& c : {Case{0, {"root", "A", "C", "B"}, {0, 1, 3, 2}}, Case{1, {"root", "B", "A", "C"}, {0, 2, 1, 3}}}) {
        Hierarchy h;
        fill(h, c.newestFirst, nodes);
        EXPECT_EQ(names(h), c.names) << c.newestFirst;
        for (int k = 0; k < h.Count(); ++k) {
            EXPECT_EQ(h.Order(k), c.order[static_cast<size_t>(k)]) << k;
            const NodeRelatives& r = h.Relatives(k);
            // The subtree of k is exactly k + 1 .. k + descendants: every node there has k as an ancestor.
            for (int d = k + 1; d <= k + r.descendants; ++d) {
                int up = h.Relatives(d).parent;
                // The climb ends because a parent's position is lower than its child's. A node
                // outside the subtree would jump past k to a smaller position and fail the check.
                while (up > k) {
                    up = h.Relatives(up).parent;
                }
                EXPECT_EQ(up, k) << d;
            }
        }
        EXPECT_EQ(h.Relatives(0).descendants, 3);
        EXPECT_EQ(h.Find("c"), h.Find("C"));
        // Look-up ignores case, but the stored spelling is what comes back.
        EXPECT_EQ(h.Name(h.Find("c")), std::string("C"));
        EXPECT_EQ(h.Find("D"), -1);
        EXPECT_EQ(h.Find(nullptr), -1);
    }
}

TEST(HierarchyTest, BadTreesAreFatalWithTheirMessages) {
    // One character more than the longest name that loads, which is 31. It is declared outside the
    // cases because they keep its c_str().
    const std::string longName(32, 'n');
    struct Case {
        std::vector<Node> nodes;
        std::string message;
    };
    // In order: a parent listed after its child, a node that is its own parent, two names
    // differing only in case, and a name that is too long.
    const std::vector<Case> cases = {
        {{{"root", ""}, {"A", "B"}, {"B", "root"}}, "Hierarchy: Unknown parent node: 'B'"},
        {{{"root", ""}, {"A", "A"}}, "Hierarchy: Unknown parent node: 'A'"},
        {{{"root", ""}, {"Arm", "root"}, {"ARM", "root"}}, "Hierarchy: Similar node names: 'Arm' and 'ARM'"},
        {{{"root", ""}, {longName.c_str(), "root"}}, "Hierarchy: Too long node name: '" + longName + "'"},
    };
    for (const Case& c : cases) {
        dornel::test::LogCapture log;
        Hierarchy h;
        EXPECT_ANY_THROW(fill(h, 0, c.nodes));
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    dornel::test::LogCapture log;
    Hierarchy h;
    EXPECT_ANY_THROW(h.SetCount(511));
    EXPECT_TRUE(log.contains("Hierarchy: Too many nodes (511)"));
    EXPECT_NO_THROW(h.SetCount(510));
    // Nothing has been added yet, so index 3 skips 0 to 2, although the count of 510 has room for
    // it.
    EXPECT_ANY_THROW(h.add(0, 3, "skipped", ""));
}

TEST(HierarchyTest, ThirtyOneCharacterNamesAndFiveHundredTenNodesLoad) {
    Hierarchy h;
    h.SetCount(Hierarchy::kMaxNodes);
    const std::string longest(31, 'x');
    h.add(0, 0, longest.c_str(), "");
    for (int i = 1; i < Hierarchy::kMaxNodes; ++i) {
        const std::string name = "n" + std::to_string(i);
        // Node i hangs under node i / 2, so n509 goes under n254 and each parent is already
        // present. For i = 1 the half is 0, and node 0 carries the long name, not "n0".
        const std::string parent = i == 1 ? longest : "n" + std::to_string(i / 2);
        h.add(0, i, name.c_str(), parent.c_str());
    }
    ASSERT_TRUE(h.Complete());
    EXPECT_EQ(h.Relatives(0).descendants, Hierarchy::kMaxNodes - 1);
    for (int k = 1; k < h.Count(); ++k) {
        EXPECT_LT(h.Relatives(k).parent, k);
        EXPECT_EQ(h.Find(h.Name(k)), k);
    }
}

}  // namespace
