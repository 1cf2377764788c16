#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ref.h"
#include "features/FeaturePoint.h"
#include "features/FeatureSearch.h"
#include "features/PackedFeature.h"
#include "image/Image.h"
#include "math/geometry/Camera.h"
#include "math/surfaces/ContourSurface.h"

namespace kelm {

class Frame;
class PackedFeatureList;
using FramePtr = Ref<Frame>;

/// Where a target is believed to be in a frame.
struct PoseSlot {
    /// What the frame's features and matches know the slot by.
    int id = kNoPose;
    int targetId = -1;
    /// From the target's coordinates to the camera's.
    Pose pose;
    /// From the target's plane (x, y, 1) to pixels, and back.
    Matrix3x3 homography;
    Matrix3x3 inverseHomography;
    /// The target's z axis.
    Vector3D normal;
    float confidence = 0.0f;
    /// The target's shape, or null. Not owned.
    const Surface* surface = nullptr;
};

/// What a `PoseSlot` is written from; an argument, not something to keep.
struct PoseHypothesis {
    int targetId;
    const Pose& pose;
    /// From the target's plane (x, y, 1) to normalised image coordinates.
    Matrix3x3 planeHomography;
    Vector3D normal;
    float confidence;
    const Surface* surface;
};

/// One processed image: the camera that took it, the features found in it, and the poses of up to ten targets that it
/// is believed to show.
///
/// The descriptors of the features live in scratch memory under the frame's address, and go with it. One thread at a
/// time uses a frame, except that several may each give different features their descriptors.
class Frame final : public RefCounted {
public:
    static constexpr int kMaxPoses = 10;

    /// No image, and a camera without size whose focal factor is 1.
    Frame() = default;

    /// The features of `list`, kind by kind, under a camera of its size. Their descriptors are not copied: the list
    /// must outlive the frame, unchanged.
    explicit Frame(const PackedFeatureList& list);
    explicit Frame(PackedFeatureList&&) = delete;

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() override;

    /// A reference frame for the only pose of `source`, which gets the id `poseId`: the image, the frame id, the slot
    /// and the features, which are numbered from 1 in `level` and all lie on that pose. Its camera takes the size
    /// alone. Empty unless `source` holds a frame, exactly one slot is in use and `poseId` is an id.
    ///
    /// The clone shares descriptors and surface with `source` and holds one more reference to it.
    [[nodiscard]] static FramePtr clone(const Ref<const Frame>& source, int poseId);

    [[nodiscard]] const ImagePtr& image() const { return image_; }
    /// An image gives the camera its size; none leaves the camera as it is.
    void setImage(ImagePtr image);

    /// The camera's size, in whole pixels up to 32767.
    [[nodiscard]] Size imageSize() const;
    void setImageSize(int width, int height);

    [[nodiscard]] const Camera& camera() const { return camera_; }
    void setCamera(const Camera& camera);
    void setCameraPose(const Pose& pose) { camera_.setPose(pose); }

    /// The rays, at depth 1, through the pixels (0, 0), (w, 0), (w, h) and (0, h); empty until a size or camera is set.
    [[nodiscard]] const ContourSurface& outline() const { return outline_; }

    /// Whether `point` lies in the image less `margin` pixels on every side.
    [[nodiscard]] bool containsPoint(Point2D point, int margin) const;

    [[nodiscard]] uint32_t id() const { return id_; }
    void setId(uint32_t id) { id_ = id; }

    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string_view name) { name_ = name; }

    /// The slot that holds most of the features, or that the engine chose; in a frame database, the frame's id there.
    [[nodiscard]] int dominantPoseId() const { return dominantPoseId_; }
    void setDominantPoseId(int id) { dominantPoseId_ = id; }

    /// The object that the frame is expected to show; -1 for none.
    [[nodiscard]] int objectHint() const { return objectHint_; }
    void setObjectHint(int id) { objectHint_ = id; }

    /// What a frame database calls the object of which this is a view; -1 outside one.
    [[nodiscard]] int typeId() const { return typeId_; }
    void setTypeId(int id) { typeId_ = id; }

    /// For the frame's user, and not interpreted here.
    [[nodiscard]] uint8_t marker() const { return marker_; }
    void setMarker(uint8_t marker) { marker_ = marker; }

    /// How many features there were when the frame was read from a packed list or put in a frame database.
    [[nodiscard]] int storedFeatureCount() const { return storedFeatureCount_; }
    void setStoredFeatureCount(int count) { storedFeatureCount_ = count; }

    /// Whoever adds, erases or moves features through the vector drops or rebuilds the grid index, if there is one.
    [[nodiscard]] std::vector<FeaturePoint>& features() { return features_; }
    [[nodiscard]] const std::vector<FeaturePoint>& features() const { return features_; }
    [[nodiscard]] int featureCount() const { return static_cast<int>(features_.size()); }

    /// Replaces the features and rebuilds the grid index, if there is one.
    void setFeatures(std::vector<FeaturePoint> features);

    /// The feature at a position from 1 to `featureCount`. Unchecked.
    [[nodiscard]] FeaturePoint& feature(int position) { return features_[position - 1]; }
    [[nodiscard]] const FeaturePoint& feature(int position) const { return features_[position - 1]; }

    /// The same; null for any other position.
    [[nodiscard]] const FeaturePoint* findFeature(int position) const {
        return position >= 1 && position <= featureCount() ? &feature(position) : nullptr;
    }

    /// Writes each feature's 1-based position into its `level`, as a reference frame has it.
    void numberFeatures();

    /// Gives each feature the id of the pose that it lies on, and makes the pose with the most (of equals, the lowest
    /// id) the dominant one. Returns how many lie on that.
    int updateObjectIds();

    /// Gives `poseId` to the features that lie on that pose (on none, for `kNoPose`) and, if there are at least
    /// `minCount`, drops the others. Returns whether there were.
    [[nodiscard]] bool selectFeaturesOfPose(int poseId, int minCount);

    /// The cell size that puts about k / 4 features in a cell: at least 32, and at most the image's width.
    [[nodiscard]] int gridRadius(int k) const;

    /// Replaces the grid index, which reorders the features. A size of 0 leaves none.
    void buildGridIndex(int cellSize);
    [[nodiscard]] const FeatureGridIndex* gridIndex() const { return grid_.get(); }
    [[nodiscard]] int gridCellSize() const { return grid_ ? grid_->radius() : 0; }

    /// The features in the 3 × 3 cells around `point`; none without a grid index.
    [[nodiscard]] FeatureCursor featuresNear(Point2D point) const;

    /// Writes the packable features into `buffer` as packed records with `recordLength` descriptor bytes, for as long
    /// as they fit. `out` gets their addresses, in groups up to the highest kind written, and the object hint.
    /// False only for a null buffer.
    [[nodiscard]] bool packFeatures(uint32_t recordLength, std::span<uint8_t> buffer, PackedFeatureGroups& out) const;

    /// The same with a length for each kind; kinds without one, or with 0, are left out. False too if not all fit.
    [[nodiscard]] bool packFeatures(std::span<const uint32_t> recordLengths, std::span<uint8_t> buffer,
                                    PackedFeatureGroups& out) const;

    /// The slots in use.
    [[nodiscard]] std::span<const PoseSlot> poseSlots() const { return std::span(slots_).first(poseCount_); }
    [[nodiscard]] int poseCount() const { return poseCount_; }
    [[nodiscard]] bool hasPose() const { return poseCount_ > 0; }
    [[nodiscard]] std::vector<int> poseIds() const;

    /// Null if no slot has this id.
    [[nodiscard]] const PoseSlot* findPose(int slotId) const;

    /// The first slot of least confidence; null without any.
    [[nodiscard]] const PoseSlot* weakestPose() const;

    void clearPoses() { poseCount_ = 0; }

    /// Makes the frame its own reference: one slot with the identity pose, full confidence and the outline as surface.
    void setSelfPose(int slotId, int targetId);

    /// Replaces all slots by one.
    void setSinglePose(int slotId, const PoseHypothesis& hypothesis);

    /// Writes the slot with this id, else a free one, else the weakest. False, with nothing changed, if even that is
    /// more confident than `hypothesis`, and for `kNoPose`.
    bool updatePose(int slotId, const PoseHypothesis& hypothesis);

    /// Takes over the slots of `other`, whose surfaces are then shared.
    void copyPoses(const Frame& other);

    /// Whether every slot id of `other` is in use here too.
    [[nodiscard]] bool containsPosesOf(const Frame& other) const;

    /// Removes the slots whose ids `other` lacks.
    void keepCommonPoses(const Frame& other);

    /// The last slot takes the place of the removed one. False if no slot has this id.
    bool removePose(int slotId);

    /// Removes all other slots; `kNoPose` stands for the dominant pose. False, with nothing changed, if there is none.
    bool keepOnlyPose(int slotId);

    /// The id of the first slot whose surface the ray through `point` hits, or `kNoPose`.
    [[nodiscard]] int poseAt(Point2D point) const;

    /// The share of the image that a slot's surface covers; 0 without the slot, its surface or an image size.
    [[nodiscard]] float poseCoverage(int slotId) const;

private:
    void rebuildOutline();
    void appendPackedFeature(std::span<const uint8_t> record, Size packedSize);

    [[nodiscard]] PoseSlot& writable(const PoseSlot& slot) { return slots_[&slot - slots_.data()]; }
    void writeSlot(PoseSlot& slot, int slotId, const PoseHypothesis& hypothesis) const;

    ImagePtr image_;
    Camera camera_{0.0f, 0.0f, 1.0f};
    ContourSurface outline_;

    std::vector<FeaturePoint> features_;
    std::unique_ptr<FeatureGridIndex> grid_;
    /// Of a clone: the frame that owns its descriptors, and perhaps its surface.
    Ref<const Frame> source_;

    std::array<PoseSlot, kMaxPoses> slots_;
    int poseCount_ = 0;

    std::string name_;
    uint32_t id_ = 0;
    int dominantPoseId_ = kNoPose;
    int objectHint_ = -1;
    int typeId_ = -1;
    int storedFeatureCount_ = 0;
    uint8_t marker_ = 0;
};

}  // namespace kelm
