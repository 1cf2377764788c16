/*
 * Recovers the pose of a code by pairing its numbered corners with those of a fixed unit square,
 * which the constructor installs as the reference. For each frame, match builds the pairs and
 * stretches the square to the code's proportions, then recognize estimates a pose from them and
 * fills a target. Both read the detector's last result, so it must still be that of the same
 * frame.
 */
#include "barcode/BarcodeLocalizingMap.h"

#include <algorithm>
#include <array>

#include "barcode/BarcodeDetector.h"
#include "barcode/BarcodeFigure.h"

namespace kelm {
namespace {

/// The id of every code: as a target, as the reference that matches vote for, and as the pose that features lie on.
constexpr int kCodeId = 0;

/// In the detector's order: bottom-left, top-left, top-right, bottom-right.
constexpr std::array<Vector3D, 4> kUnitSquare = {
    {{-0.5f, 0.5f, 1.0f}, {-0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, 1.0f}, {0.5f, 0.5f, 1.0f}}};

// The features are numbered in the order of kUnitSquare, and that number is all that links them to
// the detector's corners, so both orders must change together.
FramePtr viewOfUnitSquare() {
    constexpr int kSide = 128;

    FramePtr view = makeRef<Frame>();
    view->setImageSize(kSide, kSide);
    view->setDominantPoseId(kCodeId);
    view->setSelfPose(kCodeId, kCodeId);
    for (const Vector3D& corner : kUnitSquare) {
        const Point2D pixel = view->camera().projectToPixel(corner);
        view->features().emplace_back(pixel.x, pixel.y).objectId = kCodeId;
    }
    view->numberFeatures();
    return view;
}

TrackedTarget* firstTracked(const TargetSet& targets) {
    const auto found =
        std::find_if(targets.begin(), targets.end(), [](const TargetPtr& target) { return target->isTracked(); });
    return found != targets.end() ? found->get() : nullptr;
}

/// The index of a target for a new code, which is another than the one that it untracks.
int replaceTrackedCode(TargetSet& targets) {
    // The old target stays tracked until the new one has been added, because untracking it first
    // could let addTarget return the same one.
    TrackedTarget* previous = firstTracked(targets);
    // A held target is not handed out again.
    if (previous) previous->setConfidence(1.0f);
    const int index = targets.addTarget(kCodeId);
    if (previous) previous->untrack();
    return index;
}

}  // namespace

BarcodeLocalizingMap::BarcodeLocalizingMap() {
    constexpr float kMaxReprojectionError2 = 0.01f;

    // The qualified call is needed: this class overrides setCurrentFrame to do nothing, so that
    // the square is never replaced.
    LocalizingMap::setCurrentFrame(viewOfUnitSquare(), 0.0f);
    setMinInliers(1);
    poseCalculator().setMaxReprojectionError2(kMaxReprojectionError2);
}

int BarcodeLocalizingMap::match(Frame& frame) {
    clearMatches();
    const QRDecoder* code = decoder();
    if (!code || frame.features().empty()) return 0;

    const Frame& square = *currentFrame();
    int count = 0;
    for (int index = 0; index < frame.featureCount(); ++index) {
        FeaturePoint& corner = frame.features()[index];
        if (!square.findFeature(corner.level)) continue;

        corner.objectId = kCodeId;
        MatchRecord record;
        record.queryIndex = index;
        record.setQuery(corner.strength, corner.level, square);
        // Only this record is stretched, not the shared square. With a height ratio of 0.5, the
        // corners at y = ±0.5 move to ±0.25.
        record.modelPoint.y *= code->heightRatio();
        reserveMatches(++count);
        matches().back() = record;
    }
    frame.setDominantPoseId(kCodeId);
    return count;
}

int BarcodeLocalizingMap::recognize(Frame& frame, TargetSet& targets) {
    constexpr float kMinConfidence = 0.7f;

    frame.setDominantPoseId(kNoPose);
    // Starts from the identity, so that no pose of an earlier code carries over.
    poseCalculator().setPose(Matrix4x4::identity());
    const int inliers = estimatePose(frame, poseCalculator(), kCodeId, nullptr, nullptr);
    const QRDecoder* code = decoder();
    // Confidence is either 0 or 1, so this asks for all four corners: three inliers give 0. It
    // must follow estimatePose, whose inliers it counts.
    if (!code || confidence() < kMinConfidence) return 0;

    const int index = replaceTrackedCode(targets);
    targets[index].setPose(Pose(poseCalculator().getPose()), confidence());

    BarcodeFigure& figure = targets[index].obtainFigure<BarcodeFigure>();
    figure.setContent(code->symbologyType(), code->version(), code->errorCorrectionLevel(), code->text());
    // The same ratio scaled the model points in match, so the figure's shape agrees with the pose.
    figure.setAspect(code->heightRatio());

    // From here the frame refers to the target's index instead of the code id that match had set.
    frame.setDominantPoseId(index);
    return inliers;
}

float BarcodeLocalizingMap::confidence() const {
    return inlierCount() < std::ssize(kUnitSquare) ? 0.0f : 1.0f;
}

const QRDecoder* BarcodeLocalizingMap::decoder() const {
    // The cast gives null both for no detector and for one of another class.
    const auto* barcodeDetector = dynamic_cast<const BarcodeDetector*>(detector());
    return barcodeDetector ? &barcodeDetector->decoder() : nullptr;
}

}  // namespace kelm
