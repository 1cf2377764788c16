#include "barcode/qr/ReedSolomonCodec.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/NeverDestroyed.h"
#include "math/algebra/LinearSystem.h"

namespace kelm {
namespace {

constexpr int kMaxEcPerBlock = 30;
constexpr int kMaxErrors = kMaxEcPerBlock / 2;

using BlockStorage = std::array<GF256, GF256::order()>;
using Syndromes = std::array<GF256, kMaxEcPerBlock>;
using AugmentedMatrix = std::array<GF256, size_t{kMaxErrors} * (kMaxErrors + 1)>;
using PerError = std::array<GF256, kMaxErrors>;

struct GeneratorTable {
    GeneratorTable() {
        std::vector<GF256> product = {GF256::one};
        for (int degree = 0; degree <= QRGeneratorPolynomials::kMaxDegree; ++degree) {
            byDegree[degree].assign(product, degree);
            product.push_back(GF256::zero);
            for (int i = degree + 1; i > 0; --i) product[i] -= product[i - 1] * GF256::fromExponent(degree);
        }
    }

    std::array<GFPolynomial<GF256>, QRGeneratorPolynomials::kMaxDegree + 1> byDegree;
};

std::optional<QRBlockLayout> layoutThatFits(size_t dataSize, size_t ecSize, int version, QRLevel level) {
    if (!isQRVersion(version) || !isQRLevel(level)) return std::nullopt;
    const QRBlockLayout layout = QRBlockLayout::of(version, level);
    if (dataSize != static_cast<size_t>(layout.dataCodewords())) return std::nullopt;
    if (ecSize != static_cast<size_t>(layout.ecCodewords())) return std::nullopt;
    return layout;
}

/// Splits the first `count` elements off `rest`.
template <typename T>
std::span<T> take(std::span<T>& rest, int count) {
    const std::span<T> front = rest.first(count);
    rest = rest.subspan(count);
    return front;
}

void toField(std::span<const uint8_t> bytes, std::span<GF256> elements) {
    std::transform(bytes.begin(), bytes.end(), elements.begin(), [](uint8_t byte) { return GF256(byte); });
}

void toBytes(std::span<const GF256> elements, std::span<uint8_t> bytes) {
    std::transform(elements.begin(), elements.end(), bytes.begin(), [](GF256 element) { return element.value(); });
}

/// Sⱼ = R(αʲ) for j below `count`, the rest being zero. All are zero just when the block R is a codeword.
Syndromes syndromesOf(std::span<const GF256> block, int count) {
    Syndromes syndromes{};
    for (int j = 0; j < count; ++j) syndromes[j] = GFPolynomial<GF256>::evaluate(block, GF256::fromExponent(j));
    return syndromes;
}

/// The monic polynomial Λ whose roots are the error locations, highest degree first.
struct ErrorLocator {
    std::array<GF256, kMaxErrors + 1> coefficients{GF256::one};
    int degree = 0;

    GF256 evaluate(GF256 x) const {
        return GFPolynomial<GF256>::evaluate(std::span(coefficients).first(degree + 1), x);
    }
};

/// Solves Λ₀ Sᵢ + … + Λₙ₋₁ Sᵢ₊ₙ₋₁ = Sᵢ₊ₙ for i below n. When n exceeds the number of errors the system's rank is that
/// number, and it is solved again at that size.
ErrorLocator findErrorLocator(const Syndromes& syndromes, int maxErrors) {
    AugmentedMatrix system;
    PerError solution;
    ErrorLocator locator;
    for (int n = maxErrors; n > 0;) {
        for (int i = 0; i < n; ++i) std::copy_n(&syndromes[i], n + 1, &system[i * (n + 1)]);
        const int rank = core::solveLinearSystemGF256(system, n, solution);
        if (rank == n) {
            std::reverse_copy(solution.begin(), solution.begin() + n, locator.coefficients.begin() + 1);
            locator.degree = n;
            break;
        }
        n = rank;
    }
    return locator;
}

/// The locator's roots Xₖ = αᵖ, where p counts codewords from the block's end. Nothing unless all lie in the block.
std::optional<PerError> findErrorLocations(const ErrorLocator& locator, int blockLength) {
    PerError locations;
    int found = 0;
    for (int p = 0; p < blockLength && found < locator.degree; ++p) {
        const GF256 x = GF256::fromExponent(p);
        if (!locator.evaluate(x)) locations[found++] = x;
    }
    return found == locator.degree ? std::optional(locations) : std::nullopt;
}

/// Solves Σₖ Yₖ Xₖʲ = Sⱼ, for j from 1 to n, for the error values Yₖ.
std::optional<PerError> findErrorValues(const Syndromes& syndromes, const PerError& locations, int n) {
    AugmentedMatrix system;
    auto element = system.begin();
    for (int j = 1; j <= n; ++j) {
        for (int k = 0; k < n; ++k) *element++ = locations[k].pow(static_cast<uint8_t>(j));
        *element++ = syndromes[j];
    }
    PerError values;
    return core::solveLinearSystemGF256(system, n, values) == n ? std::optional(values) : std::nullopt;
}

bool correctBlock(std::span<GF256> block, const QRBlockLayout& layout) {
    const Syndromes syndromes = syndromesOf(block, layout.ecPerBlock);
    if (syndromes == Syndromes{}) return true;

    const ErrorLocator locator = findErrorLocator(syndromes, layout.correctablePerBlock);
    const std::optional<PerError> locations = findErrorLocations(locator, static_cast<int>(block.size()));
    if (!locations) return false;
    const std::optional<PerError> values = findErrorValues(syndromes, *locations, locator.degree);
    if (!values) return false;
    for (int k = 0; k < locator.degree; ++k) block[block.size() - 1 - (*locations)[k].log()] -= (*values)[k];

    // Too many errors can still yield a locator and values, which then fit only the syndromes that they came from.
    return syndromesOf(block, layout.ecPerBlock) == Syndromes{};
}

}  // namespace

const GFPolynomial<GF256>& QRGeneratorPolynomials::ofDegree(int degree) {
    static const NeverDestroyed<GeneratorTable> table;
    return table->byDegree[degree];
}

bool ReedSolomonCodec::encode(std::span<const uint8_t> data, int version, QRLevel level, std::span<uint8_t> ec) {
    const std::optional<QRBlockLayout> layout = layoutThatFits(data.size(), ec.size(), version, level);
    if (!layout) return false;

    const GFPolynomial<GF256>& generator = QRGeneratorPolynomials::ofDegree(layout->ecPerBlock);
    BlockStorage message;
    for (int b = 0; b < layout->blockCount; ++b) {
        const int length = layout->dataLength(b);
        toField(take(data, length), message);
        remainder_.assign(std::span(message).first(length), length + layout->ecPerBlock - 1);
        remainder_.remainder(remainder_, generator);
        toBytes(remainder_.coefficients(), take(ec, layout->ecPerBlock));
    }
    return true;
}

bool ReedSolomonCodec::decode(std::span<uint8_t> data, std::span<uint8_t> ec, int version, QRLevel level) {
    const std::optional<QRBlockLayout> layout = layoutThatFits(data.size(), ec.size(), version, level);
    if (!layout) return false;

    BlockStorage storage;
    for (int b = 0; b < layout->blockCount; ++b) {
        const std::span<uint8_t> blockData = take(data, layout->dataLength(b));
        const std::span<uint8_t> blockEc = take(ec, layout->ecPerBlock);
        const std::span<GF256> block = std::span(storage).first(blockData.size() + blockEc.size());

        toField(blockData, block);
        toField(blockEc, block.last(blockEc.size()));
        if (!correctBlock(block, *layout)) return false;
        toBytes(block.first(blockData.size()), blockData);
        toBytes(block.last(blockEc.size()), blockEc);
    }
    return true;
}

}  // namespace kelm
