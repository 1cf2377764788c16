/*
 * Runs a localizing map on made-up matches and compares the targets, poses, inlier counts and
 * active flags that come out with the pose the matches were made from. The fixture keeps one map,
 * one target set and one query frame. Each call of show() stores a view in the map's database,
 * adds the matching features to the query and appends match records to the map's scripted list. A
 * call of match() or localize() turns those records into the map's matches, and the estimating
 * methods then deactivate the ones that don't fit. Tests that call an estimating method directly
 * therefore call match() first.
 */
#include "engine/maps/LocalizingMap.h"

#include <atomic>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/figures/Polyhedron.h"
#include "engine/maps/FrameDB.h"
#include "engine/tracking/SearchRegion.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/PoseScenes.h"
#include "support/ScriptedMaps.h"

namespace kelm {
namespace {

using namespace test;
using testing::Each;
using testing::ElementsAre;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

/// Describes a feature by the pixel under it.
class PixelDescriptor : public FeatureDescriptor {
public:
    // Counts the calls of compute(). It is mutable because compute() is const, and atomic because
    // computeDescriptorsParallel() may call it from several threads at once.
    mutable std::atomic<int> computed = 0;

    int patchSize() const override { return 1; }
    int recordLength() const override { return 1; }
    int bitCount() const override { return 8; }
    int distanceStep() const override { return 1; }
    int maxDistance() const override { return 8; }
    bool isDistinctive(int, int) const override { return true; }
    DistanceFunction distanceFunction() const override { return nullptr; }
    bool isBinary() const override { return true; }
    bool needsColour() const override { return false; }
    std::string describe() const override { return "Pixel"; }

    void compute(DescriptorRecord& record, const FeaturePoint& feature) const override {
        ++computed;
        beginRecord(record)[0] = image()->pixelAt(feature.position());
    }
};

// Lays the features out row by row, 16 to a row, so that 256 of them cover a 16 by 16 image
// exactly. feature() counts from 1, so feature(n) lies at ((n - 1) % 16, (n - 1) / 16).
FramePtr frameWithFeatures(int count) {
    FramePtr frame = makeRef<Frame>();
    frame->setImageSize(kWidth, kHeight);
    for (int i = 0; i < count; ++i) frame->features().emplace_back(i % 16, i / 16);
    return frame;
}

// The pose most tests plant. At depth 2 a view takes up about half the query's width, and the
// roll, tilt and offset keep an estimate from passing with a simpler pose.
Matrix4x4 tiltedPose() {
    return plantedPose({.depth = 2, .roll = 0.2f, .tilt = 0.35f, .offset = {0.05f, -0.03f}});
}

// Views get the ids 0, 1, 2 in the order of the show() calls, and the tests rely on that when they
// name a view or a target by number.
class LocalizingMapTest : public testing::Test {
protected:
    LocalizingMapTest() { map.setFrameDB(makeRef<FrameDB>()); }

    /// Stores a view and matches it with what the query frame shows of it under `pose`, the outliers last and more
    /// than 30 pixels off. Returns the view's id.
    int show(std::string_view name, const Matrix4x4& pose, int inliers, int outliers = 0) {
        const FramePtr view = frameWithFeatures(0);
        view->setName(name);
        // The view goes into the database before it has features, because each feature below
        // carries the id that insert() returns.
        const int id = map.frameDB()->insert(view);
        for (int i = 0; i < inliers + outliers; ++i) {
            const Point2D pixel(random.integer(0, kWidth - 1), random.integer(0, kHeight - 1));
            view->features().emplace_back(pixel.x, pixel.y, 0, id);

            // Takes the view's pixel through the planted pose to the place where the query sees
            // it. An inlier is left there, so the planted pose explains it up to rounding.
            Vector3D ray = projectedRay(pose, view->camera().pixelRay(pixel));
            const float angle = random.uniform(0, 6.28f);
            if (i >= inliers) ray += Vector3D(std::cos(angle), std::sin(angle), 0) * random.uniform(0.15f, 0.4f);

            MatchRecord& record = map.records.emplace_back();
            // The two indices count differently. The view's feature is already added, so its count
            // is the index from 1, while the query's count is read before the feature is added and
            // so is an index from 0.
            record.setQuery(10, view->featureCount(), *view);
            record.queryIndex = query->featureCount();
            query->features().emplace_back(query->camera().projectToPixel(ray), 0);
        }
        return id;
    }

    // Makes matches that carry little more than a view id, which is enough for counting votes. No
    // view is stored, so they can't serve to estimate a pose.
    void votes(std::initializer_list<int> referenceIds) {
        map.records.clear();
        for (const int id : referenceIds) {
            map.records.emplace_back().referenceId = id;
            map.records.back().featureIndex = 1;
        }
        map.match(*query);
    }

    std::vector<bool> activeFlags() const {
        std::vector<bool> flags;
        for (const MatchRecord& record : map.matches()) flags.push_back(record.isActive());
        return flags;
    }

    // The flags expected after one show(): it appends the inliers first and the outliers last, and
    // the matches keep that order.
    static std::vector<bool> flags(int active, int inactive) {
        std::vector<bool> result(active, true);
        result.resize(active + inactive, false);
        return result;
    }

    /// How many pixels apart two poses put the corners of a view, at the most.
    static float pixelDistance(const Matrix4x4& a, const Matrix4x4& b) {
        // The error is measured on rays at distance 1, and the factor turns it into pixels for a
        // focal length of one image width. The corners are those of a view 1 wide and 0.75 high,
        // as 480 / 640 gives.
        return kWidth * maxReprojectionError(a, observe(b, targetCorners(0.75f)));
    }

    // Puts a newly built region in the detector on each call, so nothing of an earlier check
    // carries over from one use to the next.
    ImageRegion& trackedRegion() {
        ImageRegion& region = map.scriptedDetector().searchRegion.emplace();
        setTracking(region, true);
        return region;
    }

    // The fixed seed makes the features and outliers the same on each run.
    TestRandom random{5};
    MatchListMap map;
    TargetSet targets;
    FramePtr query = frameWithFeatures(0);
};

TEST_F(LocalizingMapTest, StoresOnlyNewViewsWithEnoughFeatures) {
    map.setFrameDB(nullptr);
    // The map has no database at this point. Two point features are refused, and the frame of
    // three is then stored as number 0 without setFrameDB() being called again.
    EXPECT_EQ(map.addFrame(frameWithFeatures(2)), LocalizingMap::kTooFewFeatures);
    EXPECT_FALSE(map.hasFrames());
    EXPECT_EQ(map.frameById(0), nullptr);

    const FramePtr first = frameWithFeatures(3);
    const FramePtr contour = frameWithFeatures(1);
    // A single contour segment gets a frame stored, although two point features don't.
    contour->feature(1).kind = FeatureKind::ContourSegment;
    EXPECT_EQ(map.addFrame(first), 0);
    EXPECT_EQ(map.addFrame(contour), 1);
    EXPECT_EQ(first->featureCount(), 0) << "there is no descriptor";
    // Storing dropped the features, as nothing could describe them. Without new ones the second
    // attempt would fail for too few features before it could show that the frame is already
    // stored.
    first->features().resize(3);
    EXPECT_EQ(map.addFrame(first), LocalizingMap::kAlreadyStored);
    EXPECT_EQ(map.frameCount(), 2);
    EXPECT_TRUE(map.hasFrames());

    map.setMinInliers(2);
    // Three features are needed for each required inlier: with a minimum of 2 that makes 6, so 5
    // fall short.
    EXPECT_FALSE(map.hasEnoughFeatures(*frameWithFeatures(5)));
    EXPECT_TRUE(map.hasEnoughFeatures(*frameWithFeatures(6)));
}

TEST_F(LocalizingMapTest, DescribesEachFeatureOfAViewOnceAndNumbersThoseItKeeps) {
    map.setDescriptor(std::make_unique<PixelDescriptor>());
    // The database is replaced after the descriptor is set, and has to take over the descriptor's
    // 8 bits for its feature kinds.
    map.setFrameDB(makeRef<FrameDB>());
    EXPECT_THAT(map.frameDB()->kindBitCounts(), Each(8u));

    const FramePtr view = frameWithFeatures(256);
    // The grey value equals the index of the feature at that pixel, counted from 0. Feature 1 is
    // dropped for having no kind, so the feature that moves up to place i was at i + 1 and has the
    // value i.
    view->setImage(greyImage(16, 16, [](int x, int y) { return 16 * y + x; }));
    view->feature(1).kind = FeatureKind::None;
    view->setDominantPoseId(7);
    map.computeDescriptorsParallel(view);
    ASSERT_EQ(map.addFrame(view), 7);

    // Features were described before addFrame(), which must use those records again; a second pass
    // would push the count past 256. The dropped feature was described too.
    EXPECT_EQ(static_cast<PixelDescriptor*>(map.descriptor())->computed, 256);
    // One reference is the test's own and the other belongs to the database, so the map keeps none
    // after adding.
    EXPECT_EQ(view->referenceCount(), 2u);
    ASSERT_EQ(view->featureCount(), 255);
    for (int i = 1; i <= 255; ++i) {
        EXPECT_THAT(view->feature(i).descriptorData(), ElementsAre(i));
        EXPECT_EQ(view->feature(i).level, i);
        EXPECT_EQ(view->feature(i).objectId, 7);
    }
}

TEST_F(LocalizingMapTest, HoldsItsCurrentFrameUntilReset) {
    const int id = show("a", tiltedPose(), 3);
    map.match(*query);
    map.setCurrentFrame(query, targets);
    EXPECT_EQ(query->feature(3).level, 3);
    // The 9 marks the feature: numbering the same frame a second time would put the 3 back.
    query->feature(3).level = 9;
    map.setCurrentFrame(query, 1);
    EXPECT_EQ(query->feature(3).level, 9);
    EXPECT_EQ(map.frameById(id), map.frameDB()->frameAt(id));
    // The database holds only view 0, so id 1 can lead nowhere but to the current frame.
    EXPECT_EQ(map.frameById(id + 1), query);

    map.setFrameDB(nullptr);
    // Only the fixture's reference is left. Taking the database away also lets go of the current
    // frame and of the matches, which refer to views in it.
    EXPECT_EQ(query->referenceCount(), 1u);
    EXPECT_TRUE(map.matches().empty());
}

TEST(LocalizingMap, LogsOnlyTheTimeThatItSpent) {
    const LogCapture log;
    makeRef<MatchListMap>()->addMatchTime(0);
    makeRef<MatchListMap>()->addMatchTime(12);
    EXPECT_THAT(log.infos(), ElementsAre("Match with the most similar db image time = 12\n"));
}

TEST(LocalizingMap, TakesAPoseCalculatorInPlaceOfItsOwnButNotNone) {
    test::MatchListMap map;
    const CameraPoseCalculator* own = &map.poseCalculator();
    EXPECT_EQ(own->getMaxTrials(), 500u);

    // Null leaves the calculator in place, so poseCalculator() can go on returning a reference.
    map.setPoseCalculator(nullptr);
    EXPECT_EQ(&map.poseCalculator(), own);

    auto given = std::make_unique<CameraPoseCalculator>();
    const CameraPoseCalculator* expected = given.get();
    map.setPoseCalculator(std::move(given));
    EXPECT_EQ(&map.poseCalculator(), expected);
}

TEST_F(LocalizingMapTest, KeepsTheRecordsOfItsMatchListWhenItOnlyShortens) {
    votes({3, 5, 7, 9});
    // Deactivated, cleared and brought back, the record of view 5 must still show the same view
    // and feature once reactivated.
    map.matches()[1].deactivate();
    const MatchRecord* storage = map.matches().data();

    map.clearMatches();
    EXPECT_TRUE(map.matches().empty());
    // A negative count is taken as none.
    map.reserveMatches(-5);
    EXPECT_TRUE(map.matches().empty());
    // Asking for fewer records than there were reuses the old storage with its contents, so the
    // first three of the four votes return and the one for view 9 stays out.
    map.reserveMatches(3);
    EXPECT_EQ(map.matches().data(), storage);
    map.reactivateMatches();

    std::vector<std::pair<int, int>> kept;
    for (const MatchRecord& record : map.matches()) kept.emplace_back(record.referenceId, record.featureIndex);
    EXPECT_THAT(kept, ElementsAre(std::pair(3, 1), std::pair(5, 1), std::pair(7, 1)));
}

TEST_F(LocalizingMapTest, ListsCandidatesAsTheyReachTheThreshold) {
    votes({4, -1, 2, -1, 2, -1, 9, 4, 2, 4, 2, 9, 9});
    map.matches().back().deactivate();
    // With a threshold of 1 the views come in the order of their first vote. The records with -1
    // name no view and don't count.
    EXPECT_THAT(map.voteCandidates(1), ElementsAre(4, 2, 9));
    // View 2 gets its third vote at the ninth record and view 4 at the tenth, so 2 comes first
    // although 4 began earlier. View 9 has only two votes left, since its last record is inactive.
    EXPECT_THAT(map.voteCandidates(3), ElementsAre(2, 4));
}

TEST_F(LocalizingMapTest, RecognisesAViewAndDeactivatesExactlyItsOutliers) {
    // Two views of the same name share one type, 0, so the poster has type 1 but view id 2. That
    // tells the two numbers apart in the target's id.
    show("other", tiltedPose(), 0);
    show("other", tiltedPose(), 0);
    show("poster", tiltedPose(), 40, 10);

    EXPECT_EQ(map.localize(*query, targets), 1);
    EXPECT_EQ(activeFlags(), flags(40, 10));
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(query->dominantPoseId(), 0);
    EXPECT_EQ(targets[0].id(), 1) << "the type of the view, not its id";
    // Outliers count as matches of the target too: 40 + 10.
    EXPECT_EQ(targets[0].matchCount(), 50);
    EXPECT_EQ(targets[0].queryFigureInterface<ImageFigure>()->aspect(), 0.75f);
    EXPECT_LT(pixelDistance(targets[0].currentPose().toMatrix4x4(), tiltedPose()), 2);

    map.reactivateMatches();
    EXPECT_EQ(activeFlags(), flags(50, 0));
}

TEST_F(LocalizingMapTest, RatesAnEstimateByItsShareOfInliers) {
    const struct {
        int inliers, outliers;
        float confidence;
    } cases[] = {{9, 0, 0}, {7, 3, 0}, {8, 12, 0.6f}, {12, 3, 1}, {9, 21, 0.45f}, {20, 20, 0.75f}, {21, 29, 1}};
    for (const auto& [inliers, outliers, confidence] : cases) {
        SCOPED_TRACE(testing::Message() << inliers << " + " << outliers);
        // Only the records are cleared. Old views stay in the database and old features in the
        // query, and the new records point past them.
        map.records.clear();
        targets.clear();
        const int id = show("", tiltedPose(), inliers, outliers);

        map.match(*query);
        // The calculator is shared by all cases, so the pose of the case before is removed as a
        // starting point.
        map.poseCalculator().setPose(Matrix4x4::identity());
        ASSERT_EQ(map.estimatePose(*query, map.poseCalculator(), id, nullptr, nullptr), inliers);
        EXPECT_FLOAT_EQ(map.confidence(), confidence);

        // The estimate switched the outliers off. Left that way, recognize() would see nothing but
        // inliers and a share of 1.
        map.reactivateMatches();
        const bool accepted = confidence >= 0.5f;
        EXPECT_EQ(map.recognize(*query, targets), inliers);
        // A share of 0.3 gives 0.45, which is below the 0.5 needed. recognize() still returns the
        // inliers it found, but adds no target and leaves the map's count at 0.
        EXPECT_EQ(map.inlierCount(), accepted ? inliers : 0);
        EXPECT_EQ(targets.size(), accepted ? 1 : 0);
    }
}

TEST_F(LocalizingMapTest, PrefersATargetOnlyIfItWinsOnInliersWithoutLosingOnConfidence) {
    show("first", tiltedPose(), 11);
    show("best", tiltedPose(), 12);
    show("as many", tiltedPose(), 12);
    // Has the most inliers, but half its matches are wrong, so its confidence is 0.75 against 1
    // for the others. A tie on inliers doesn't displace the earlier target either, which leaves
    // the second.
    show("doubtful", tiltedPose(), 15, 15);

    map.localize(*query, targets);
    EXPECT_EQ(targets.size(), 4);
    EXPECT_EQ(query->dominantPoseId(), 1);
    // The count is the sum over all accepted targets: 11 + 12 + 12 + 15.
    EXPECT_EQ(map.inlierCount(), 50);
}

TEST_F(LocalizingMapTest, RecognisesNothingWithoutTheViewOrADetector) {
    const int id = show("poster", tiltedPose(), 30);
    // The records still vote for the removed view, so the lookup of a voted id has to cope with
    // finding nothing.
    map.frameDB()->remove(id);
    map.localize(*query, targets);
    EXPECT_EQ(query->dominantPoseId(), kNoPose);

    const Ref<IFrameDB> views = map.frameDB();  // The records point into it.
    map.setFrameDB(nullptr);
    map.localize(*query, targets);

    map.setDetector(nullptr);
    EXPECT_EQ(map.localize(*query, targets), 0);
    // localize() matched again and produced all 30 matches, then switched them off because no
    // detector could turn them into correspondences.
    EXPECT_EQ(activeFlags(), flags(0, 30));
    EXPECT_TRUE(targets.empty());
}

TEST_F(LocalizingMapTest, KeepsAMatchWithOneInlierAmongItsCorrespondencesAndBoxesItsFeatures) {
    // Gives the first match no correspondence, and every other one a wrong one before its own.
    struct UnevenDetector : ScriptedDetector {
        void addCorrespondence(const MatchRecord& match, const Frame& frame, std::vector<PointCorrespondence>& pairs,
                               std::vector<int32_t>& weights) const override {
            if (match.queryIndex == 0) return;
            for (int i = 0; i < 2; ++i) FeatureDetector::addCorrespondence(match, frame, pairs, weights);
            // Of the two correspondences just added, the earlier one is moved by a whole unit, far
            // beyond any inlier. The later one stays right unless the match itself is an outlier.
            pairs[pairs.size() - 2].ray += Vector3D(std::cos(match.queryIndex), std::sin(match.queryIndex), 0);
        }
    };
    map.setDetector(std::make_unique<UnevenDetector>());
    const int id = show("poster", tiltedPose(), 21, 2);
    map.match(*query);

    Rect referenceBox;
    Rect queryBox;
    EXPECT_EQ(map.estimatePose(*query, map.poseCalculator(), id, &referenceBox, &queryBox), 20);
    // 22 matches with two correspondences each; the first match adds none.
    EXPECT_EQ(map.matchCount(), 44);
    std::vector<bool> expected = flags(21, 2);
    // Its feature fits the pose, but a match without correspondences can't have an inlier.
    expected[0] = false;
    EXPECT_EQ(activeFlags(), expected);

    const auto boxOfInliers = [](const Frame& frame) {
        Rect box;
        // Features 2 to 21 belong to the matches that stay active. Feature 1 and the two outliers
        // must not widen either box.
        for (int i = 2; i <= 21; ++i) box.extendToPoint(frame.feature(i).position());
        return box;
    };
    EXPECT_EQ(referenceBox, boxOfInliers(*map.frameById(id)));
    EXPECT_EQ(queryBox, boxOfInliers(*query));
}

TEST_F(LocalizingMapTest, TracksTheTargetsThatStillHaveInliers) {
    const Pose before(plantedPose({.depth = 2.1f, .tilt = 0.3f}));
    for (const int inliers : {2, 25, 30})
        targets[targets.addTarget(show("", tiltedPose(), inliers))].setPose(before, 1);
    // A target that is no longer tracked is left alone, even though its view has the most matches
    // of the three.
    targets.resetTarget(2);
    map.match(*query);

    EXPECT_EQ(map.trackTargets(*query, targets), 25);
    EXPECT_EQ(query->dominantPoseId(), 1);
    // Two matches can't fix a pose. The target loses its confidence but keeps its last pose.
    EXPECT_EQ(targets[0].currentConfidence(), 0);
    EXPECT_EQ(targets[0].currentPose(), before);
    EXPECT_EQ(targets[1].currentConfidence(), 1);
    EXPECT_LT(pixelDistance(targets[1].currentPose().toMatrix4x4(), tiltedPose()), 2);
    EXPECT_EQ(targets[2].currentPose(), before);
}

TEST_F(LocalizingMapTest, EstimatesOneTargetFromTheMatchesOfAnother) {
    // Both targets move by the same motion, as they do when only the camera moves. That is why
    // matches of one can tell how the other moved.
    const Matrix4x4 motion(referenceRotation({0, 1, 0}, 0.05), {0.05f, 0.02f, 0.1f});
    const Matrix4x4 poses[] = {plantedPose({.depth = 3, .roll = 1, .offset = {-0.2f, 0}}), tiltedPose()};
    for (const int id : {0, 1}) {
        // The target to be estimated has just 2 matches of its own, too few for the six unknowns
        // of a pose; the 40 of the other make up for it.
        show("", motion * poses[id], id == 0 ? 2 : 40);
        targets[targets.addTarget(id)].setPose(Pose(poses[id]), 1);
    }
    show("no target", Matrix4x4::identity(), 5);
    map.match(*query);

    CameraPoseCalculator calculator;
    calculator.setPose(poses[0]);
    // View 2 has matches but no target, so there is no earlier pose to start from. Its 5 matches
    // also stay out of the 42 below.
    EXPECT_EQ(map.estimatePoseFromPrior(*query, calculator, 2, targets), 0);
    EXPECT_EQ(map.estimatePoseFromPrior(*query, calculator, 0, targets), 42);
    EXPECT_EQ(map.matchCount(), 42);
    EXPECT_LT(pixelDistance(calculator.getPose(), motion * poses[0]), 2);
}

TEST_F(LocalizingMapTest, RefinesAPriorIntoThePoseOfTheObject) {
    const int id = show("poster", tiltedPose(), 30, 5);
    map.match(*query);

    CameraPoseCalculator calculator;
    EXPECT_EQ(map.refinePose(*query, calculator, id, Pose(plantedPose({.depth = 2.2f, .tilt = 0.25f}))), 30);
    // The calculator ends with the whole pose of the object, not with the correction to the prior.
    EXPECT_LT(pixelDistance(calculator.getPose(), tiltedPose()), 2);
    EXPECT_EQ(activeFlags(), flags(30, 5));
}

TEST_F(LocalizingMapTest, SetsTheRegionAroundTheBestVotedViewOnEveryOtherFrame) {
    ImageRegion untracked;
    EXPECT_EQ(map.buildCorrespondences(untracked, *query), LocalizingMap::kNotChecked);

    ImageRegion& region = trackedRegion();
    show("lower id", plantedPose({.depth = 2, .offset = {0.1f, 0}}), 12, 3);
    // Both views have 15 votes, since outliers vote as well, and the tie goes to view 0.
    show("as many votes", plantedPose({.depth = 4}), 15);
    map.match(*query);
    EXPECT_EQ(map.buildCorrespondences(region, *query), 12);
    EXPECT_TRUE(region.valid);
    // At depth 2 the view is 0.5 wide and 0.375 high around x = 0.1. So x runs from 0.1 - 0.25 to
    // 0.1 + 0.25 and y from -0.1875 to 0.1875, give or take two pixels.
    EXPECT_THAT(region.corners[0], IsNear({-0.15, -0.1875}, 2.0 / kWidth));
    EXPECT_THAT(region.corners[1], IsNear({0.35, 0.1875}, 2.0 / kWidth));
    std::vector<bool> expected = flags(12, 3);
    // Matches of the view that wasn't chosen stay active, though they don't fit the pose that was
    // found.
    expected.resize(30, true);
    EXPECT_EQ(activeFlags(), expected);

    // A region that is still valid from the last call is used up instead of being checked again.
    EXPECT_EQ(map.buildCorrespondences(region, *query), LocalizingMap::kNotChecked);
    EXPECT_FALSE(region.valid);
}

TEST_F(LocalizingMapTest, SetsNoRegionAroundAViewThatIsSmallBothWays) {
    for (const auto& [width, valid] : {std::pair(26.0f, false), {35.0f, true}}) {
        ImageRegion& region = trackedRegion();
        map.records.clear();
        // At this depth the view is as many pixels wide as the table says, and three quarters of
        // that high: 26 by 19.5, or 35 by 26.25.
        show("", plantedPose({.depth = kWidth / width}), 20);
        map.match(*query);
        EXPECT_EQ(map.buildCorrespondences(region, *query), 20);
        EXPECT_EQ(region.valid, valid) << width;

        // After a valid region the next call would return kNotChecked. Clearing the flag makes it
        // count the votes, so that it can fail with 20 against the 21 needed.
        region.valid = false;
        map.setMinInliers(21);
        EXPECT_EQ(map.buildCorrespondences(region, *query), 0);
        map.setMinInliers(1);
    }
}

TEST_F(LocalizingMapTest, EndsTheFrameWhenTheRegionCheckFails) {
    ImageRegion& region = trackedRegion();
    // The target starts with full confidence and as the dominant one, so that it shows when
    // localize() takes both away.
    targets[targets.addTarget(0)].resetPose(Pose(), 1);
    query->setDominantPoseId(0);
    show("too few votes", tiltedPose(), 5);

    EXPECT_EQ(map.localize(*query, targets), 0);
    EXPECT_EQ(query->dominantPoseId(), kNoPose);
    EXPECT_EQ(targets[0].currentConfidence(), 0);
    EXPECT_EQ(map.inlierCount(), 0);

    show("outvoted", plantedPose({.depth = 2}), 20);
    // Without a view id no record can vote, however many there are.
    for (MatchRecord& record : map.records) record.referenceId = -1;
    map.match(*query);
    EXPECT_EQ(map.buildCorrespondences(region, *query), 0);
}

TEST_F(LocalizingMapTest, AttachesTheNamedFigureOrNone) {
    const int id = show("poster", tiltedPose(), 0);
    TrackedTarget target(0);
    const Figure* polyhedron = &target.obtainFigure<Polyhedron>();
    EXPECT_TRUE(map.attachFigure(target, id, "Polyhedron"));
    EXPECT_EQ(target.figure(), polyhedron);

    for (const auto& [viewId, name] : {std::pair(id + 1, "Image"), {id, "Figure"}, {id, "Sphere"}}) {
        // Attaches a figure anew in each round, so that the failing call has one to remove. An
        // unknown view fails even with a valid figure name.
        ASSERT_TRUE(map.attachFigure(target, id, "Image"));
        EXPECT_NE(target.figureOutline(), nullptr);
        EXPECT_FALSE(map.attachFigure(target, viewId, name)) << name;
        EXPECT_EQ(target.figure(), nullptr);
    }
}

}  // namespace
}  // namespace kelm
