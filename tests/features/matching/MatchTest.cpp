/*
 * Checks how a match record is filled from a frame's feature, and which matches the filters keep,
 * empty or set aside. The record tests share a frame with two features at one pixel and read back
 * the model point, weight and id. The filter tests build feature pairs through add(), run a filter
 * over the records, and compare the returned count and the signs of the feature indices with a
 * hand-made list. Reference features, query features and records must grow in step, since a
 * record's indices are taken from their counts.
 */
#include <cmath>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/Frame.h"
#include "features/matching/MatchFilters.h"
#include "features/matching/MatchRecord.h"
#include "support/Geometry.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::IsNear;
using testing::ElementsAre;

/// Two features at the normalised point (0.25, -0.125): one on pose 3, the image plane itself, and one on none. Pose 5
/// is twice as far away.
class MatchRecordFilling : public testing::Test {
protected:
    MatchRecordFilling() {
        frame.setImageSize(128, 128);
        frame.setSelfPose(3, 0);
        // A pose's matrix takes plane points to the image, so a feature is mapped back through its
        // inverse: (0.5, -0.25, 1) becomes (0.5, -0.25, 2), which is the image point (0.25,
        // -0.125).
        frame.updatePose(5, {1, Pose(), Matrix3x3::diagonal({1, 1, 2}), {}, 1, nullptr});
        frame.setDominantPoseId(5);
        // In a 128 x 128 image, (96, 48) normalises to ((96 - 64) / 128, (48 - 64) / 128) = (0.25,
        // -0.125). Features are addressed from 1, so these are features 1 and 2.
        frame.setFeatures({{96, 48, 0, 3}, {96, 48}});
    }

    Frame frame;
    MatchRecord record;
};

TEST_F(MatchRecordFilling, MapsAFeatureOntoThePlaneOfItsOwnPose) {
    record.setQuery(10, 1, frame);
    EXPECT_EQ(record.referenceFeature(), &frame.feature(1));
    EXPECT_THAT(record.modelPoint, IsNear({0.25, -0.125, 1}, 1e-6));
    EXPECT_EQ(record.weight, 10);
    EXPECT_EQ(record.referenceId, 3);

    record.keepReferenceId = true;
    record.referenceId = 8;
    record.setQuery(11, 1, frame);
    EXPECT_EQ(record.weight, 11);
    EXPECT_EQ(record.referenceId, 8);
}

TEST_F(MatchRecordFilling, FallsBackOnTheDominantPoseAtAQuarterOfTheWeight) {
    record.keepReferenceId = true;
    // The quarter is rounded down and not towards zero: 10 / 4 = 2.5 gives 2, and -3 / 4 = -0.75
    // gives -1. The dominant pose's id is stored although keepReferenceId is set.
    for (const auto& [given, stored] : {std::pair(10, 2), {-3, -1}}) {
        record.setQuery(given, 2, frame);
        EXPECT_THAT(record.modelPoint, IsNear({0.5, -0.25, 1}, 1e-6));
        EXPECT_EQ(record.weight, stored);
        EXPECT_EQ(record.referenceId, 5);
    }
}

TEST_F(MatchRecordFilling, MapsThroughAnotherPoseOrAGivenHomography) {
    EXPECT_FALSE(record.setQueryPose(5, frame));
    // A given homography is applied forwards and to the pixel position: (96, 48, 1) becomes (100,
    // 50, 10), which is (10, 5). The failed call for the unknown pose 4 must leave this result
    // alone.
    record.setQueryHomography(7, 1, frame, Matrix3x3::fromRows({1, 0, 4}, {0, 1, 2}, {0, 0, 10}));
    EXPECT_FALSE(record.setQueryPose(4, frame));
    EXPECT_THAT(record.modelPoint, IsNear({10, 5, 1}, 1e-6));
    EXPECT_EQ(record.referenceId, 3);

    EXPECT_TRUE(record.setQueryPose(5, frame));
    EXPECT_THAT(record.modelPoint, IsNear({0.5, -0.25, 1}, 1e-6));
    EXPECT_EQ(record.referenceId, 5);
    EXPECT_EQ(record.weight, 7);
}

TEST_F(MatchRecordFilling, IsLeftEmptyWithoutTheFeatureOrItsPose) {
    frame.setDominantPoseId(kNoPose);
    // Indices -1, 0 and 3 name no feature, and feature 2 has neither a pose of its own nor a
    // dominant one to fall back on. The record is filled first, so that leftovers of the good
    // match would show.
    for (const int index : {-1, 0, 2, 3}) {
        record.setQuery(1, 1, frame);
        record.setQuery(1, index, frame);
        EXPECT_EQ(std::pair(record.featureIndex, record.referenceId), std::pair(0, -1)) << index;
    }
    record.setQuery(1, 1, frame);
    record.setQueryHomography(1, 3, frame, {});
    EXPECT_EQ(std::pair(record.featureIndex, record.referenceId), std::pair(0, -1));
}

enum State { kAside = -1, kEmpty = 0, kActive = 1 };

class MatchFilters : public testing::Test {
protected:
    /// A match of two new features. The query's is turned, in position and orientation, and has another scale code.
    MatchRecord& add(int id, int rotation, float octaves = 0) {
        FeaturePoint from{random.integer(-300, 300), random.integer(-300, 300), reference.featureCount() + 1};
        from.orientation = static_cast<int16_t>(random.integer(-31416, 31415));
        from.scaleCode = kUnitScaleCode;

        // Rotations are given in units of 1/10000 radian, the same as orientations.
        const Matrix3x3 turn = Matrix3x3::rotation({0, 0, 1}, static_cast<float>(rotation) / 10000);
        FeaturePoint to(Point2D::rounded((turn * Vector3D(from.position().toVector2D(), 0)).xy()), 0);
        // The remainder brings the sum back to within half a turn either way, which fits an
        // int16_t.
        to.orientation = static_cast<int16_t>(std::remainder(from.orientation + rotation, kAngleUnitsPerTurn));
        to.scaleCode = static_cast<uint16_t>(kUnitScaleCode + 1024 * octaves);

        reference.features().push_back(from);
        query.push_back(to);
        const int index = reference.featureCount();
        // featureIndex counts from 1 and queryIndex from 0. The returned reference holds until the
        // next add(), which may move the vector's elements.
        return records.emplace_back(MatchRecord{&reference, index, index - 1, 0, {}, id});
    }

    std::vector<int> states() const {
        std::vector<int> signs;
        for (const MatchRecord& record : records)
            signs.push_back((record.featureIndex > 0) - (record.featureIndex < 0));
        return signs;
    }

    void clear() {
        // The three lists are emptied together, because add() derives the query index from the
        // number of reference features.
        records.clear();
        query.clear();
        reference.setFeatures({});
    }

    test::TestRandom random;
    Frame reference;
    std::vector<FeaturePoint> query;
    std::vector<MatchRecord> records;
};

TEST_F(MatchFilters, OrientationHistogramKeepsThreeAdjacentBinsOfEachId) {
    constexpr int kBin = kAngleUnitsPerTurn / 12;
    // Moving the pattern round the circle makes the three adjacent bins wrap round its end for
    // some values of first.
    for (int first = 0; first < 12; ++first) {
        clear();
        for (const int bin : {0, 1, 2, 7}) add(0, (first + bin) * kBin + 100);
        add(0, (first + 1) * kBin + 100).deactivate();
        // These have no vote. If they had, the far bin would hold four votes, as many as the three
        // adjacent bins together. The deactivated match inside the winning bins is made active
        // again.
        for (int i = 0; i < 3; ++i) add(0, (first + 7) * kBin + 100).deactivate();
        add(1, (first + 7) * kBin + 100);

        EXPECT_EQ(orientationConsistencyHistogram(records, query, 2, 12), 5) << first;
        EXPECT_THAT(states(), ElementsAre(kActive, kActive, kActive, kEmpty, kActive, kEmpty, kEmpty, kEmpty, kActive));
    }
}

// The kept ratios run from -0.5 to 0.99 octaves. Those of -1.01, -0.5 and 0 also span less than an
// octave and a half, so the outcome rests on where the bins begin and not on distance alone.
TEST_F(MatchFilters, ScaleHistogramKeepsAnOctaveAndAHalfOfEachIdThatHasVotes) {
    for (const float octaves : {-0.5f, 0.0f, 0.99f, 3.0f, -1.01f}) add(0, 0, octaves);
    // Ratios of 20 and 30 octaves are kept together although they lie ten apart: they share the
    // end of the histogram.
    for (const float octaves : {20.0f, 30.0f, -5.0f}) add(1, 0, octaves);
    add(2, 0).deactivate();

    EXPECT_EQ(scaleConsistencyHistogram(records, query, 3, 32), 5);
    EXPECT_THAT(states(), ElementsAre(kActive, kActive, kActive, kEmpty, kEmpty, kActive, kActive, kEmpty, kEmpty));
}

TEST_F(MatchFilters, LeaveAloneWhatTheyCannotJudge) {
    // Neither id is below the count of four that the histograms get, so these two stay aside
    // instead of being emptied.
    add(-1, 20000).deactivate();
    add(4, 20000).deactivate();
    add(0, 0).queryIndex = 99;
    add(0, 0).featureIndex = 99;
    records.emplace_back();
    const std::vector<int> before = states();

    EXPECT_EQ(orientationConsistencyHistogram(records, query, 4, 12), 0);
    EXPECT_EQ(scaleConsistencyHistogram(records, query, 4, 12), 0);
    EXPECT_EQ(filterMatchesByOrientation(records, query), 0);
    EXPECT_EQ(filterUniqueReferenceFeatures(records, query, true), 0);
    for (const int bins : {0, 2, 33}) {
        EXPECT_EQ(orientationConsistencyHistogram(records, query, 5, bins), 0);
        EXPECT_EQ(scaleConsistencyHistogram(records, query, 5, bins), 0);
    }
    EXPECT_EQ(states(), before);
}

TEST_F(MatchFilters, PairGeometryOutvotesAMajorityWhosePositionsDisagree) {
    // Jitter of 200 units around 31416 crosses the half turn, and around 62700 it crosses the full
    // turn of about 62832.
    for (const int rotation : {300, 9000, 31416, 50000, 62700}) {
        SCOPED_TRACE(rotation);
        clear();
        std::vector<int> expected(9, kActive);
        for (int i = 0; i < 8; ++i) add(2, rotation + random.integer(-200, 200));
        add(2, rotation + 3000).deactivate();

        expected.resize(9 + 12, kEmpty);
        for (int i = 0; i < 12; ++i) {
            add(2, rotation + 15708);
            // The orientations of these twelve agree on a further quarter turn, but their
            // positions are scattered, so the lines between pairs of them do not turn by that
            // angle.
            query.back().setPosition(Point2D{random.integer(-300, 300), random.integer(-300, 300)});
        }

        EXPECT_EQ(filterMatchesByOrientation(records, query), 9);
        EXPECT_EQ(states(), expected);
    }
}

TEST_F(MatchFilters, PairGeometryAssumesNoRotationWithoutAgreeingPairs) {
    // Three matches of one and the same two positions.
    for (int i = 0; i < 3; ++i) {
        add(0, 20000);
        query.back().setPosition({5, 5});
        reference.features().back().setPosition({9, 9});
    }
    // With no rotation assumed, 3926 units is kept and 3927 is lost, which puts the limit at a
    // sixteenth of a turn: 62832 / 16 = 3927.
    add(0, 3926);
    add(0, -3927);
    for (int i = 0; i < 2; ++i) add(1, 0);

    EXPECT_EQ(filterMatchesByOrientation(records, query), 3);
    EXPECT_THAT(states(), ElementsAre(kEmpty, kEmpty, kEmpty, kActive, kEmpty, kActive, kActive));
}

TEST_F(MatchFilters, UniquenessKeepsTheFirstLightestMatchOfEachReferenceFeature) {
    for (const bool discard : {false, true}) {
        clear();
        // Matches compete within one id and reference feature. Weight 7 beats 10, the earlier 7
        // beats the later one, and the match of id 1 has no rival.
        for (const auto& [id, weight] : {std::pair(0, 10), {0, 7}, {0, 7}, {1, 50}, {0, 90}}) {
            MatchRecord& record = add(id, 0);
            record.featureIndex = 1;
            record.weight = weight;
        }
        // This makes the match of weight 90 a contour, which is exempt: it stays active although
        // it is the heaviest.
        query.back().kind = FeatureKind::Contour;
        add(0, 0);

        const State lost = discard ? kEmpty : kAside;
        EXPECT_EQ(filterUniqueReferenceFeatures(records, query, discard), 4);
        EXPECT_THAT(states(), ElementsAre(lost, kActive, lost, kActive, kActive, kActive));
    }
}

}  // namespace
}  // namespace kelm
