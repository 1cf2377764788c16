/*
 * Keeps groups of scene points and filters the current one by state. New groups do not become
 * current by being added; only pruning moves on to the newest.
 */
#include "engine/figures/Scene3DFigure.h"

#include <algorithm>
#include <utility>

namespace kelm {

void Scene3DFigure::addGroup(std::vector<ScenePoint> points) {
    groups_.push_back(std::move(points));
}

void Scene3DFigure::clear() {
    groups_.clear();
    current_ = 0;
}

void Scene3DFigure::prune() {
    constexpr int kKeptGroups = 2;
    // Five groups lose the first three and the current index becomes 1; with two or fewer nothing
    // is erased.
    groups_.erase(groups_.begin(), groups_.end() - std::min(groupCount(), kKeptGroups));
    current_ = std::max(groupCount() - 1, 0);
}

std::vector<Vector4D> Scene3DFigure::pointsFrom(ScenePoint::State lowest) const {
    std::vector<Vector4D> positions;
    if (groups_.empty()) return positions;

    for (const ScenePoint& point : groups_[current_]) {
        // The upper bound shuts out values beyond the named states.
        if (lowest <= point.state && point.state <= ScenePoint::State::Inlier) positions.push_back(point.position);
    }
    return positions;
}

std::unique_ptr<Figure> Scene3DFigure::clone() const {
    return std::make_unique<Scene3DFigure>();
}

FigureInterface Scene3DFigure::queryInterface(std::string_view name) const {
    return {.figure = name == kName ? this : nullptr};
}

}  // namespace kelm
