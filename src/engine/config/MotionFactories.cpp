#include "engine/config/MotionFactories.h"

#include <optional>
#include <string>

#include "pose/prediction/LinesPredictor.h"
#include "pose/prediction/LucasKanade.h"
#include "pose/prediction/PhaseCorrelator.h"

namespace kelm {
namespace {

float gainOr(float gain, float fallback) {
    return gain > 0.0f && gain <= 1.0f ? gain : fallback;
}

std::unique_ptr<MotionPredictor> createLucasKanade() {
    constexpr int kMinLevelSize = 40;
    constexpr int kWindowRadius = 4;
    constexpr int kLevels = 3;
    constexpr int kGridStep = 8;
    return std::make_unique<LucasKanade>(kMinLevelSize, kWindowRadius, kLevels, kGridStep);
}

}  // namespace

std::unique_ptr<MotionModelHolder> createMotionModelFromParameters(float alpha, float beta, float damping) {
    constexpr float kDefaultAlpha = 0.98f;
    constexpr float kDefaultBeta = 0.8f;
    constexpr float kDefaultDamping = 0.5f;
    return MotionModelHolder::createDamped(gainOr(alpha, kDefaultAlpha), gainOr(beta, kDefaultBeta),
                                           damping >= 0.0f ? damping : kDefaultDamping);
}

std::unique_ptr<MotionPredictor> createMotionPredictor(const Settings& settings) {
    constexpr std::string_view kSection = "MotionPredictor";
    const std::optional<std::string> name = settings.getValue(kSection, "name");

    if (name == "LinesPredictor") return std::make_unique<LinesPredictor>();
    if (name == "LucasKanade") return createLucasKanade();
    if (name == "PhaseCorrelator") {
        return std::make_unique<PhaseCorrelator>(
            settings.intOr(kSection, "processingMaxSize", PhaseCorrelator::kDefaultProcessingMaxSize));
    }
    return std::make_unique<PhaseCorrelator>();
}

}  // namespace kelm
