#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "quality/classifier/ProbabilityDistribution.h"

namespace kelm {

class Settings;

/// Stores one kind of distribution as a section of `Settings`: its name under "aType", and its parameters.
class DistributionSerializer {
public:
    DistributionSerializer(const DistributionSerializer&) = delete;
    DistributionSerializer& operator=(const DistributionSerializer&) = delete;

    /// The `name` of the distributions that it handles.
    [[nodiscard]] virtual std::string_view kindName() const = 0;

    /// False, with nothing written, for a distribution of another kind.
    virtual bool write(const ProbabilityDistribution& distribution, Settings& settings,
                       std::string_view section) const = 0;

    /// Null if a parameter is missing or is no number. It does not look at "aType".
    [[nodiscard]] virtual std::unique_ptr<ProbabilityDistribution> read(const Settings& settings,
                                                                        std::string_view section) const = 0;

    /// Those of `Gaussian`, `Exponential` and `BackExponential`, which live as long as the process.
    [[nodiscard]] static std::span<const DistributionSerializer* const> registry();

protected:
    constexpr DistributionSerializer() = default;
    ~DistributionSerializer() = default;
};

/// Writes a distribution of any registered kind; false for another.
bool writeDistribution(const ProbabilityDistribution& distribution, Settings& settings, std::string_view section);

/// Reads the kind that the section names; null if that is not registered or cannot be read.
[[nodiscard]] std::unique_ptr<ProbabilityDistribution> readDistribution(const Settings& settings,
                                                                        std::string_view section);

/// A prior or a parameter of a distribution; nothing if the key is missing or holds no number.
[[nodiscard]] std::optional<float> readModelParameter(const Settings& settings, std::string_view section,
                                                      std::string_view key);

}  // namespace kelm
