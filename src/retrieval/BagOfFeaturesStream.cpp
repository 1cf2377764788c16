// The stored form of a `BagOfFeatures`, little-endian and without padding. A list is a u32 count and its elements.
//
//     list of document summaries, for other readers: u16 length, u16 number of words
//     list of feature blocks, each a list of entries
//     list of vocabularies: u32 first word id and the vocabulary's own form
//     list of code indexes: u8 0 for none, or 1 and the index's own form
//     u8 0, or 1 and a list of (i32 label, u32 document count) and a list of i32 labels
//     list of u32 last documents, list of u8 document flags

#include <cmath>
#include <istream>
#include <ostream>

#include "core/Saturate.h"
#include "retrieval/BagOfFeatures.h"

namespace kelm {
namespace {

constexpr uint64_t kSummaryBytes = 2 * sizeof(uint16_t);

void saveSummaries(const IBoWStatistics& statistics, BinaryWriter& writer) {
    writer.write<uint32_t>(statistics.documentCount());
    for (uint32_t document = 0; document < statistics.documentCount(); ++document) {
        const auto length = static_cast<uint16_t>(statistics.documentLength(document));
        const float words = std::floor(length / statistics.documentMeanFrequency(document) + 0.5f);
        writer.write<uint16_t>(length);
        writer.write<uint16_t>(static_cast<uint16_t>(saturateCast<uint32_t>(words)));
    }
}

}  // namespace

bool BagOfFeatures::save(std::ostream& stream) const {
    if (!stream.good()) return false;

    BinaryWriter writer(stream);
    saveSummaries(*this, writer);
    writer.write<uint32_t>(wordCount());
    for (const FeatureBlock& features : blocks_) features.save(writer);
    saveRecords(stream);
    saveCodeIndexes(stream);
    saveLabels(writer);
    saveTrailer(writer);
    return writer.ok();
}

void BagOfFeatures::saveRecords(std::ostream& stream) const {
    BinaryWriter writer(stream);
    writer.write<uint32_t>(static_cast<uint32_t>(records_.size()));
    for (const VocabularyRecord& record : records_) {
        writer.write<uint32_t>(record.firstWordId);
        record.vocabulary->save(stream);
    }
}

void BagOfFeatures::saveCodeIndexes(std::ostream& stream) const {
    BinaryWriter writer(stream);
    writer.write<uint32_t>(static_cast<uint32_t>(codeIndexes_.size()));
    for (const std::unique_ptr<WordCodeIndex>& index : codeIndexes_) {
        writer.write<uint8_t>(index != nullptr);
        if (index) index->save(stream);
    }
}

void BagOfFeatures::saveLabels(BinaryWriter& writer) const {
    writer.write<uint8_t>(keepLabels_);
    if (!keepLabels_) return;

    writer.write<uint32_t>(static_cast<uint32_t>(labelCounts_.size()));
    for (const auto& [label, documents] : labelCounts_) {
        writer.write<int32_t>(label);
        writer.write<uint32_t>(documents);
    }
    writer.writeCounted(labels_);
}

bool BagOfFeatures::load(std::istream& stream) {
    clear();
    const bool keptLabels = keepLabels_;
    if (!loadContents(stream)) {
        clear();
        keepLabels_ = keptLabels;
        return false;
    }
    recalculateStatistics();
    return true;
}

bool BagOfFeatures::loadContents(std::istream& stream) {
    BinaryReader reader(stream);
    const auto documents = reader.read<uint32_t>();
    reader.skip(documents * kSummaryBytes);
    for (auto left = reader.read<uint32_t>(); left > 0 && reader.ok(); --left) {
        blocks_.emplace_back(codeBytes()).load(reader);
    }
    loadRecords(stream);
    loadCodeIndexes(stream);
    loadLabels(reader);
    loadTrailer(reader);

    if (!reader.ok() || documentCount() != documents || wordCount() != blocks_.size()) return false;
    if (keepLabels_ && labels_.size() != documents) return false;
    for (uint32_t word = 0; word < wordCount(); ++word) {
        if (!blocks_[word].isValid(documents, lastDocument(word))) return false;
    }
    return true;
}

void BagOfFeatures::loadRecords(std::istream& stream) {
    BinaryReader reader(stream);
    const auto count = reader.read<uint32_t>();
    if (count > 0 && !vocabularyPrototype_) reader.fail();
    while (records_.size() < count && reader.ok()) {
        const auto firstWordId = reader.read<uint32_t>();
        records_.push_back({vocabularyPrototype_->clone(), firstWordId});
        Vocabulary& vocabulary = *records_.back().vocabulary;
        vocabulary.load(stream);
        // Queries bring descriptors of the prototype's length, whatever the stream says.
        if (vocabulary.descriptorBytes() != vocabularyPrototype_->descriptorBytes()) reader.fail();
    }
}

void BagOfFeatures::loadCodeIndexes(std::istream& stream) {
    BinaryReader reader(stream);
    for (auto left = reader.read<uint32_t>(); left > 0 && reader.ok(); --left) {
        if (reader.read<uint8_t>() == 0) {
            codeIndexes_.emplace_back();
        } else if (codeIndexPrototype_) {
            codeIndexes_.emplace_back(codeIndexPrototype_->clone())->load(stream);
        } else {
            reader.fail();
        }
    }
}

void BagOfFeatures::loadLabels(BinaryReader& reader) {
    keepLabels_ = reader.read<uint8_t>() != 0;
    if (!keepLabels_) return;

    for (auto left = reader.read<uint32_t>(); left > 0 && reader.ok(); --left) {
        const auto label = reader.read<int32_t>();
        labelCounts_[label] = reader.read<uint32_t>();
    }
    labels_ = reader.readCounted<int32_t>();
}

}  // namespace kelm
