#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/figures/ImageFigure.h"
#include "engine/maps/LocalizingMap.h"

/// Parts of a module that do what a test tells them to, and note what they were asked.
namespace kelm::test {

/// Finds `features` in every image.
class ScriptedDetector : public FeatureDetector {
public:
    /// By default, just enough for a map to take the frame as a reference view.
    std::vector<FeaturePoint> features = {{10, 10}, {20, 10}, {10, 20}};
    /// The detector has no such region until the test emplaces one.
    std::optional<ImageRegion> searchRegion;
    std::optional<ImageRegion> focusRegion;

    /// How many features each call asked for.
    std::vector<int> requests;

    void detect(Frame& frame, int wanted) override {
        requests.push_back(wanted);
        frame.features().insert(frame.features().end(), features.begin(), features.end());
    }

    [[nodiscard]] std::string describe() const override { return "Scripted detector"; }
    [[nodiscard]] ImageRegion* region() override { return searchRegion ? &*searchRegion : nullptr; }
    [[nodiscard]] ImageRegion* secondaryRegion() override { return focusRegion ? &*focusRegion : nullptr; }
};

/// A real map in all but its matching, which gives `records`. It comes with a `ScriptedDetector`.
class MatchListMap : public LocalizingMap {
public:
    std::vector<MatchRecord> records;
    /// If set, gives the records instead.
    std::function<std::vector<MatchRecord>(Frame&)> matcher;

    int matchCalls = 0;

    MatchListMap() { setDetector(std::make_unique<ScriptedDetector>()); }

    using LocalizingMap::addMatchTime;
    using LocalizingMap::setMinInliers;

    /// For as long as the test has not replaced it.
    [[nodiscard]] ScriptedDetector& scriptedDetector() const { return static_cast<ScriptedDetector&>(*detector()); }

    int match(Frame& frame) override {
        ++matchCalls;
        if (matcher) records = matcher(frame);
        reserveMatches(static_cast<int>(records.size()));
        std::copy(records.begin(), records.end(), matches().begin());
        return static_cast<int>(records.size());
    }

    [[nodiscard]] std::string describe() const override { return "Scripted map"; }
};

/// An object that is in view.
struct Sighting {
    int id = 0;
    Matrix4x4 pose{};
    float confidence = 1;
};

/// A map that sees `sightings` in every frame, whatever the frame shows:
///
///     const auto map = makeRef<ScriptedMap>();
///     map->sightings = {{.id = 7, .pose = plantedPose({.depth = 2})}};
///
/// `localize` makes the most confident of them the frame's dominant pose, and returns its confidence.
class ScriptedMap : public MatchListMap {
public:
    enum class Role {
        Localizer,  ///< Adds a target for each sighting, and counts as having views.
        Tracker,    ///< Moves the tracked targets that are sighted, and clears the confidence of the others.
    };

    std::vector<Sighting> sightings;
    /// The figure of a new target; none if it is empty. It winds so as to cover the frame.
    ContourSurface outline = {{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 1}};
    /// Whether `hasFrames` is true even without a view or a current frame.
    bool alwaysHasFrames;

    int localizeCalls = 0;
    int resetCalls = 0;

    explicit ScriptedMap(Role role = Role::Localizer) : alwaysHasFrames(role == Role::Localizer), role_(role) {}

    float localize(Frame& frame, TargetSet& targets) override {
        ++localizeCalls;
        match(frame);
        if (role_ == Role::Tracker) targets.clearConfidences();

        float best = 0;
        frame.setDominantPoseId(kNoPose);
        for (const Sighting& sighting : sightings) {
            const int index = role_ == Role::Tracker ? trackedIndex(sighting.id, targets) : add(sighting.id, targets);
            if (index < 0) continue;
            targets[index].setPose(Pose(sighting.pose), sighting.confidence);
            if (sighting.confidence <= best) continue;
            best = sighting.confidence;
            frame.setDominantPoseId(index);
        }
        return best;
    }

    [[nodiscard]] bool hasFrames() const override { return alwaysHasFrames || MatchListMap::hasFrames(); }

    void reset() override {
        ++resetCalls;
        MatchListMap::reset();
    }

private:
    int add(int id, TargetSet& targets) const {
        const int index = targets.addTarget(id);
        if (!outline.empty()) targets[index].obtainFigure<ImageFigure>().setOutline(outline);
        return index;
    }

    static int trackedIndex(int id, const TargetSet& targets) {
        for (int index = 0; index < targets.size(); ++index) {
            if (targets[index].isTracked() && targets[index].id() == id) return index;
        }
        return -1;
    }

    Role role_;
};

}  // namespace kelm::test
