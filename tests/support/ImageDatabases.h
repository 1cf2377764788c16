/*
 * Provides small, predictable inputs for tests of an image database. A `GridFeature` names its
 * word and its detail, and `record` turns it into descriptor bytes that a `GridVocabulary` maps
 * back to that word and a `DetailIndex` codes by that detail. Images built from such records own
 * their bytes, because the descriptor groups hold only addresses. The functions at the end read a
 * database's postings, scores and saved bytes into plain containers that a test can compare.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "retrieval/BagOfFeatures.h"
#include "retrieval/clustering/KMeansB.h"
#include "support/Descriptors.h"

namespace kelm::test {

/// An image that keeps its records alive.
struct OwningImage : ImageDescriptors {
    explicit OwningImage(std::vector<Descriptors> records, int32_t label = -1)
        : storage(std::make_shared<std::vector<Descriptors>>(std::move(records))) {
        // The groups point into the shared storage, so copies of this image keep valid addresses.
        // Were the records held by value, a copy's groups would still point into the original.
        for (const Descriptors& group : *storage) groups.push_back(addressesOf(group));
        objectHint = label;
    }

    std::shared_ptr<const std::vector<Descriptors>> storage;
};

struct ImageList : ImageSource {
    explicit ImageList(std::vector<OwningImage> list = {}) : images(std::move(list)) {}

    uint32_t count() const override { return static_cast<uint32_t>(images.size()); }
    // The result is only the `ImageDescriptors` part, without the shared storage, so its addresses
    // hold only as long as the records of this list's image do. An index past the end throws.
    ImageDescriptors get(uint32_t index) override { return images.at(index); }

    std::vector<OwningImage> images;
};

// Each argument goes into its own field of the word, and the fields are joined by OR.
constexpr uint32_t packedWordAt(uint32_t x, uint32_t y, uint32_t scale = 1) {
    return kPackedX.holding(x) | kPackedY.holding(y) | kPackedScale.holding(scale);
}

inline std::vector<uint8_t> packedRecord(std::vector<uint8_t> descriptor, uint32_t packedWord) {
    // Appends the word as four bytes, lowest first, whatever the host's byte order: 0x01020304
    // adds 04, 03, 02, 01.
    for (int shift = 0; shift < 32; shift += 8) descriptor.push_back(static_cast<uint8_t>(packedWord >> shift));
    return descriptor;
}

/// A feature of a chosen word of a `GridVocabulary`. Its detail is its distance from that word.
struct GridFeature {
    GridFeature(int wordIndex, uint8_t detailValue = 0, uint32_t packed = packedWordAt(0, 0))
        : word(wordIndex), detail(detailValue), packedWord(packed) {}

    std::vector<uint8_t> record() const {
        // Words lie on a grid of 32 columns: word 37 is column 5, row 1, so its components are 40
        // and 8. Word 1023 ends at 248 and 248; word 1024 would wrap to 0 in a byte and coincide
        // with word 0.
        return packedRecord({static_cast<uint8_t>(word % 32 * 8), static_cast<uint8_t>(word / 32 * 8), detail},
                            packedWord);
    }

    int word;
    uint8_t detail;
    uint32_t packedWord;
};

inline Descriptors recordsOf(const std::vector<GridFeature>& features) {
    Descriptors records;
    for (const GridFeature& feature : features) records.push_back(feature.record());
    return records;
}

inline OwningImage gridImage(const std::vector<GridFeature>& features, int32_t label = -1) {
    return OwningImage({recordsOf(features)}, label);
}

// Detail stays 0 for these, so when they serve as vocabulary words, a feature's detail adds the
// same distance to each word and cannot change which is nearest.
inline std::vector<GridFeature> firstWords(int count) {
    std::vector<GridFeature> features;
    for (int word = 0; word < count; ++word) features.emplace_back(word);
    return features;
}

/// Up to 1024 words of three components, 8 apart in the first two and searched exactly. Training leaves them alone.
class GridVocabulary : public Vocabulary {
public:
    // The length of 3 keeps the four packed bytes that end each record out of the words.
    explicit GridVocabulary(int words)
        : Vocabulary(std::make_unique<KMeansB>(3, addressesOf(recordsOf(firstWords(words)))), 1, 1, 1) {}

    // Does nothing, so the words stay where the constructor put them and word numbers remain
    // predictable.
    void build(float) override {}
};

/// Codes a descriptor by its third component, a `GridFeature`'s detail. Training fails on a first detail of 99.
class DetailIndex : public WordCodeIndex {
public:
    explicit DetailIndex(uint8_t largestDistance) : maxDistance_(largestDistance) {}

    // The limit is the only state, so a new index with the same limit is a full copy.
    std::unique_ptr<WordCodeIndex> clone() const override { return std::make_unique<DetailIndex>(maxDistance_); }
    void save(std::ostream& stream) const override { BinaryWriter(stream).write<uint8_t>(maxDistance_); }
    void load(std::istream& stream) override { maxDistance_ = BinaryReader(stream).read<uint8_t>(); }
    // Reads the first descriptor, so the span must not be empty.
    bool build(std::span<const ByteDescriptor> descriptors, uint8_t) override { return descriptors[0][2] != 99; }

    void encode(ByteDescriptor descriptor, std::span<uint8_t> code) const override { code[0] = descriptor[2]; }
    // The query's detail goes into the second byte and the first is left untouched. Query and
    // stored codes thus differ in size and layout, and mixing them up gives wrong distances.
    void encodeQuery(ByteDescriptor descriptor, std::span<uint8_t> code) const override { code[1] = descriptor[2]; }
    uint32_t codeBytes() const override { return 1; }
    uint32_t queryCodeBytes() const override { return 2; }

    // The high halves are there to be ignored.
    uint32_t maxDistance() const override { return 0x10000 + maxDistance_; }
    uint32_t distance(std::span<const uint8_t> queryCode, std::span<const uint8_t> storedCode) const override {
        // With a query detail of 7, a stored detail of 10 and a limit of 5, this gives 0x20003
        // against a maximum of 0x10005. The low halves, 3 and 5, make it a match; comparing whole
        // values would reject every pair.
        return 0x20000 + std::abs(queryCode[1] - storedCode[0]);
    }

private:
    uint8_t maxDistance_;
};

// Copies the postings in the order the database visits them.
inline std::vector<Posting> postingsOf(const IBoWStatistics& database, uint32_t word) {
    std::vector<Posting> postings;
    database.forEachPosting(word, [&](const Posting& posting) { postings.push_back(posting); });
    return postings;
}

/// The results of `findTopK`, by document.
inline std::map<uint32_t, float> topK(const BagOfWords& database, const ImageDescriptors& query, int k,
                                      GeometricVerifier* verifier = nullptr) {
    BoundedHeap best(k, 0);
    database.findTopK(query, best, verifier);
    std::map<uint32_t, float> scores;
    // Keying by document drops the ranking, so tests can look up a score without depending on the
    // heap's order.
    for (const auto& [score, document] : best.entries) scores[document] = score;
    return scores;
}

// A failed save marks the test as failed but does not stop it, and whatever was written is still
// returned.
inline std::string savedForm(const BagOfWords& database) {
    std::ostringstream stream;
    EXPECT_TRUE(database.save(stream));
    return stream.str();
}

// Hands back the result instead of expecting success, so a test can also feed it bytes that should
// be refused.
inline bool loadFrom(BagOfWords& database, const std::string& bytes) {
    std::istringstream stream(bytes);
    return database.load(stream);
}

}  // namespace kelm::test
