/*
 * Stores distributions in `Settings` and restores them through a registry of stateless
 * serializers, one for each kind. Writing looks the serializer up by the distribution's own name,
 * and reading by the name stored in the section, so that name ties the two directions together.
 * One template serves each kind: a table of keys and getters tells it what to write, and the same
 * table tells it what to read back.
 */
#include "quality/classifier/DistributionSerializer.h"

#include <array>
#include <tuple>

#include "core/Settings.h"
#include "core/Text.h"

namespace kelm {
namespace {

constexpr std::string_view kKindKey = "aType";

template <typename Kind>
struct Parameter {
    std::string_view key;
    float (Kind::*value)() const;
};

/// The stored parameters of a kind, in the order in which its constructor takes them.
template <typename Kind>
constexpr std::array kParameters{Parameter<Kind>{"lambda", &Kind::lambda}};
// A Gaussian needs two parameters. Their order matters beyond the layout of the section, because
// `read` passes the values to the constructor by position.
template <>
constexpr std::array kParameters<Gaussian>{Parameter<Gaussian>{"mean", &Gaussian::mean},
                                           Parameter<Gaussian>{"variance", &Gaussian::variance}};

template <typename Kind>
class KindSerializer final : public DistributionSerializer {
public:
    std::string_view kindName() const override { return Kind::kName; }

    bool write(const ProbabilityDistribution& distribution, Settings& settings,
               std::string_view section) const override {
        // The cast comes before the first `setValue`, so a distribution of another kind leaves the
        // section untouched.
        const auto* typed = dynamic_cast<const Kind*>(&distribution);
        if (!typed) return false;

        settings.setValue(section, kKindKey, kindName());
        for (const auto& [key, value] : kParameters<Kind>) settings.setFloat(section, key, (typed->*value)());
        return true;
    }

    std::unique_ptr<ProbabilityDistribution> read(const Settings& settings, std::string_view section) const override {
        std::array<float, kParameters<Kind>.size()> values{};
        for (size_t i = 0; i < values.size(); ++i) {
            const std::optional<float> value = readModelParameter(settings, section, kParameters<Kind>[i].key);
            // One missing parameter rejects the whole distribution; no default takes its place.
            if (!value) return nullptr;
            values[i] = *value;
        }
        // Unpacks the array into constructor arguments: the values 0.4 and 0.02 become a
        // `Gaussian` of mean 0.4 and variance 0.02.
        return std::apply([](auto... arguments) { return std::make_unique<Kind>(arguments...); }, values);
    }
};

// One constant object for each kind, with static storage, so the registry can hand out its
// address.
template <typename Kind>
constexpr KindSerializer<Kind> kSerializer{};

const DistributionSerializer* findSerializer(std::string_view kind) {
    for (const DistributionSerializer* serializer : DistributionSerializer::registry()) {
        if (serializer->kindName() == kind) return serializer;
    }
    return nullptr;
}

}  // namespace

// `findSerializer` knows only the kinds listed here, so a new kind needs an entry as well as its
// `kParameters`.
std::span<const DistributionSerializer* const> DistributionSerializer::registry() {
    static constexpr std::array<const DistributionSerializer*, 3> kRegistry{
        &kSerializer<Gaussian>, &kSerializer<Exponential>, &kSerializer<BackExponential>};
    return kRegistry;
}

// A `NormedDistribution` is called, for example, "Normed Gaussian", which matches no serializer,
// so it yields false and nothing is written.
bool writeDistribution(const ProbabilityDistribution& distribution, Settings& settings, std::string_view section) {
    const DistributionSerializer* serializer = findSerializer(distribution.name());
    return serializer && serializer->write(distribution, settings, section);
}

std::unique_ptr<ProbabilityDistribution> readDistribution(const Settings& settings, std::string_view section) {
    const DistributionSerializer* serializer = findSerializer(settings.getValue(section, kKindKey).value_or(""));
    return serializer ? serializer->read(settings, section) : nullptr;
}

std::optional<float> readModelParameter(const Settings& settings, std::string_view section, std::string_view key) {
    return parseLeadingNumber<float>(settings.getValue(section, key).value_or(""));
}

}  // namespace kelm
