#pragma once

#include <cstdint>
#include <vector>

#include "engine/figures/Figure.h"
#include "math/geometry/Vectors.h"

namespace kelm {

struct ScenePoint {
    /// An inlier is visible too; any other value is neither.
    enum class State : uint32_t { Hidden = 0, Visible = 1, Inlier = 2 };

    Vector4D position;
    State state = State::Hidden;
};

/// A scene as successive groups of points. The queries read the current group: the first one, until `prune` moves on.
/// It offers frames no surface.
class Scene3DFigure final : public Figure {
public:
    static constexpr std::string_view kName = "3DScene";

    void addGroup(std::vector<ScenePoint> points);
    [[nodiscard]] int groupCount() const { return static_cast<int>(groups_.size()); }
    void clear();

    /// Keeps the two newest groups, and makes the newest current.
    void prune();

    [[nodiscard]] int countVisible() const { return static_cast<int>(visiblePoints().size()); }
    [[nodiscard]] int countInliers() const { return static_cast<int>(inlierPoints().size()); }
    [[nodiscard]] std::vector<Vector4D> visiblePoints() const { return pointsFrom(ScenePoint::State::Visible); }
    [[nodiscard]] std::vector<Vector4D> inlierPoints() const { return pointsFrom(ScenePoint::State::Inlier); }

    /// An empty scene.
    [[nodiscard]] std::unique_ptr<Figure> clone() const override;
    [[nodiscard]] FigureInterface queryInterface(std::string_view name) const override;

private:
    /// The points whose state is `lowest` or better.
    [[nodiscard]] std::vector<Vector4D> pointsFrom(ScenePoint::State lowest) const;

    std::vector<std::vector<ScenePoint>> groups_;
    int current_ = 0;
};

}  // namespace kelm
