#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/BinaryStream.h"
#include "retrieval/BoundedHeap.h"
#include "retrieval/ImageDescriptors.h"
#include "retrieval/PostingList.h"
#include "retrieval/VocabularyRecord.h"
#include "retrieval/weighting/IBoWStatistics.h"
#include "retrieval/weighting/InverseDocumentFrequency.h"
#include "retrieval/weighting/TermFrequency.h"

namespace kelm {

class GeometricVerifier;

/// The weight of each word of an image.
using WordHistogram = std::map<uint32_t, float>;

/// An image database that finds the stored images most like a query by the visual words that they share.
///
/// Vocabularies turn descriptors into words, and an inverted file lists for each word the documents (stored images,
/// numbered from 0 as they arrive) that have it. Call `addVocabulary`, then `setVocabularies` or `reset`, then
/// `addImage`; queries may come at any time. Words that the index has not been sized for are left out everywhere.
/// For one thread at a time.
class BagOfWords : public IBoWStatistics {
public:
    /// Weights by `LogIDF` and `RawTFCalculator`.
    BagOfWords();

    /// `vocabulary` is not null.
    void addVocabulary(std::unique_ptr<Vocabulary> vocabulary);

    /// Numbers the words of the vocabularies in order and makes an empty index for them. Documents stay, without words.
    void setVocabularies();

    /// Trains every vocabulary that has a dataset, forgets the documents and adds those of `source`, which may be null.
    /// Does nothing without a vocabulary.
    virtual void reset(ImageSource* source);

    /// Drops the vocabularies and the documents, and keeps the calculators.
    virtual void clear();

    /// Adds a document, even one without words. Does nothing without a vocabulary.
    virtual void addImage(const ImageDescriptors& image);

    /// A flagged document is left out of `findBestMatch` and `findTopK`. Unknown documents are ignored.
    void setDocumentFlag(int32_t document);
    void clearDocumentFlag(int32_t document);

    /// A null calculator, or the one in use, is logged and changes nothing.
    void setIDFCalculator(std::unique_ptr<IDFCalculator> calculator);
    void setTFCalculator(std::unique_ptr<TFCalculator> calculator);

    /// Until one is set, a query's words get the frequencies that they would be stored with.
    void setQueryTFCalculator(std::unique_ptr<QueryTFCalculator> calculator);

    /// The lowest of the documents that score best. 0 as well when no document matches.
    [[nodiscard]] virtual uint32_t findBestMatch(const ImageDescriptors& query) const;

    /// Offers `best`, as it stands, the score of each matching document: the cosine of the two TF-IDF vectors, with the
    /// document's cut down to the query's words. A document with all of those words therefore scores 1 however many
    /// others it has. The verifier is not used.
    virtual void findTopK(const ImageDescriptors& query, BoundedHeap& best, GeometricVerifier* verifier) const;

    /// Always 0, as there is no geometry to verify.
    [[nodiscard]] virtual float matchScore(const ImageDescriptors& query, uint32_t document,
                                           GeometricVerifier* verifier) const;

    /// Weight 1 for each word that is the nearest of some descriptor, and nearer than 0.15 in normalised distance.
    [[nodiscard]] WordHistogram wordHistogram(const ImageDescriptors& image) const;

    /// The cosine of the two histograms; 0 when one is empty.
    [[nodiscard]] float cosineSimilarity(const ImageDescriptors& first, const ImageDescriptors& second) const;

    /// For each document, flagged or not, the cosine of its TF-IDF vector with that of every later document with which
    /// it shares a word of some weight.
    [[nodiscard]] std::vector<std::map<uint32_t, float>> documentSimilarities() const;

    /// False when the stream fails, and at a vocabulary whose clustering is not an `ApproximateKMeansB`, which leaves
    /// the stream cut short.
    [[nodiscard]] virtual bool save(std::ostream& stream) const;

    /// Replaces everything but the calculators. A stream that is cut short or inconsistent gives false and an empty
    /// database; one that is in error beforehand gives false and changes nothing.
    [[nodiscard]] virtual bool load(std::istream& stream);

    /// The same, for queries whose descriptors have `descriptorBytes` bytes: a vocabulary for any other length gives
    /// false too.
    [[nodiscard]] bool load(std::istream& stream, std::optional<uint8_t> descriptorBytes);

    /// Writes a u8 count and the vocabularies. False when the stream fails or there are more than 255.
    [[nodiscard]] bool saveVocabularies(std::ostream& stream) const;

    [[nodiscard]] std::span<const VocabularyRecord> records() const { return records_; }

    [[nodiscard]] uint32_t documentCount() const final { return static_cast<uint32_t>(documentFlags_.size()); }
    [[nodiscard]] uint32_t wordCount() const final { return static_cast<uint32_t>(lastDocument_.size()); }
    [[nodiscard]] std::unique_ptr<PostingIterator> postingsBegin(uint32_t word) const override;
    [[nodiscard]] std::unique_ptr<PostingIterator> postingsEnd(uint32_t word) const override;

protected:
    /// Replaces the index by an empty one of `wordCount()` words.
    virtual void makeEmptyIndex();

    /// Called by `reset` for each vocabulary in order, between the notifications to its dataset.
    virtual void train(Vocabulary& vocabulary);

    /// Notes that the next document has `word`, and returns its gap from the word's previous document.
    uint32_t advanceLastDocument(uint32_t word);

    /// Completes the next document once the index holds its words.
    void finishDocument(std::span<const WordFrequency> words);

    [[nodiscard]] uint32_t lastDocument(uint32_t word) const { return lastDocument_[word]; }
    [[nodiscard]] float idf(uint32_t word) const { return idfCalculator_->idf(word); }

    /// Calls `visit(document, tf)` for the postings of `word` whose documents are not flagged.
    template <typename Visitor>
    void forEachCandidate(uint32_t word, Visitor visit) const {
        forEachPosting(word, [&](const Posting& posting) {
            if ((documentFlags_[posting.document] & kExcluded) == 0)
                visit(posting.document, tfCalculator_->tf(posting));
        });
    }

    /// Every stored form ends with the words' last documents and the documents' flags. Loading them sets the word and
    /// document counts.
    void saveTrailer(BinaryWriter& writer) const;
    void loadTrailer(BinaryReader& reader);

    std::vector<VocabularyRecord> records_;

private:
    static constexpr uint8_t kExcluded = 1;

    struct QueryScores;

    /// Returns the number of words.
    uint32_t assignWordIds();

    [[nodiscard]] std::span<const uint16_t> postingList(uint32_t word) const;
    [[nodiscard]] QueryScores scoreDocuments(const ImageDescriptors& query) const;
    [[nodiscard]] bool loadContents(std::istream& stream, std::optional<uint8_t> descriptorBytes);

    /// Per word.
    std::vector<PostingList> postings_;
    std::vector<uint32_t> lastDocument_;

    /// Per document.
    std::vector<uint8_t> documentFlags_;

    std::unique_ptr<IDFCalculator> idfCalculator_;
    std::unique_ptr<TFCalculator> tfCalculator_;
    std::unique_ptr<QueryTFCalculator> queryTfCalculator_;
};

}  // namespace kelm
