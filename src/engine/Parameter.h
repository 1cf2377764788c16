#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/figures/FigureInterface.h"

namespace kelm {

/// What came of setting or reading a parameter of the `Localizer` by name.
enum class ParamStatus : int32_t {
    Ok = 0,
    Failed = -1,   ///< The request was accepted, but could not be carried out.
    Refused = -2,  ///< Nobody knows the name, or the value or the object's index will not do.
};

/// For the many requests whose only failure is a refusal.
[[nodiscard]] constexpr ParamStatus okOrRefused(bool accepted) {
    return accepted ? ParamStatus::Ok : ParamStatus::Refused;
}

[[nodiscard]] constexpr ParamStatus okOrFailed(bool succeeded) {
    return succeeded ? ParamStatus::Ok : ParamStatus::Failed;
}

/// The value of a parameter that is set or read by name: an integer, a text, a list of floats (one float is a list of
/// one), an interface of a figure, or nothing. It owns its text or floats, so neither side needs to know a size:
///
///     localizer.setParam("FocusROI", {-0.2f, -0.1f, 0.2f, 0.1f});
///     if (const std::optional<std::string_view> text = value.text()) use(*text);
///
/// A getter of a module, target or figure answers nothing for a name that it does not know. Reading a value as another
/// type gives nothing too, and a setter then refuses it.
class ParamValue {
public:
    ParamValue() = default;

    template <std::integral Integer>
    ParamValue(Integer value) : value_(static_cast<int32_t>(value)) {}

    ParamValue(std::string value) : value_(std::move(value)) {}
    ParamValue(std::string_view value) : value_(std::string(value)) {}
    /// A null text is nothing.
    ParamValue(const char* value) {
        if (value) value_ = std::string(value);
    }

    ParamValue(float value) : value_(std::vector<float>{value}) {}
    /// Braces always make floats, also around one integer.
    ParamValue(std::initializer_list<float> values) : value_(std::vector<float>(values)) {}
    ParamValue(std::vector<float> values) : value_(std::move(values)) {}
    ParamValue(std::span<const float> values) : value_(std::vector<float>(values.begin(), values.end())) {}
    template <size_t N>
    ParamValue(const std::array<float, N>& values) : ParamValue(std::span<const float>(values)) {}

    /// No interface is nothing.
    ParamValue(const FigureInterface& value) {
        if (value) value_ = value;
    }

    [[nodiscard]] bool hasValue() const { return !std::holds_alternative<std::monostate>(value_); }
    explicit operator bool() const { return hasValue(); }

    [[nodiscard]] std::optional<int32_t> integer() const { return read<int32_t, int32_t>(); }

    /// A view into this value.
    [[nodiscard]] std::optional<std::string_view> text() const { return read<std::string, std::string_view>(); }

    /// A view into this value; empty for another type.
    [[nodiscard]] std::span<const float> floats() const {
        return read<std::vector<float>, std::span<const float>>().value_or(std::span<const float>());
    }

    /// Nothing unless there are exactly N floats.
    template <size_t N>
    [[nodiscard]] std::optional<std::array<float, N>> floatArray() const {
        const std::span<const float> all = floats();
        if (all.size() != N) return std::nullopt;
        std::array<float, N> values{};
        std::copy_n(all.begin(), N, values.begin());
        return values;
    }

    /// Nothing unless there is exactly one float.
    [[nodiscard]] std::optional<float> number() const {
        return floats().size() == 1 ? std::optional(floats().front()) : std::nullopt;
    }

    [[nodiscard]] FigureInterface figureInterface() const {
        return read<FigureInterface, FigureInterface>().value_or(FigureInterface());
    }

    bool operator==(const ParamValue&) const = default;

private:
    template <typename Stored, typename Result>
    [[nodiscard]] std::optional<Result> read() const {
        if (const Stored* stored = std::get_if<Stored>(&value_)) return Result(*stored);
        return std::nullopt;
    }

    std::variant<std::monostate, int32_t, std::string, std::vector<float>, FigureInterface> value_;
};

}  // namespace kelm
