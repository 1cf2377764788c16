/*
 * Runs random unions against a plain array of labels that is rewritten at each step, then checks
 * which root wins.
 */
#include "math/UnionFind.h"

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

#include "support/TestRandom.h"

namespace kelm {
namespace {

TEST(UnionFind, AgreesWithRelabelling) {
    constexpr int kSize = 60;
    test::TestRandom random;
    UnionFind sets(kSize);
    std::vector<int> labels(kSize);
    std::iota(labels.begin(), labels.end(), 0);
    for (int step = 0; step < 45; ++step) {
        const int a = random.integer(0, kSize - 1);
        const int b = random.integer(0, kSize - 1);
        EXPECT_EQ(sets.sameSet(a, b), labels[a] == labels[b]);
        sets.unite(a, b);
        // The braces copy both labels: std::replace takes references, and labels[a] itself changes
        // during the pass.
        std::replace(labels.begin(), labels.end(), int{labels[a]}, int{labels[b]});
    }

    const std::vector<int> next = sets.nextInSet();
    for (int i = 0; i < kSize; ++i) {
        const auto larger = std::find(labels.begin() + i + 1, labels.end(), labels[i]);
        // The last member of a set points to itself.
        EXPECT_EQ(next[i], larger == labels.end() ? i : larger - labels.begin());
    }
}

TEST(UnionFind, TheHigherRankOrElseTheFirstRootWins) {
    UnionFind sets(3);
    sets.unite(2, 1);
    // Equal ranks made 2 the root and raised its rank, so it now beats 0.
    sets.unite(0, 1);
    EXPECT_EQ(sets.find(0), 2);
}

}  // namespace
}  // namespace kelm
