/*
 * Checks nearest-centroid search, k-means training, stored forms and the vocabulary built on them,
 * and at the end the level quantisers. The helper train runs a clustering on an owned dataset and
 * returns copies of its centroids, so most training cases compare plain byte lists. Zero
 * iterations expose the seeds alone, and PreseededKMeans fixes the seeds to expose the updates.
 * The exact search is compared with a full sort; the tree-based one is checked on small lattices
 * and on streams that are cut or damaged.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "retrieval/clustering/ApproximateKMeansB.h"
#include "retrieval/clustering/LevelQuantisers.h"
#include "retrieval/clustering/Vocabulary.h"
#include "support/Descriptors.h"
#include "support/StoredForms.h"

namespace kelm {
namespace {

using test::Descriptors;
using test::loadsFrom;
using test::OwningDataset;
using test::savedForm;
using test::TestRandom;
using test::u32s;
using test::u8s;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using Entry = BoundedHeap::Entry;

constexpr SearchPurpose kQuery = SearchPurpose::Query;
constexpr ApproximateKMeansB::Options kHierarchical = {.hierarchicalSeeding = true};
constexpr ApproximateKMeansB::Options kLattice = {.latticeOnConstruction = true};

Descriptors centroidsOf(const Clustering& clustering) {
    EXPECT_EQ(clustering.clusterCount(), clustering.centroids().size());
    return test::copiesOf(clustering.centroids(), clustering.descriptorBytes());
}

// A k of 0 leaves the choice to the clustering: its own cluster count or, for hierarchical seeding
// made with 0, as many as the distinct descriptors give.
Descriptors train(KMeans&& clustering, Descriptors descriptors, uint32_t k, int maxIterations) {
    OwningDataset dataset(std::move(descriptors));
    clustering.setMaxIterations(maxIterations);
    clustering.run(dataset, k);
    return centroidsOf(clustering);
}

/// Starts from the centroids that it was made with.
class PreseededKMeans : public KMeansB {
public:
    explicit PreseededKMeans(const Descriptors& seeds) : KMeansB(1, test::addressesOf(seeds)) {}

private:
    // Does nothing, so run starts from the constructor's centroids instead of replacing them.
    void seed(const DescriptorDataset&, uint32_t) override {}
};

TEST(BoundedHeap, KeepsTheBestWithTheWorstOnTop) {
    BoundedHeap nearest(3, 8);
    BoundedHeap highest(3, 1);
    BoundedHeap roomless(0, 5);
    uint32_t index = 0;
    // Offers must beat the bound strictly, and NaN never does. For nearest, the 8 fails against
    // the initial bound; 1, 5 and 7 fill the heap and set the bound to 7; 3 then replaces 7 and 2
    // replaces 5. The bound is now 3, so the second 3 is refused and the earlier index stays.
    for (const float key : {8.0f, 1.0f, 5.0f, 7.0f, NAN, 3.0f, 5.0f, 2.0f, 3.0f, 9.0f, 7.0f}) {
        nearest.offerDistance(key, index);
        highest.offerScore(key, index);
        roomless.offerDistance(key, index);
        ++index;
    }
    EXPECT_THAT(nearest.entries, ElementsAre(Entry{3, 5}, Entry{1, 1}, Entry{2, 7}));
    EXPECT_EQ(nearest.bound, 3);
    EXPECT_THAT(highest.entries, ElementsAre(Entry{7, 3}, Entry{8, 0}, Entry{9, 9}));
    EXPECT_EQ(highest.bound, 7);
    EXPECT_THAT(roomless.entries, IsEmpty());
}

TEST(KMeansB, SearchesEqualASort) {
    TestRandom random;
    const Descriptors centroids = test::randomDescriptors(random, 50, 37);
    const KMeansB clustering(37, test::addressesOf(centroids));

    // One heap serves all queries, so the comparison holds only if the exact search drops what the
    // previous query left.
    BoundedHeap heap(4, 100);
    for (const auto& query : test::randomDescriptors(random, 20, 37)) {
        std::vector<Entry> sorted;
        for (uint32_t i = 0; i < centroids.size(); ++i) {
            float sum = 0;
            for (size_t j = 0; j < query.size(); ++j)
                sum += std::pow(static_cast<float>(query[j] - centroids[i][j]), 2.0f);
            // Distances are scaled by 255 squared. The sums are whole numbers of at most 37 *
            // 65025, which a float holds exactly, so keys can be compared for equality.
            sorted.push_back({sum / 65025, i});
        }
        std::sort(sorted.begin(), sorted.end(), [](Entry a, Entry b) { return a.key < b.key; });

        EXPECT_EQ(clustering.nearestCentroid(query.data(), 7, kQuery), sorted[0].index);
        clustering.nearestCentroids(query.data(), heap, kQuery);
        EXPECT_THAT(heap.entries, UnorderedElementsAreArray(sorted.data(), 4));
        EXPECT_EQ(heap.bound, sorted[3].key);
    }
}

TEST(KMeansB, TiesGoToTheStartAndThenToTheLowestIndex) {
    // The query 20 is equally far from 10 and 30. Starting at index 2 keeps the 30; starting at
    // the distant 90, or at an index out of range, gives the lower index 1.
    const KMeansB clustering(1, test::addressesOf({{90}, {10}, {30}}));
    const uint8_t query[] = {20};
    EXPECT_EQ(clustering.nearestCentroid(query, 2, kQuery), 2u);
    EXPECT_EQ(clustering.nearestCentroid(query, 0, kQuery), 1u);
    EXPECT_EQ(clustering.nearestCentroid(query, 99, kQuery), 1u);
}

TEST(KMeansB, SeedsWithDistinctEntries) {
    TestRandom random;
    const Descriptors descriptors = test::randomDescriptors(random, 12, 4);
    EXPECT_THAT(train(KMeansB(4, 12), descriptors, 0, 0), UnorderedElementsAreArray(descriptors));
    EXPECT_THAT(train(KMeansB(4, 12), descriptors, 5, 0),
                testing::AllOf(testing::SizeIs(5), testing::IsSubsetOf(descriptors)));
}

TEST(KMeansB, DampsEveryUpdateButTheLast) {
    // The last update takes the plain rounded mean, so one iteration shows no damping: 2 and 3
    // give 3. On a tie the first centroid takes both descriptors, and the empty second one becomes
    // 0. In the final case the damped first update carries the second centroid past 60, so 30
    // changes sides and the means are 15 and 200.
    const struct {
        Descriptors seeds;
        Descriptors descriptors;
        int maxIterations;
        Descriptors centroids;
    } cases[] = {
        {{{0}, {200}}, {{2}, {3}, {200}, {200}, {201}}, 1, {{3}, {200}}},
        {{{9}, {9}}, {{8}, {10}}, 1, {{9}, {0}}},
        {{{0}, {30}}, {{0}, {30}, {100}}, 1, {{0}, {65}}},
        // Damped, the second centroid moves to 53 and keeps the 30, which it would lose from the plain mean of 65.
        {{{0}, {30}}, {{0}, {30}, {100}}, 9, {{0}, {65}}},
        {{{0}, {30}}, {{0}, {30}, {200}}, 1, {{0}, {115}}},
        {{{0}, {30}}, {{0}, {30}, {200}}, 2, {{15}, {200}}},
    };
    for (const auto& [seeds, descriptors, maxIterations, centroids] : cases) {
        EXPECT_EQ(train(PreseededKMeans(seeds), descriptors, 0, maxIterations), centroids);
    }
}

TEST(KMeans, StaysUntrainedOnTooFewDescriptors) {
    KMeansB exact(1, 3);
    ApproximateKMeansB approximate(1, 3);
    OwningDataset dataset({{1}, {2}});
    for (KMeans* clustering : std::initializer_list<KMeans*>{&exact, &approximate}) {
        clustering->setMaxIterations(5);
        clustering->run(dataset, 2);
        // Two descriptors cannot fill three clusters, and this run must leave no centroids from
        // the one before. Searches then add nothing to the heap and return the start index.
        clustering->run(dataset, 3);
        EXPECT_THAT(centroidsOf(*clustering), IsEmpty());

        BoundedHeap heap(1, 100);
        clustering->nearestCentroids(dataset.item(0), heap, kQuery);
        EXPECT_THAT(heap.entries, IsEmpty());
        EXPECT_EQ(clustering->nearestCentroid(dataset.item(0), 4, kQuery), 4u);
    }
}

TEST(ApproximateKMeansB, SeedsWithTheTruncatedMeansOfMedianCells) {
    const Descriptors line = {{71}, {0}, {50}, {21}, {10}, {60}, {30}, {41}};
    // A request is rounded down to a power of two: 7 gives four cells. Sorted, the line splits
    // into pairs such as 21 and 30, whose mean of 25.5 is cut to 25. Duplicates share a cell, so
    // the last case yields two seeds for three descriptors.
    const auto seeds = [&](uint32_t k) { return train(ApproximateKMeansB(1, 0, kHierarchical), line, k, 0); };
    EXPECT_EQ(seeds(1), (Descriptors{{35}}));
    EXPECT_EQ(seeds(7), (Descriptors{{5}, {25}, {45}, {65}}));
    EXPECT_EQ(seeds(0), (Descriptors{{0}, {10}, {21}, {30}, {41}, {50}, {60}, {71}}));
    EXPECT_EQ(train(ApproximateKMeansB(1, 0, kHierarchical), {{4}, {9}, {4}}, 8, 0), (Descriptors{{4}, {9}}));
}

TEST(ApproximateKMeansB, EndsOnTheMeansOfSeparateBlobs) {
    TestRandom random;
    const Descriptors centres = {{30, 30, 60}, {30, 220, 100}, {220, 30, 140}, {220, 220, 180}};
    Descriptors descriptors = test::clusteredDescriptors(random, centres, 50, 10);

    Descriptors means(4, std::vector<uint8_t>(3));
    for (int blob = 0; blob < 4; ++blob) {
        for (int j = 0; j < 3; ++j) {
            int sum = 0;
            for (int i = 0; i < 50; ++i) sum += descriptors[50 * blob + i][j];
            means[blob][j] = static_cast<uint8_t>((sum + 25) / 50);
        }
    }
    // The blobs are found by position above, so the means must be taken before the shuffle.
    // Training must not depend on the order.
    random.shuffle(descriptors);
    EXPECT_THAT(train(ApproximateKMeansB(3, 0, kHierarchical), descriptors, 4, 10), UnorderedElementsAreArray(means));
}

TEST(ApproximateKMeansB, BuildsALatticeThatFitsATree) {
    const ApproximateKMeansB square(2, 0, kLattice);
    EXPECT_EQ(centroidsOf(square), (Descriptors{{20, 20}, {0, 20}, {20, 0}, {0, 0}}));
    EXPECT_EQ(savedForm(*square.clone()), savedForm(square));

    const uint8_t query[] = {17, 0};
    EXPECT_EQ(square.nearestCentroid(query, 0, kQuery), 2u);
    BoundedHeap heap(2, 0.15f);
    // Unlike the exact search, this one keeps what the heap already holds: entry 77 stays beside
    // the nearest centroid, at squared distance 3 * 3.
    heap.offerDistance(0, 77);
    square.nearestCentroids(query, heap, kQuery);
    EXPECT_THAT(heap.entries, UnorderedElementsAre(Entry{0, 77}, Entry{9 / 65025.0f, 2}));

    Descriptors pair(2, std::vector<uint8_t>(65, 20));
    pair[1][0] = 0;
    EXPECT_EQ(centroidsOf(ApproximateKMeansB(65, 0, kLattice)), pair);
    // Two values per byte would need 2^25 = 33554432 centroids here, and the clustering stays
    // empty.
    EXPECT_THAT(centroidsOf(ApproximateKMeansB(25, 0, kLattice)), IsEmpty());
}

TEST(ApproximateKMeansB, StoresCentroidsAndTreeAndRefusesThemWhenTheyDisagree) {
    const auto form = [](const std::string& centroids, uint8_t columnBytes, uint32_t leftItem) {
        return centroids + u32s({1}) + u8s({columnBytes}) + u32s({1}) + u8s({2}) +
               u32s({0x03000000, 10 << 8, 0x01000000 | leftItem, 0x01000000, 0});
    };
    const std::string centroids = u8s({1}) + u32s({2}) + u8s({20, 0});
    const std::string sound = form(centroids, 1, 1);
    EXPECT_EQ(savedForm(ApproximateKMeansB(1, 0, kLattice)), sound);

    ApproximateKMeansB clustering(9, 5);
    const uint8_t query[] = {3};
    // The first two streams have sound centroids, but their tree has another column length or
    // names item 2 where the centroids end at 1. The others state a descriptor length of 0, a huge
    // count, or no centroids.
    for (const std::string& unsound : {form(centroids, 2, 1), form(centroids, 1, 2), form(u8s({0}) + u32s({2}), 1, 1),
                                       u8s({255}) + u32s({~0u}), u8s({7}) + u32s({0})}) {
        ASSERT_TRUE(loadsFrom(clustering, sound));
        // Four bytes end inside the centroid count. Such a stream is refused with the loaded
        // clustering intact, whereas an unsound one empties it and keeps the descriptor length of
        // 1.
        EXPECT_FALSE(loadsFrom(clustering, sound.substr(0, 4)));
        EXPECT_EQ(clustering.nearestCentroid(query, 0, kQuery), 1u);

        EXPECT_FALSE(loadsFrom(clustering, unsound));
        EXPECT_EQ(clustering.descriptorBytes(), 1);
        EXPECT_THAT(centroidsOf(clustering), IsEmpty());
        EXPECT_EQ(clustering.nearestCentroid(query, 0, kQuery), 0u);
    }
}

TEST(ApproximateKMeansB, SurvivesDamagedStreams) {
    ApproximateKMeansB clustering(3, 0, kLattice);
    const std::string form = savedForm(clustering);
    for (size_t length = 0; length < form.size(); ++length) {
        EXPECT_FALSE(loadsFrom(clustering, form.substr(0, length))) << length;
    }
    test::forEachDamagedCopy(form, [&](const std::string& damaged) {
        if (!loadsFrom(clustering, damaged)) return;
        // A damaged stream that loads may state another descriptor length, so the query is sized
        // from the clustering and not from the original 3.
        const std::vector<uint8_t> query(clustering.descriptorBytes(), 9);
        EXPECT_LT(clustering.nearestCentroid(query.data(), 0, kQuery), clustering.clusterCount());
    });
}

TEST(Vocabulary, ChoosesItsSizeFromTheDataset) {
    // The word count is descriptors / ratio, rounded and kept between minK and maxK, but never
    // above the number of descriptors: 2404 / 8 = 300.5 gives 301, and 250 descriptors give 250
    // despite a minimum of 300. A ratio of 0 or less passed to build selects the vocabulary's own.
    // A quotient near 0 still gives one word, while an own ratio of 0 or an empty dataset gives
    // none.
    const struct {
        int descriptors;
        uint32_t minK, maxK;
        float ownRatio, ratio;
        uint32_t words;
    } cases[] = {
        {2404, 300, 10000, 8, 0, 301}, {2403, 300, 10000, 8, -1, 300},
        {1000, 300, 10000, 8, 0, 300}, {250, 300, 10000, 8, 0, 250},
        {1000, 10, 50, 8, 0, 50},      {100, 1, 50, 8, 4, 25},
        {20, 1, 50, 0.5f, 0, 20},      {20, 1, 50, 1e-30f, 0, 20},
        {3, 0, 50, 8, 0, 1},           {20, 1, 50, 0, 0, 0},
        {0, 1, 50, 8, 0, 0},
    };
    TestRandom random;
    for (const auto& [descriptors, minK, maxK, ownRatio, ratio, words] : cases) {
        Vocabulary vocabulary(std::make_unique<KMeansB>(2, 0), minK, maxK, ownRatio);
        vocabulary.setDataset(std::make_unique<OwningDataset>(test::randomDescriptors(random, descriptors, 2)));
        vocabulary.build(ratio);
        EXPECT_EQ(vocabulary.wordCount(), words) << descriptors << " descriptors, ratio " << ownRatio;
    }
}

TEST(Vocabulary, QuantisesAlikeAfterLoadingAndTrainsAlikeAfterCloning) {
    TestRandom random;
    const Descriptors centres = test::randomDescriptors(random, 64, 16);
    auto clustering = std::make_unique<ApproximateKMeansB>(16, 0, kHierarchical);
    clustering->setMaxIterations(3);
    Vocabulary vocabulary(std::move(clustering), 1, 1000, 20);
    vocabulary.setDataset(std::make_unique<OwningDataset>(test::clusteredDescriptors(random, centres, 20, 3)));
    vocabulary.build();
    ASSERT_EQ(vocabulary.wordCount(), 64u);
    const std::string form = savedForm(vocabulary);

    const std::unique_ptr<Vocabulary> loaded = vocabulary.clone();
    EXPECT_EQ(loaded->wordCount(), 0u);
    ASSERT_TRUE(loadsFrom(*loaded, form));
    // The clone has no dataset, so build must leave the loaded words as they are.
    loaded->build();
    EXPECT_EQ(savedForm(*loaded), form);
    for (const auto& query : test::noisyCopies(random, centres, 3)) {
        EXPECT_EQ(loaded->quantise(query.data()), vocabulary.quantise(query.data()));
    }

    const std::unique_ptr<Vocabulary> retrained = vocabulary.clone();
    // Setting a dataset returns the previous one, which moves the training data from the original
    // to the clone. The clone had none and returns null; the original can no longer be retrained
    // after this.
    EXPECT_EQ(retrained->setDataset(vocabulary.setDataset(nullptr)), nullptr);
    retrained->build();
    EXPECT_EQ(savedForm(*retrained), form);
}

TEST(LevelQuantisers, StepAtTheirBreakpointsAndNeverFall) {
    const std::pair<int16_t, int> positive[] = {{0, 0},  {28, 0}, {29, 1},  {39, 1},   {40, 2},
                                                {82, 5}, {83, 6}, {124, 9}, {125, 10}, {32767, 10}};
    const std::pair<int16_t, int> gentle[] = {{-35, 0}, {-36, -1}, {-41, -1}, {-42, -2}, {-128, -61}, {-129, -63}};
    const std::pair<int16_t, int> steep[] = {{-27, 0}, {-28, -1}, {-29, -1}, {-30, -2}, {-65, -60}, {-66, -63}};
    for (const auto& [value, level] : positive) {
        EXPECT_EQ(quantiseLevel(value), level) << value;
        EXPECT_EQ(quantiseLevelSteep(value), level) << value;
    }
    for (const auto& [value, level] : gentle) EXPECT_EQ(quantiseLevel(value), level) << value;
    for (const auto& [value, level] : steep) EXPECT_EQ(quantiseLevelSteep(value), level) << value;

    // The walk starts at -128 because the gentle scale falls by two levels from there to -129.
    // Above that it changes by at most one level per step, while the steep scale may jump further
    // but must not decrease.
    for (int16_t value = -128, next = -127; next <= 130; value = next++) {
        EXPECT_THAT(quantiseLevel(next) - quantiseLevel(value), testing::AnyOf(0, 1)) << value;
        EXPECT_GE(quantiseLevelSteep(next), quantiseLevelSteep(value)) << value;
    }
}

}  // namespace
}  // namespace kelm
