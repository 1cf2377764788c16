// The stored form of a `BagOfWords`, little-endian and without padding. A list is a u32 count and its elements.
//
//     u32 document count, u32 word count
//     list of vocabularies: the clustering's name as a list of bytes, u8 descriptor length, u32 cluster count, and the
//                           vocabulary's own form
//     list of posting lists, each a list of u16
//     list of u32 last documents, list of u8 document flags

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "retrieval/BagOfWords.h"
#include "retrieval/clustering/ApproximateKMeansB.h"

namespace kelm {
namespace {

bool saveVocabulary(const Vocabulary& vocabulary, std::ostream& stream) {
    BinaryWriter writer(stream);
    const Clustering& clustering = vocabulary.clustering();
    const std::string_view name = clustering.name();
    writer.writeCounted(std::vector<char>(name.begin(), name.end()));
    if (name != ApproximateKMeansB::kName) return false;

    writer.write<uint8_t>(clustering.descriptorBytes());
    writer.write<uint32_t>(clustering.clusterCount());
    vocabulary.save(stream);
    return true;
}

/// Null when the stream fails or holds another kind of clustering.
std::unique_ptr<Vocabulary> loadVocabulary(std::istream& stream) {
    constexpr uint32_t kMinWords = 300;
    constexpr uint32_t kMaxWords = 10000;
    constexpr float kDescriptorsPerWord = 8;

    BinaryReader reader(stream);
    const std::vector<char> name = reader.readCounted<char>();
    if (std::string_view(name.data(), name.size()) != ApproximateKMeansB::kName) return nullptr;

    const auto descriptorBytes = reader.read<uint8_t>();
    reader.skip(sizeof(uint32_t));  // The clustering's own form has the cluster count too.
    auto vocabulary = std::make_unique<Vocabulary>(std::make_unique<ApproximateKMeansB>(descriptorBytes, 0), kMinWords,
                                                   kMaxWords, kDescriptorsPerWord);
    vocabulary->load(stream);
    return reader.ok() ? std::move(vocabulary) : nullptr;
}

}  // namespace

bool BagOfWords::save(std::ostream& stream) const {
    if (!stream.good()) return false;

    BinaryWriter writer(stream);
    writer.write<uint32_t>(documentCount());
    writer.write<uint32_t>(wordCount());
    writer.write<uint32_t>(static_cast<uint32_t>(records_.size()));
    for (const VocabularyRecord& record : records_) {
        if (!saveVocabulary(*record.vocabulary, stream)) return false;
    }
    writer.write<uint32_t>(static_cast<uint32_t>(postings_.size()));
    for (const PostingList& list : postings_) writer.writeCounted(list);
    saveTrailer(writer);
    return stream.good();
}

bool BagOfWords::load(std::istream& stream) {
    return load(stream, std::nullopt);
}

bool BagOfWords::load(std::istream& stream, std::optional<uint8_t> descriptorBytes) {
    bool loaded = false;
    if (stream.good()) {
        clear();
        loaded = loadContents(stream, descriptorBytes);
        if (!loaded) clear();
    }
    recalculateStatistics();
    return loaded;
}

bool BagOfWords::loadContents(std::istream& stream, std::optional<uint8_t> descriptorBytes) {
    BinaryReader reader(stream);
    const auto documents = reader.read<uint32_t>();
    const auto words = reader.read<uint32_t>();
    for (auto left = reader.read<uint32_t>(); left > 0; --left) {
        std::unique_ptr<Vocabulary> vocabulary = loadVocabulary(stream);
        if (!vocabulary || vocabulary->descriptorBytes() != descriptorBytes.value_or(vocabulary->descriptorBytes())) {
            return false;
        }
        addVocabulary(std::move(vocabulary));
    }
    assignWordIds();
    for (auto left = reader.read<uint32_t>(); left > 0 && reader.ok(); --left) {
        postings_.push_back(reader.readCounted<uint16_t>());
    }
    loadTrailer(reader);

    if (!stream.good() || documentCount() != documents || wordCount() != words || postings_.size() != words) {
        return false;
    }
    for (uint32_t word = 0; word < words; ++word) {
        if (!isValidPostingList(postings_[word], documents, lastDocument(word))) return false;
    }
    return true;
}

void BagOfWords::saveTrailer(BinaryWriter& writer) const {
    writer.writeCounted(lastDocument_);
    writer.writeCounted(documentFlags_);
}

void BagOfWords::loadTrailer(BinaryReader& reader) {
    lastDocument_ = reader.readCounted<uint32_t>();
    documentFlags_ = reader.readCounted<uint8_t>();
}

bool BagOfWords::saveVocabularies(std::ostream& stream) const {
    if (!stream.good() || records_.size() > UINT8_MAX) return false;

    BinaryWriter(stream).write<uint8_t>(static_cast<uint8_t>(records_.size()));
    for (const VocabularyRecord& record : records_) record.vocabulary->save(stream);
    return stream.good();
}

}  // namespace kelm
