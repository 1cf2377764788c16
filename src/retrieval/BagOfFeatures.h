#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "retrieval/BagOfWords.h"
#include "retrieval/FeatureBlock.h"
#include "retrieval/GeometricVerifier.h"
#include "retrieval/WordCodeIndex.h"

namespace kelm {

/// The features of one image, by word.
using WordFeatures = std::map<uint32_t, FeatureBlock>;

/// For each word of a query, one vote per document.
using WordVotes = std::map<uint32_t, std::vector<float>>;

/// A `BagOfWords` that keeps every feature of its documents: the packed word and, where the visual word has a
/// `WordCodeIndex`, a short code of the descriptor. Queries vote feature by feature, can rank objects (documents of one
/// label) before documents, and can have their best candidates checked by a `GeometricVerifier`.
///
/// Every descriptor given to it is followed by its packed word. A posting's frequency is a number of features.
class BagOfFeatures : public BagOfWords {
public:
    /// What a word adds to a document's score.
    enum class Weighting {
        Blend,    ///< idf (tf + √vote) / 2
        Product,  ///< idf tf vote
    };

    static constexpr uint32_t kNoMatch = UINT32_MAX;

    /// Iterates over the documents of one word's `FeatureBlock`.
    class Impl final : public PostingIterator {
    public:
        /// `position` is 0 for the first posting and the block's count for the end. A null database is logged and has
        /// no postings.
        Impl(uint32_t word, const BagOfFeatures* database, size_t position);

        void advance() override;
        [[nodiscard]] std::unique_ptr<PostingIterator> clone() const override;

    private:
        const FeatureBlock* block_;
    };

    /// `reset` trains a clone of `codeIndexPrototype` for each word, and `load` reads into clones of both prototypes.
    /// Either may be null. With `keepLabels`, each document is labelled with its image's `objectHint`.
    BagOfFeatures(std::unique_ptr<WordCodeIndex> codeIndexPrototype, std::unique_ptr<Vocabulary> vocabularyPrototype,
                  Weighting weighting, bool keepLabels);

    /// Also trains the code indexes, of the words that get at least two descriptors of their vocabulary's dataset.
    void reset(ImageSource* source) override;
    void clear() override;

    /// Adds a document even without a vocabulary.
    void addImage(const ImageDescriptors& image) override;

    /// The lowest of the documents that score best, or `kNoMatch`.
    [[nodiscard]] uint32_t findBestMatch(const ImageDescriptors& query) const override;

    /// Offers `best`, as it stands, the scores of the leading documents per descriptor of the query; or, with a
    /// verifier, the scores that it gives them.
    void findTopK(const ImageDescriptors& query, BoundedHeap& best, GeometricVerifier* verifier) const override;

    /// The verifier's score when `document` is its only candidate and its best result, and otherwise 0, as also for a
    /// verifier that is null or needs correspondences. The query is not read.
    [[nodiscard]] float matchScore(const ImageDescriptors& query, uint32_t document,
                                   GeometricVerifier* verifier) const override;

    /// An image's features with the codes that are stored, or with those that a query compares to them.
    [[nodiscard]] WordFeatures collectFeatures(const ImageDescriptors& image) const;
    [[nodiscard]] WordFeatures collectQueryFeatures(const ImageDescriptors& image) const;

    /// Each matching pair of a stored and a query feature adds 1 / (1 + d) to its document's vote, where d is the
    /// distance of their codes as a fraction of the largest that matches. In a word without code index every pair
    /// matches with d = 0.
    [[nodiscard]] WordVotes wordVotes(const WordFeatures& query) const;

    /// Those same pairs, as positions.
    [[nodiscard]] CorrespondenceLists correspondences(const WordFeatures& query) const;

    /// Offers `best` the score of every document, which is 0 for a flagged one. When labels are kept, only of the
    /// documents of the labels with the highest mean scores: as many labels as `best` has room for documents.
    /// `votes` must cover all documents.
    void rank(const WordVotes& votes, BoundedHeap& best) const;

    /// Works for any kind of clustering. False when the stream fails.
    [[nodiscard]] bool save(std::ostream& stream) const override;

    /// The prototypes must be like those of the database that was saved; a vocabulary for descriptors of another
    /// length than the prototype's gives false. The stream decides whether labels are kept. Every failure leaves the
    /// database empty.
    [[nodiscard]] bool load(std::istream& stream) override;

    /// Empty for a word that the database does not know.
    [[nodiscard]] const FeatureBlock& block(uint32_t word) const;

    /// Null for a word without one.
    [[nodiscard]] const WordCodeIndex* codeIndex(uint32_t word) const;

    [[nodiscard]] bool keepsLabels() const { return keepLabels_; }

    /// One per document when labels are kept.
    [[nodiscard]] std::span<const int32_t> labels() const { return labels_; }

    [[nodiscard]] std::unique_ptr<PostingIterator> postingsBegin(uint32_t word) const override;
    [[nodiscard]] std::unique_ptr<PostingIterator> postingsEnd(uint32_t word) const override;

protected:
    void makeEmptyIndex() override;
    void train(Vocabulary& vocabulary) override;

private:
    enum class CodeKind { Stored, Query };

    [[nodiscard]] uint32_t codeBytes() const { return codeIndexPrototype_ ? codeIndexPrototype_->codeBytes() : 0; }
    [[nodiscard]] WordFeatures collect(const ImageDescriptors& image, CodeKind kind) const;
    void forgetCodeIndexesAndLabels();

    /// Calls `visit(document, score)` for what each word adds to each document that is not flagged.
    template <typename Visitor>
    void forEachContribution(const WordVotes& votes, Visitor visit) const;
    void rankByLabel(const WordVotes& votes, BoundedHeap& best) const;
    [[nodiscard]] BoundedHeap leadingDocuments(const WordFeatures& query, int count) const;
    [[nodiscard]] std::vector<BoundedHeap::Entry> verifiedDocuments(const WordFeatures& query,
                                                                    GeometricVerifier& verifier) const;

    void saveRecords(std::ostream& stream) const;
    void saveCodeIndexes(std::ostream& stream) const;
    void saveLabels(BinaryWriter& writer) const;
    [[nodiscard]] bool loadContents(std::istream& stream);
    void loadRecords(std::istream& stream);
    void loadCodeIndexes(std::istream& stream);
    void loadLabels(BinaryReader& reader);

    std::unique_ptr<WordCodeIndex> codeIndexPrototype_;
    std::unique_ptr<Vocabulary> vocabularyPrototype_;
    Weighting weighting_;
    bool keepLabels_;

    /// Per word. The code indexes need not cover all words.
    std::vector<FeatureBlock> blocks_;
    std::vector<std::unique_ptr<WordCodeIndex>> codeIndexes_;

    std::vector<int32_t> labels_;
    std::map<int32_t, uint32_t> labelCounts_;
};

}  // namespace kelm
