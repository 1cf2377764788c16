#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "math/Vector.h"

namespace kelm {

/// The probability density of one real variable. Parameters are not checked: impossible ones give NaN.
class ProbabilityDistribution {
public:
    virtual ~ProbabilityDistribution() = default;

    [[nodiscard]] virtual float pdf(float x) const = 0;
    [[nodiscard]] virtual float logPdf(float x) const = 0;
    [[nodiscard]] virtual std::string_view name() const = 0;

    /// Estimates the parameters from `samples`.
    virtual void fit(VectorView<float> samples) = 0;

    [[nodiscard]] virtual std::unique_ptr<ProbabilityDistribution> clone() const = 0;

    /// Of a `Gaussian`, an `Exponential` and a `BackExponential` fitted to `samples`, the first under which they are
    /// likeliest. A degenerate fit, such as the Gaussian of equal samples, loses to any other.
    [[nodiscard]] static std::unique_ptr<ProbabilityDistribution> bestFit(VectorView<float> samples);

protected:
    ProbabilityDistribution() = default;
    ProbabilityDistribution(const ProbabilityDistribution&) = default;
    ProbabilityDistribution& operator=(const ProbabilityDistribution&) = default;
};

class Gaussian final : public ProbabilityDistribution {
public:
    static constexpr std::string_view kName = "Gaussian";

    explicit Gaussian(float mean = 0, float variance = 1) : mean_(mean), variance_(variance) {}

    [[nodiscard]] float mean() const { return mean_; }
    [[nodiscard]] float variance() const { return variance_; }

    [[nodiscard]] float pdf(float x) const override;
    [[nodiscard]] float logPdf(float x) const override;
    [[nodiscard]] std::string_view name() const override { return kName; }
    void fit(VectorView<float> samples) override;
    [[nodiscard]] std::unique_ptr<ProbabilityDistribution> clone() const override;

private:
    float mean_;
    float variance_;
};

/// λ exp(-λ x), for a feature that stays near 0. It is not cut off below 0.
class Exponential final : public ProbabilityDistribution {
public:
    static constexpr std::string_view kName = "Exponential";

    explicit Exponential(float lambda = 1) : lambda_(lambda) {}

    [[nodiscard]] float lambda() const { return lambda_; }

    [[nodiscard]] float pdf(float x) const override;
    [[nodiscard]] float logPdf(float x) const override;
    [[nodiscard]] std::string_view name() const override { return kName; }
    void fit(VectorView<float> samples) override;
    [[nodiscard]] std::unique_ptr<ProbabilityDistribution> clone() const override;

private:
    float lambda_;
};

/// The `Exponential` of 1 - x, for a feature that stays near 1.
class BackExponential final : public ProbabilityDistribution {
public:
    static constexpr std::string_view kName = "BackExponential";

    explicit BackExponential(float lambda = 1) : mirrored_(lambda) {}

    [[nodiscard]] float lambda() const { return mirrored_.lambda(); }

    [[nodiscard]] float pdf(float x) const override { return mirrored_.pdf(1 - x); }
    [[nodiscard]] float logPdf(float x) const override { return mirrored_.logPdf(1 - x); }
    [[nodiscard]] std::string_view name() const override { return kName; }
    void fit(VectorView<float> samples) override;
    [[nodiscard]] std::unique_ptr<ProbabilityDistribution> clone() const override;

private:
    Exponential mirrored_;
};

/// Another distribution, scaled so that its density integrates to 1 over an interval. It cannot be fitted or stored.
class NormedDistribution final : public ProbabilityDistribution {
public:
    /// The density is 0 everywhere if `inner` is null or has no mass between `low` and `high`.
    NormedDistribution(std::unique_ptr<ProbabilityDistribution> inner, float low, float high);
    NormedDistribution(const NormedDistribution& other);

    [[nodiscard]] const ProbabilityDistribution* inner() const { return inner_.get(); }
    [[nodiscard]] float factor() const { return factor_; }

    [[nodiscard]] float pdf(float x) const override;
    [[nodiscard]] float logPdf(float x) const override;

    /// "Normed " and the inner name.
    [[nodiscard]] std::string_view name() const override { return name_; }

    void fit(VectorView<float>) override {}
    [[nodiscard]] std::unique_ptr<ProbabilityDistribution> clone() const override;

private:
    std::unique_ptr<ProbabilityDistribution> inner_;
    float factor_ = 0;
    std::string name_ = "Normed ";
};

/// The mass from `low` to `high` by the midpoint rule with 200 steps; 0 unless `low` < `high`.
[[nodiscard]] float integratePdf(const ProbabilityDistribution& distribution, float low, float high);

}  // namespace kelm
