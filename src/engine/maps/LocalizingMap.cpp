/*
 * Holds the state of a map and turns frames into reference views. A new view passes a feature
 * check, gets its id, has its features described by the workers, loses those left undescribed, and
 * goes into the database, which is created on first need. `setFrameDB` passes on the length of the
 * descriptor set at that moment, so the descriptor has to be set first.
 */
#include "engine/maps/LocalizingMap.h"

#include <utility>

#include "core/Log.h"
#include "core/ThreadPool.h"
#include "core/Timer.h"
#include "engine/maps/FrameDB.h"

namespace kelm {
namespace {

constexpr uint32_t kMaxPoseTrials = 500;

// Erasing shifts the features that stay, so the grid index and the numbers are made afresh
// afterwards. If the second of three features has no descriptor, the first and third remain and
// are numbered 1 and 2.
void keepDescribedFeatures(Frame& frame, int id) {
    std::erase_if(frame.features(), [](const FeaturePoint& point) { return !point.hasKind() || !point.descriptor; });
    frame.buildGridIndex(frame.gridCellSize());
    frame.numberFeatures();
    for (FeaturePoint& point : frame.features()) point.objectId = id;
}

}  // namespace

LocalizingMap::LocalizingMap() : poseCalculator_(std::make_unique<CameraPoseCalculator>()) {
    poseCalculator_->setMaxTrials(kMaxPoseTrials);
    poseCalculator_->setMaxTranslation(0.0f);
}

LocalizingMap::~LocalizingMap() {
    if (descriptorTimeMs_ > 0) {
        KELM_LOG(Info, Core, "Descriptor calculation time = %ld\n", static_cast<long>(descriptorTimeMs_));
    }
    if (matchTimeMs_ > 0) {
        KELM_LOG(Info, Core, "Match with the most similar db image time = %ld\n", static_cast<long>(matchTimeMs_));
    }
    if (insertTimeMs_ > 0) KELM_LOG(Info, Core, "Insert in DB time = %ld\n", static_cast<long>(insertTimeMs_));
}

void LocalizingMap::setDetector(std::unique_ptr<FeatureDetector> detector) {
    detector_ = std::move(detector);
}

void LocalizingMap::setDescriptor(std::unique_ptr<FeatureDescriptor> descriptor) {
    descriptor_ = std::move(descriptor);
}

void LocalizingMap::setPoseCalculator(std::unique_ptr<CameraPoseCalculator> calculator) {
    // The pointer is set from the constructor on and must stay so, since `poseCalculator()`
    // dereferences it without a check.
    if (calculator) poseCalculator_ = std::move(calculator);
}

void LocalizingMap::setFrameDB(Ref<IFrameDB> database) {
    // The matches may refer to views of the old database, so they are dropped before it is
    // released.
    reset();
    frameDB_ = std::move(database);
    if (!frameDB_) return;

    IFrameDB::KindBitCounts bitCounts{};
    // Without a descriptor the count stays 0 for each kind.
    if (descriptor_) bitCounts.fill(descriptor_->bitCount());
    frameDB_->setKindBitCounts(bitCounts);
}

bool LocalizingMap::hasEnoughFeatures(const Frame& frame) const {
    constexpr int64_t kWeightPerInlier = 6;
    int64_t weight = 0;
    for (const FeaturePoint& point : frame.features()) weight += point.kindWeight();
    // With `minInliers_` at 8, the weights must reach 48. The sum and the product are 64 bits
    // wide, so large counts do not overflow.
    return weight >= kWeightPerInlier * minInliers_;
}

int LocalizingMap::addFrame(const FramePtr& frame) {
    if (!frame || !hasEnoughFeatures(*frame)) return kTooFewFeatures;
    if (!frameDB_) frameDB_ = makeRef<FrameDB>();

    // A frame without an id takes the index that its record is about to get: with three records
    // stored, that is 3. A frame that brings an id counts as stored only if this very frame is
    // found at that index.
    if (frame->dominantPoseId() == kNoPose) {
        frame->setDominantPoseId(frameDB_->count());
    } else if (frameDB_->frameAt(frame->dominantPoseId()) == frame) {
        return kAlreadyStored;
    }
    const int id = frame->dominantPoseId();
    frame->setSelfPose(id, id);

    Timer timer;
    computeDescriptorsParallel(frame);
    descriptorTimeMs_ += timer.elapsedMs();
    keepDescribedFeatures(*frame, id);

    timer.restart();
    const int storedId = frameDB_->insert(frame);
    insertTimeMs_ += timer.elapsedMs();
    return storedId;
}

int LocalizingMap::frameCount() const {
    return frameDB_ ? frameDB_->count() : 0;
}

bool LocalizingMap::hasFrames() const {
    return currentFrame_ || (frameDB_ && frameDB_->count() != 0);
}

FramePtr LocalizingMap::frameById(int id) const {
    const FramePtr view = frameDB_ ? frameDB_->frameAt(id) : nullptr;
    // A removed record yields no frame either, and so also falls back to the current one.
    return view ? view : currentFrame_;
}

void LocalizingMap::setCurrentFrame(const FramePtr& frame, float /*confidence*/) {
    if (frame == currentFrame_) return;

    currentFrame_ = frame;
    if (currentFrame_) currentFrame_->numberFeatures();
}

void LocalizingMap::setCurrentFrame(const FramePtr& frame, const TargetSet& targets) {
    setCurrentFrame(frame, targets.bestConfidence());
}

void LocalizingMap::reset() {
    currentFrame_.reset();
    clearMatches();
}

void LocalizingMap::reactivateMatches() {
    for (MatchRecord& record : matches()) record.reactivate();
}

void LocalizingMap::computeDescriptorsParallel(const FramePtr& frame) {
    // A descriptor takes well under a microsecond. With any number of features measured, up to as many as a view
    // can number (65,535), the workers that join make the task take longer than on the calling thread alone, and
    // many times its processor time. So only more are shared.
    constexpr size_t kLeastSharedFeatures = 65536;

    if (!frame || !frame->image() || !descriptor_) return;

    descriptor_->setImage(frame->image());
    descriptor_->setFrame(frame);
    descriptor_->reserveRecords(frame->featureCount());
    // All workers draw from this counter, so it must be back at 0 before they start, or the first
    // features would be passed over.
    nextFeature_ = 0;
    runOnAllProcessors([&] { computeDescriptors(*frame); }, frame->features().size(), kLeastSharedFeatures);
    descriptor_->setImage(nullptr);
    descriptor_->setFrame(nullptr);
}

// Each worker draws the next index from the shared counter, so no two of them write to the same
// feature. A worker ends when its index reaches the number of features.
void LocalizingMap::computeDescriptors(Frame& frame) {
    const std::span<FeaturePoint> features = frame.features();
    for (uint32_t i; (i = core::atomicIncrement(nextFeature_)) < features.size();) {
        if (features[i].descriptor) continue;
        // When no record is to be had, the feature stays without a descriptor, and `addFrame` then
        // drops it from the view.
        if (DescriptorRecord* record = descriptor_->allocateRecord()) {
            descriptor_->compute(*record, features[i]);
            features[i].setDescriptor(record);
        }
    }
}

}  // namespace kelm
