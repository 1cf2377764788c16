#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>

namespace kelm {

/// Tells apart the descriptors that fall into one visual word, by short codes of them. Callers of `BagOfFeatures`
/// supply the implementation.
class WordCodeIndex {
public:
    virtual ~WordCodeIndex() = default;

    /// An untrained index with the same settings.
    [[nodiscard]] virtual std::unique_ptr<WordCodeIndex> clone() const = 0;

    virtual void save(std::ostream& stream) const = 0;

    /// Fails the stream to refuse it.
    virtual void load(std::istream& stream) = 0;

    /// Trains on two or more descriptors of the word; false when it cannot.
    [[nodiscard]] virtual bool build(std::span<const uint8_t* const> descriptors, uint8_t descriptorBytes) = 0;

    /// Writes the `codeBytes()` that are stored with a feature.
    virtual void encode(const uint8_t* descriptor, std::span<uint8_t> code) const = 0;

    /// Writes the `queryCodeBytes()` that stand for a feature of a query.
    virtual void encodeQuery(const uint8_t* descriptor, std::span<uint8_t> code) const = 0;

    /// Two features match when the low 16 bits of their `distance` are at most those of `maxDistance`.
    [[nodiscard]] virtual uint32_t distance(std::span<const uint8_t> queryCode,
                                            std::span<const uint8_t> storedCode) const = 0;
    [[nodiscard]] virtual uint32_t maxDistance() const = 0;

    /// The same for an index and its clones, trained or not.
    [[nodiscard]] virtual uint32_t codeBytes() const = 0;
    [[nodiscard]] virtual uint32_t queryCodeBytes() const = 0;
};

}  // namespace kelm
