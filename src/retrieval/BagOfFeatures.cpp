/*
 * Keeps an inverted index in which a word's block lists its features, document after document.
 * Descriptors are first grouped by word and encoded, then the resulting blocks are appended to
 * those of the index, and iterators read them back as postings. Documents are stored as gaps,
 * carried by markers between the features, so a block has to be read from its start. The code
 * indexes have to be in place before images are added and stay unchanged while features are
 * stored, since the codes come from them.
 */
#include "retrieval/BagOfFeatures.h"

#include <algorithm>
#include <utility>

#include "core/Log.h"

namespace kelm {
namespace {

/// The descriptors of the vocabulary's dataset, if it has one, by word.
std::vector<std::vector<ByteDescriptor>> trainingDescriptorsByWord(const Vocabulary& vocabulary) {
    std::vector<std::vector<ByteDescriptor>> members(vocabulary.wordCount());
    DescriptorDataset* dataset = vocabulary.dataset();
    if (dataset == nullptr || members.empty()) return members;

    for (dataset->rewind(); !dataset->atEnd();) {
        const ByteDescriptor descriptor = dataset->next();
        members[vocabulary.quantise(descriptor)].push_back(descriptor);
    }
    return members;
}

// Null for fewer than two descriptors or when the build fails. The prototype itself stays
// untrained, ready for the next word.
std::unique_ptr<WordCodeIndex> trainedClone(const WordCodeIndex& prototype, std::span<const ByteDescriptor> descriptors,
                                            uint8_t descriptorBytes) {
    if (descriptors.size() < 2) return nullptr;
    std::unique_ptr<WordCodeIndex> index = prototype.clone();
    return index->build(descriptors, descriptorBytes) ? std::move(index) : nullptr;
}

}  // namespace

BagOfFeatures::BagOfFeatures(std::unique_ptr<WordCodeIndex> codeIndexPrototype,
                             std::unique_ptr<Vocabulary> vocabularyPrototype, Weighting weighting, bool keepLabels)
    : codeIndexPrototype_(std::move(codeIndexPrototype)),
      vocabularyPrototype_(std::move(vocabularyPrototype)),
      weighting_(weighting),
      keepLabels_(keepLabels) {}

void BagOfFeatures::reset(ImageSource* source) {
    if (records_.empty()) return;
    // Has to precede the training, which appends to `codeIndexes_`: entries left over would push
    // the new ones to the wrong words.
    forgetCodeIndexesAndLabels();
    BagOfWords::reset(source);
}

void BagOfFeatures::clear() {
    forgetCodeIndexesAndLabels();
    BagOfWords::clear();
}

void BagOfFeatures::forgetCodeIndexesAndLabels() {
    codeIndexes_.clear();
    labels_.clear();
    labelCounts_.clear();
}

void BagOfFeatures::makeEmptyIndex() {
    blocks_ = std::vector<FeatureBlock>(wordCount(), FeatureBlock(codeBytes()));
}

void BagOfFeatures::train(Vocabulary& vocabulary) {
    BagOfWords::train(vocabulary);
    if (!codeIndexPrototype_) return;
    for (const std::vector<ByteDescriptor>& descriptors : trainingDescriptorsByWord(vocabulary)) {
        // Words without an index get a null entry, so that the position in `codeIndexes_` remains
        // the word's number.
        codeIndexes_.push_back(trainedClone(*codeIndexPrototype_, descriptors, vocabulary.descriptorBytes()));
    }
}

void BagOfFeatures::addImage(const ImageDescriptors& image) {
    std::vector<WordFrequency> words;
    for (const auto& [word, features] : collectFeatures(image)) {
        if (word >= blocks_.size()) continue;
        // The marker goes before the features and holds the distance from the word's previous
        // document, or from 0 for the first. A word in documents 5 and 7 gets the markers 5 and 2,
        // and one in document 0 starts without a marker.
        if (const uint32_t gap = advanceLastDocument(word); gap != 0) blocks_[word].appendMarker(gap);
        blocks_[word].appendFeatures(features);
        words.push_back({word, static_cast<uint32_t>(features.count())});
    }
    if (keepLabels_) {
        // Added even for an image without any known word, so that labels stay aligned with
        // document numbers.
        labels_.push_back(image.objectHint);
        ++labelCounts_[image.objectHint];
    }
    finishDocument(words);
}

WordFeatures BagOfFeatures::collectFeatures(const ImageDescriptors& image) const {
    return collect(image, CodeKind::Stored);
}

WordFeatures BagOfFeatures::collectQueryFeatures(const ImageDescriptors& image) const {
    return collect(image, CodeKind::Query);
}

WordFeatures BagOfFeatures::collect(const ImageDescriptors& image, CodeKind kind) const {
    // Length and encoder are chosen as a pair, so that the code written fits the space reserved
    // for it.
    const auto sizeOfCode = kind == CodeKind::Query ? &WordCodeIndex::queryCodeBytes : &WordCodeIndex::codeBytes;
    const auto encode = kind == CodeKind::Query ? &WordCodeIndex::encodeQuery : &WordCodeIndex::encode;

    WordFeatures features;
    for (size_t i = 0; i < std::min(records_.size(), image.groups.size()); ++i) {
        // The first id of a vocabulary without words belongs to the next vocabulary.
        if (records_[i].vocabulary->wordCount() == 0) continue;

        const uint32_t packedWordOffset = records_[i].vocabulary->centroidBytes();
        for (const ByteDescriptor descriptor : image.groups[i]) {
            const uint32_t word = records_[i].quantise(descriptor);
            const WordCodeIndex* index = codeIndex(word);
            // Makes a block for the first feature of a word and finds that same block for later
            // ones. Without a code index the code takes 0 bytes.
            FeatureBlock& entries = features.try_emplace(word, index ? (index->*sizeOfCode)() : 0).first->second;
            const auto code = entries.appendFeature(loadLittleEndian<uint32_t>(descriptor + packedWordOffset));
            if (index != nullptr) (index->*encode)(descriptor, code);
        }
    }
    return features;
}

const FeatureBlock& BagOfFeatures::block(uint32_t word) const {
    static const FeatureBlock kEmpty;
    return word < blocks_.size() ? blocks_[word] : kEmpty;
}

const WordCodeIndex* BagOfFeatures::codeIndex(uint32_t word) const {
    return word < codeIndexes_.size() ? codeIndexes_[word].get() : nullptr;
}

std::unique_ptr<PostingIterator> BagOfFeatures::postingsBegin(uint32_t word) const {
    return std::make_unique<Impl>(word, this, 0);
}

std::unique_ptr<PostingIterator> BagOfFeatures::postingsEnd(uint32_t word) const {
    return std::make_unique<Impl>(word, this, block(word).count());
}

BagOfFeatures::Impl::Impl(uint32_t word, const BagOfFeatures* database, size_t position)
    : PostingIterator(word, position), block_(database != nullptr ? &database->block(word) : nullptr) {
    if (database == nullptr) KELM_LOG(Error, Core, "BagOfFeatures: trying to create iterator without container!");
    // Reads the first posting at once, so a new iterator already stands on a document. At the end
    // position this sets an empty posting instead.
    advance();
}

void BagOfFeatures::Impl::advance() {
    if (block_ == nullptr || position_ >= block_->count()) {
        current_ = {};
        return;
    }
    // Marker 5, two features, marker 2, one feature reads as document 5 with frequency 2, then
    // document 7 with frequency 1. The position is left on the next marker or at the end of the
    // block.
    if (block_->isMarker(position_)) current_.document += block_->head(position_++);
    const size_t first = position_;
    while (position_ < block_->count() && !block_->isMarker(position_)) ++position_;
    current_.frequency = static_cast<uint32_t>(position_ - first);
}

std::unique_ptr<PostingIterator> BagOfFeatures::Impl::clone() const {
    return std::make_unique<Impl>(*this);
}

}  // namespace kelm
