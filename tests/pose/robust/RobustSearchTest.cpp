/*
 * Checks the robust searches on a toy model whose solution is a single number, so the right
 * consensus is known beforehand. The searches drive the model through fitting, scoring, saving and
 * restoring; it logs every sample it is handed, and the tests read that log and the final state.
 * Scenarios common to the searches loop over one table, while the others pin down sampling order,
 * scoring, early stopping, the choice of method and the sample for refitting.
 */
#include "pose/robust/RobustSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "pose/robust/Consensus.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Sample = std::vector<int>;

/// Looks for the number that most values equal, as the mean of a sample, and records how it is driven.
class MeanModel final : public RansacModel {
public:
    MeanModel(std::vector<float> values, int sampleSize) : values_(std::move(values)), sampleSize_(sampleSize) {}

    int sampleSize() const override { return sampleSize_; }
    float threshold() const override { return threshold_; }
    void setThreshold(float threshold) override { threshold_ = threshold; }

    // A refused fit still logs its sample and overwrites the current solution, so the log counts
    // attempts, and a search that fails must restore the saved state itself.
    bool fit(std::span<const int> indices) override {
        samples.emplace_back(indices.begin(), indices.end());
        current = 0;
        for (const int index : indices) current += values_.at(index) / static_cast<float>(indices.size());
        return canFit;
    }

    bool nextSolution() override {
        if (furtherCandidates.empty()) return false;
        current = furtherCandidates.back();
        furtherCandidates.pop_back();
        return true;
    }

    float residual(int index) const override { return std::abs(values_.at(index) - current); }
    void saveBest() override { best = current; }
    void restoreBest() override { current = best; }

    // Two different sentinels: -100 after a search means that nothing was fitted or restored,
    // while -200 would reveal a restore without a save.
    float current = -100;
    float best = -200;
    bool canFit = true;
    std::vector<float> furtherCandidates;
    std::vector<Sample> samples;

private:
    std::vector<float> values_;
    int sampleSize_;
    float threshold_ = 0.1f;
};

/// Values of which no two agree.
std::vector<float> scattered(int count) {
    // Gives 10, 11, 14, 19 and so on; neighbours differ by at least 1, ten times the model's
    // default threshold.
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(static_cast<float>(10 + i * i));
    return values;
}

// Lower numbers rank better, so index 0 is the best correspondence here.
std::vector<int32_t> ascending(int count) {
    std::vector<int32_t> quality(count);
    std::iota(quality.begin(), quality.end(), 0);
    return quality;
}

// The order matters: tests recognise the exhaustive search by its address at the front and pick
// MSAC and PROSAC as entries 1 and 2.
constexpr struct {
    const char* name;
    bool (*run)(RansacModel&, int, std::span<const int32_t>);
} kSearches[] = {
    {"exhaustive", [](RansacModel& model, int n, std::span<const int32_t>) { return exhaustiveSearch(model, n); }},
    {"MSAC", [](RansacModel& model, int n, std::span<const int32_t>) { return msacSearch(model, n); }},
    {"PROSAC", prosacSearch},
    {"PROSAC with stopping", prosacSearchWithStopping},
};

class RobustSearch : public testing::Test {
protected:
    void SetUp() override { std::srand(1); }
};

// The usual count is log(0.01) / log(1 - ratio^size). For ratio 0.75 and size 3 that is log(0.01)
// / log(0.578) = 8.4, and the expected 10 is one above its round-up. The last two cases run into
// the limit of 500.
TEST_F(RobustSearch, CountsTrialsForNinetyNinePercentConfidence) {
    const struct {
        int sampleSize;
        float inlierRatio;
        uint32_t trials;
    } kCases[] = {{3, 0.75f, 10}, {3, 1, 2},      {2, 0.5f, 18},   {4, 0.5f, 73},
                  {1, 0.5f, 8},   {8, 0.5f, 500}, {3, 0.001f, 500}};
    for (const auto& [sampleSize, inlierRatio, trials] : kCases) {
        MeanModel model({}, sampleSize);
        model.setMaxTrials(500);
        EXPECT_EQ(ransacTrialCount(model, inlierRatio), trials) << inlierRatio << " ^ " << sampleSize;
    }
}

TEST_F(RobustSearch, EverySearchFindsThePlantedInliers) {
    for (const auto& search : kSearches) {
        for (const int count : {5, 40, 400}) {
            SCOPED_TRACE(testing::Message() << search.name << " over " << count);
            if (count == 400 && &search == kSearches) continue;
            test::TestRandom random;
            std::vector<float> values = scattered(count * 3 / 10);
            values.resize(count, 1.0f);
            // Turns one outlier into NaN. It makes the mean of its sample and all residuals NaN,
            // so it must neither win nor count as an inlier.
            values[0] = std::numeric_limits<float>::quiet_NaN();
            random.shuffle(values);
            std::vector<int32_t> quality = ascending(count);
            random.shuffle(quality);

            MeanModel model(values, 2);
            ASSERT_TRUE(search.run(model, count, quality));
            for (int i = 0; i < count; ++i) EXPECT_EQ(model.isInlier(i), values[i] == 1.0f);
            for (const Sample& sample : model.samples) EXPECT_NE(sample[0], sample[1]);
        }
    }
}

TEST_F(RobustSearch, ScoresTheStartingCandidatesWithoutAFit) {
    for (const auto& search : kSearches) {
        SCOPED_TRACE(search.name);
        MeanModel model({1, 1, 1, 1, 7}, 2);
        model.canFit = false;
        // Taken from the back, as 7, 1, 50. The winner is neither first nor last, so a search has
        // to keep the best candidate, not the latest.
        model.furtherCandidates = {50, 1, 7};
        EXPECT_TRUE(search.run(model, 5, ascending(5)));
        EXPECT_EQ(model.current, 1);
    }
}

TEST_F(RobustSearch, NeedsMoreInliersThanASample) {
    for (const auto& search : kSearches) {
        // Only the two ones agree, and two inliers merely equal the sample size.
        MeanModel model({1, 1, 20, 300}, 2);
        EXPECT_FALSE(search.run(model, 4, ascending(4))) << search.name;
    }
}

TEST_F(RobustSearch, LeavesTheModelAloneWhenItCannotSample) {
    for (const auto& search : kSearches) {
        // All values agree, so only the sizes can cause a refusal: an empty sample, one of 10, one
        // larger than the data, and no data.
        for (const auto& [sampleSize, count] : {std::pair{0, 12}, {10, 12}, {3, 2}, {1, 0}}) {
            SCOPED_TRACE(testing::Message() << search.name << ", " << sampleSize << " of " << count);
            MeanModel model(std::vector<float>(count, 1.0f), sampleSize);
            EXPECT_FALSE(search.run(model, count, ascending(count)));
            EXPECT_EQ(model.current, -100);
        }
    }
    for (const auto search : {prosacSearch, prosacSearchWithStopping}) {
        MeanModel model({1, 1, 1, 1}, 2);
        EXPECT_FALSE(search(model, 4, ascending(3)));
        EXPECT_EQ(model.current, -100);
    }
}

TEST_F(RobustSearch, OnlySamplingObeysTheTrialLimit) {
    for (const auto& search : kSearches) {
        for (const uint32_t limit : {0u, 4u}) {
            SCOPED_TRACE(search.name);
            MeanModel model(scattered(10), 2);
            model.canFit = false;
            model.setMaxTrials(limit);
            EXPECT_FALSE(search.run(model, 10, ascending(10)));
            // Ten values make 45 pairs, which the exhaustive search tries whatever the limit.
            // Sampling under a limit of 4 makes three fits, one fewer than the limit.
            EXPECT_EQ(model.samples.size(), &search == kSearches ? 45u : limit == 0 ? 0u : 3u);
            EXPECT_EQ(model.current, model.best);
        }
    }
}

TEST_F(RobustSearch, EnumeratesInColexicographicOrderUntilAllAgree) {
    MeanModel hopeless(scattered(4), 3);
    EXPECT_FALSE(exhaustiveSearch(hopeless, 4));
    EXPECT_THAT(hopeless.samples, ElementsAre(Sample{0, 1, 2}, Sample{0, 1, 3}, Sample{0, 2, 3}, Sample{1, 2, 3}));

    // Triples of four look the same in plain lexicographic order. Pairs tell the orders apart: {1,
    // 2} precedes {0, 3} because the larger index is compared first.
    MeanModel pairs(scattered(4), 2);
    EXPECT_FALSE(exhaustiveSearch(pairs, 4));
    EXPECT_THAT(pairs.samples,
                ElementsAre(Sample{0, 1}, Sample{0, 2}, Sample{1, 2}, Sample{0, 3}, Sample{1, 3}, Sample{2, 3}));

    MeanModel agreeing({3, 3, 3, 3}, 3);
    EXPECT_TRUE(exhaustiveSearch(agreeing, 4));
    EXPECT_THAT(agreeing.samples, ElementsAre(Sample{0, 1, 2}));
}

TEST_F(RobustSearch, MsacPrefersLowCostAndProsacManyInliers) {
    const auto winner = [](const auto& search) {
        // Near 5 lie four values with residual 0.08, at 1 three exact ones. With squared residuals
        // capped at 0.01, 5 costs 4 * 0.0064 + 3 * 0.01 = 0.0556 and 1 costs 4 * 0.01 = 0.04, so
        // cost favours 1 and the count favours 5.
        MeanModel model({1, 1, 1, 4.92f, 4.92f, 5.08f, 5.08f}, 1);
        model.canFit = false;
        model.furtherCandidates = {5, 1};
        EXPECT_TRUE(search.run(model, 7, ascending(7)));
        return model.current;
    };
    EXPECT_EQ(winner(kSearches[1]), 1);
    EXPECT_EQ(winner(kSearches[2]), 5);
}

TEST_F(RobustSearch, ProsacGrowsItsPoolFromTheBestRanked) {
    // With this many correspondences the pool grows by one in every trial.
    constexpr int kCount = 1000;
    std::vector<int32_t> quality = ascending(kCount);
    test::TestRandom().shuffle(quality);
    for (const auto search : {prosacSearch, prosacSearchWithStopping}) {
        MeanModel model(scattered(kCount), 3);
        model.canFit = false;
        model.setMaxTrials(12);
        EXPECT_FALSE(search(model, kCount, quality));

        ASSERT_EQ(model.samples.size(), 11u);
        std::set<int32_t> ranksSeen;
        for (int trial = 0; trial < 11; ++trial) {
            for (const int index : model.samples[trial]) {
                // Trial 0 may use only the three best ranks, trial 10 the best thirteen.
                EXPECT_LT(quality[index], 3 + trial);
                ranksSeen.insert(quality[index]);
            }
        }
        EXPECT_GT(ranksSeen.size(), 6u);
    }
}

TEST_F(RobustSearch, ProsacWeighsDownPoorQuality) {
    // The residuals are 0.05 in both runs, so only the poorer quality can turn success into
    // failure. As fits are refused, the search has to score the state it is handed.
    for (const auto& [quality, isFound] : {std::pair{3'000'000, true}, {5'000'000, false}}) {
        MeanModel model({1.05f, 1.05f, 1.05f}, 1);
        model.canFit = false;
        model.current = 1;
        EXPECT_EQ(prosacSearch(model, 3, std::vector<int32_t>(3, quality)), isFound);
    }
}

TEST_F(RobustSearch, StopsEarlyWhenTheBestRankedAgree) {
    // Large enough for the products of counts to pass 32 bits.
    constexpr int kCount = 100'000;
    std::vector<float> values(kCount, 1.0f);
    for (int i = 0; i < kCount; ++i) {
        // The better half keeps 99 inliers in every 100 and the worse half none, 49,500 in all.
        if (i >= kCount / 2 || i % 100 == 99) values[i] = static_cast<float>(10 + i);
    }
    MeanModel model(values, 3);
    EXPECT_TRUE(prosacSearchWithStopping(model, kCount, ascending(kCount)));
    EXPECT_NEAR(model.current, 1, 1e-6);
    // The inlier ratio of the whole set would ask for 37 trials.
    EXPECT_LE(model.samples.size(), 2u);
}

TEST_F(RobustSearch, ChoosesTheSearchByMethodAndSize) {
    const auto samplesOf = [](PoseSearchMethod method, int count, int ranked) {
        // Restarting the generator makes logs comparable between runs. The scattered values offer
        // no consensus that could cut a run short.
        std::srand(1);
        MeanModel model(scattered(count), 3);
        model.setMaxTrials(6);
        static_cast<void>(robustSearch(model, count, ascending(ranked), method));
        return model.samples;
    };
    using enum PoseSearchMethod;
    // These pairs sit on the boundaries: exhaustive up to 9, MSAC from 10, PROSAC from 60, and
    // MSAC again when no ranking is given.
    EXPECT_EQ(samplesOf(Automatic, 9, 9), samplesOf(Exhaustive, 9, 9));
    EXPECT_EQ(samplesOf(Automatic, 10, 10), samplesOf(Msac, 10, 10));
    EXPECT_EQ(samplesOf(Automatic, 59, 59), samplesOf(Msac, 59, 59));
    EXPECT_EQ(samplesOf(Automatic, 60, 60), samplesOf(Prosac, 60, 60));
    EXPECT_EQ(samplesOf(Automatic, 60, 0), samplesOf(Msac, 60, 0));
    EXPECT_EQ(samplesOf(static_cast<PoseSearchMethod>(-1), 60, 60), samplesOf(Prosac, 60, 60));
    EXPECT_NE(samplesOf(Msac, 60, 60), samplesOf(Prosac, 60, 60));
    EXPECT_THAT(samplesOf(FitAll, 4, 0), ElementsAre(Sample{0, 1, 2, 3}));
    // Data for just one sample is fitted whole, so the missing ranking does not matter; with a
    // fourth correspondence PROSAC cannot draw.
    EXPECT_THAT(samplesOf(Prosac, 3, 0), ElementsAre(Sample{0, 1, 2}));
    EXPECT_THAT(samplesOf(Prosac, 4, 0), IsEmpty());
}

TEST_F(RobustSearch, RefitsOnAboutFiftyInliers) {
    EXPECT_THAT(refitSample({true, false, true}), ElementsAre(0, 2));
    EXPECT_EQ(refitSample(std::vector<bool>(50, true)).size(), 50u);

    std::vector<bool> inliers(4000);
    std::fill_n(inliers.begin(), 2000, true);
    const std::vector<int> sample = refitSample(inliers);
    EXPECT_NEAR(static_cast<double>(sample.size()), 50, 20);
    EXPECT_THAT(sample, Each(testing::Lt(2000)));
}

}  // namespace
}  // namespace kelm
