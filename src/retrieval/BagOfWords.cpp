/*
 * Keeps an inverted file from visual words to documents and answers queries by TF-IDF cosine. An
 * image becomes a histogram of words, whose weights are quantised to 8-bit frequencies and
 * appended to the words' posting lists with the gap from each word's previous document. A query
 * takes the same path to a histogram, then walks the lists of its words and gathers dot products
 * and norms per document. The sizes of `lastDocument_` and `documentFlags_` are the word and
 * document counts, so the order in which these vectors change matters throughout.
 */
#include "retrieval/BagOfWords.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/Log.h"
#include "core/Saturate.h"

namespace kelm {
namespace {

float squaredNorm(const WordHistogram& histogram) {
    float sum = 0;
    for (const auto& [word, weight] : histogram) sum += weight * weight;
    return sum;
}

/// Turns the weights of one histogram into the frequencies of postings.
class FrequencyQuantiser {
public:
    // The step is a fixed share of the norm, so scaling a whole histogram leaves its frequencies
    // as they are. An empty histogram gives a step of 0, but has no weight to divide by it.
    explicit FrequencyQuantiser(const WordHistogram& histogram)
        : step_(kStepPerNorm * std::sqrt(squaredNorm(histogram))) {}

    /// Large quotients wrap, as they do in every stored database, but never to the 0 that would drop the word.
    [[nodiscard]] uint8_t operator()(float weight) const {
        const auto quotient = saturateCast<uint32_t>(weight / step_);
        // The cast keeps the low 8 bits. A single word of weight 1 has the quotient 5000 and gets
        // 136; each of four such words has 2500 and gets 196.
        const auto frequency = static_cast<uint8_t>(quotient);
        return frequency == 0 && quotient != 0 ? UINT8_MAX : frequency;
    }

private:
    static constexpr float kStepPerNorm = 0.0002f;

    float step_;
};

template <typename Calculator>
void install(std::unique_ptr<Calculator>& installed, std::unique_ptr<Calculator> calculator, const char* role,
             std::string_view setter) {
    if (!calculator) {
        core::log(LogLevel::kError, LogTag::kCore, __FILE__, __LINE__, setter,
                  "BagOfWords: you're trying to set null pointer as %s calculator!\n", role);
    } else if (calculator == installed) {
        core::log(LogLevel::kInfo, LogTag::kCore, __FILE__, __LINE__, setter,
                  "BagOfWords: you're trying to set the same pointer as %s calculator\n", role);
        // Both pointers own the same object at this point, and destroying the argument would
        // delete the calculator in use.
        static_cast<void>(calculator.release());  // It has its owner already.
    } else {
        installed = std::move(calculator);
    }
}

}  // namespace

/// Sums over the words that the query has in common with each document, and with the whole index.
struct BagOfWords::QueryScores {
    std::vector<float> dotProducts;
    // Covers the query's words alone, not all words of the document.
    std::vector<float> squaredDocumentNorms;
    float squaredQueryNorm = 0;

    /// Offers `best` the length of the query's projection on each matching document, times `scale`.
    void offerTo(BoundedHeap& best, float scale) const {
        for (uint32_t document = 0; document < dotProducts.size(); ++document) {
            // A positive dot product takes a document weight other than 0, so the norm below is
            // not 0. Flagged documents keep 0 and drop out here.
            if (dotProducts[document] > 0) {
                best.offerScore(scale * dotProducts[document] / std::sqrt(squaredDocumentNorms[document]), document);
            }
        }
    }
};

// `idf` and `forEachCandidate` use these two calculators without a null check, so both must exist
// from the start. The one for query frequencies may stay null.
BagOfWords::BagOfWords() {
    setIDFCalculator(std::make_unique<LogIDF>(*this));
    setTFCalculator(std::make_unique<RawTFCalculator>(*this));
}

void BagOfWords::setIDFCalculator(std::unique_ptr<IDFCalculator> calculator) {
    install(idfCalculator_, std::move(calculator), "IDF", __func__);
}

void BagOfWords::setTFCalculator(std::unique_ptr<TFCalculator> calculator) {
    install(tfCalculator_, std::move(calculator), "TF", __func__);
}

// As `install` refuses null, a calculator once set can be replaced but not removed.
void BagOfWords::setQueryTFCalculator(std::unique_ptr<QueryTFCalculator> calculator) {
    install(queryTfCalculator_, std::move(calculator), "query TF", __func__);
}

void BagOfWords::addVocabulary(std::unique_ptr<Vocabulary> vocabulary) {
    // The 0 is provisional: `assignWordIds` sets the first word id.
    records_.push_back({std::move(vocabulary), 0});
}

void BagOfWords::setVocabularies() {
    // Must come before `makeEmptyIndex`, which takes the word count from the size of this vector.
    lastDocument_.assign(assignWordIds(), 0);
    makeEmptyIndex();
    if (documentCount() > 0) {
        recalculateStatistics();
    } else {
        clearStatistics();
    }
}

uint32_t BagOfWords::assignWordIds() {
    uint32_t nextWordId = 0;
    for (VocabularyRecord& record : records_) {
        record.firstWordId = nextWordId;
        // Vocabularies of 1000 and 500 words start at 0 and 1000, and the function returns 1500.
        nextWordId += record.vocabulary->wordCount();
    }
    return nextWordId;
}

void BagOfWords::makeEmptyIndex() {
    postings_ = std::vector<PostingList>(wordCount());
}

void BagOfWords::reset(ImageSource* source) {
    if (records_.empty()) return;

    for (const VocabularyRecord& record : records_) {
        DescriptorDataset* dataset = record.vocabulary->dataset();
        if (dataset != nullptr) dataset->beforeBuild();
        train(*record.vocabulary);
        if (dataset != nullptr) dataset->afterBuild();
    }
    // With the flags gone the document count is 0, so `setVocabularies` clears the statistics
    // instead of recalculating them. It runs after the training because it reads the vocabularies'
    // word counts.
    documentFlags_.clear();
    setVocabularies();

    if (source == nullptr) return;
    for (uint32_t index = 0; index < source->count(); ++index) addImage(source->get(index));
}

void BagOfWords::train(Vocabulary& vocabulary) {
    vocabulary.build();
}

void BagOfWords::clear() {
    records_.clear();
    documentFlags_.clear();
    setVocabularies();
}

void BagOfWords::addImage(const ImageDescriptors& image) {
    if (records_.empty()) return;

    const WordHistogram histogram = wordHistogram(image);
    const FrequencyQuantiser frequencyOf(histogram);
    std::vector<WordFrequency> words;
    for (const auto& [word, weight] : histogram) {
        const uint8_t frequency = frequencyOf(weight);
        // Skipped words must not reach `advanceLastDocument`, or the next gap would count from a
        // document that has no posting. The range check covers vocabularies added since the index
        // was sized.
        if (frequency == 0 || word >= postings_.size()) continue;
        appendPosting(postings_[word], advanceLastDocument(word), frequency);
        words.push_back({word, frequency});
    }
    finishDocument(words);
}

// The document count is the number of the document being added. A word in documents 2 and 7 gives
// the gaps 2, counted from the initial 0, and 5. Call it once per word and document, as a second
// call would return 0.
uint32_t BagOfWords::advanceLastDocument(uint32_t word) {
    return documentCount() - std::exchange(lastDocument_[word], documentCount());
}

void BagOfWords::finishDocument(std::span<const WordFrequency> words) {
    addDocument(words);
    // Raises the document count, so it comes last: until then the count serves as the new
    // document's number.
    documentFlags_.push_back(0);
}

// Postings and counts stay as they are and `forEachCandidate` skips the document, so clearing the
// flag brings it back in full.
void BagOfWords::setDocumentFlag(int32_t document) {
    if (document >= 0 && document < std::ssize(documentFlags_)) documentFlags_[document] |= kExcluded;
}

void BagOfWords::clearDocumentFlag(int32_t document) {
    if (document >= 0 && document < std::ssize(documentFlags_)) documentFlags_[document] &= ~kExcluded;
}

std::span<const uint16_t> BagOfWords::postingList(uint32_t word) const {
    if (word >= postings_.size()) return {};
    return postings_[word];
}

std::unique_ptr<PostingIterator> BagOfWords::postingsBegin(uint32_t word) const {
    return std::make_unique<PostingListIterator>(word, postingList(word), 0);
}

std::unique_ptr<PostingIterator> BagOfWords::postingsEnd(uint32_t word) const {
    return std::make_unique<PostingListIterator>(word, postingList(word), postingList(word).size());
}

WordHistogram BagOfWords::wordHistogram(const ImageDescriptors& image) const {
    constexpr int kWordsPerDescriptor = 1;
    constexpr float kWordRadius = 0.15f;

    WordHistogram histogram;
    // Descriptor groups and vocabularies pair up by position; a surplus of either is ignored.
    for (size_t i = 0; i < std::min(records_.size(), image.groups.size()); ++i) {
        for (const ByteDescriptor descriptor : image.groups[i]) {
            for (const auto& [word, weight] : records_[i].softQuantise(descriptor, kWordsPerDescriptor, kWordRadius)) {
                // Assigns rather than adds, so ten descriptors on one word weigh no more than one.
                histogram[word] = weight;
            }
        }
    }
    return histogram;
}

BagOfWords::QueryScores BagOfWords::scoreDocuments(const ImageDescriptors& query) const {
    const WordHistogram histogram = wordHistogram(query);
    const FrequencyQuantiser frequencyOf(histogram);

    QueryScores scores{std::vector<float>(documentCount()), std::vector<float>(documentCount())};
    for (const auto& [word, weight] : histogram) {
        // A word without postings, or beyond the index, is left out of the query's norm too, so it
        // does not lower the scores.
        if (postingList(word).empty()) continue;

        const float wordIdf = idf(word);
        const float queryTf = queryTfCalculator_ ? queryTfCalculator_->tf(weight) : frequencyOf(weight);
        const float queryWeight = queryTf * wordIdf;
        scores.squaredQueryNorm += queryWeight * queryWeight;
        forEachCandidate(word, [&](uint32_t document, float tf) {
            const float documentWeight = tf * wordIdf;
            scores.dotProducts[document] += queryWeight * documentWeight;
            scores.squaredDocumentNorms[document] += documentWeight * documentWeight;
        });
    }
    return scores;
}

uint32_t BagOfWords::findBestMatch(const ImageDescriptors& query) const {
    BoundedHeap best(1, -1);
    // The query's norm is the same for all documents and cannot change their order, so it is not
    // divided out.
    scoreDocuments(query).offerTo(best, 1);
    return best.entries.empty() ? 0 : best.entries.front().index;
}

void BagOfWords::findTopK(const ImageDescriptors& query, BoundedHeap& best, GeometricVerifier*) const {
    const QueryScores scores = scoreDocuments(query);
    // The norm is 0 when no query word has postings or all weights are 0, and nothing is offered
    // then. Take query weights 3 and 4 and a document that has just the second word, with weight
    // 2: the dot product 8 over the norm 2 gives 4, and the scale 1/5 makes it 0.8.
    if (scores.squaredQueryNorm > 0) scores.offerTo(best, 1 / std::sqrt(scores.squaredQueryNorm));
}

float BagOfWords::matchScore(const ImageDescriptors&, uint32_t, GeometricVerifier*) const {
    return 0;
}

// Uses the histogram weights without idf or quantised frequencies, so the stored documents have no
// influence. Images with 4 and 9 words of weight 1 that share 3 give 3 / sqrt(36) = 0.5.
float BagOfWords::cosineSimilarity(const ImageDescriptors& first, const ImageDescriptors& second) const {
    const WordHistogram a = wordHistogram(first);
    const WordHistogram b = wordHistogram(second);
    float dotProduct = 0;
    for (const auto& [word, weight] : a) {
        if (const auto shared = b.find(word); shared != b.end()) dotProduct += weight * shared->second;
    }
    const float squaredNorms = squaredNorm(a) * squaredNorm(b);
    return squaredNorms > 0 ? dotProduct / std::sqrt(squaredNorms) : 0;
}

std::vector<std::map<uint32_t, float>> BagOfWords::documentSimilarities() const {
    std::vector<std::map<uint32_t, float>> similarities(documentCount());
    std::vector<float> squaredNorms(documentCount());
    std::vector<std::pair<uint32_t, float>> earlierTerms;
    for (uint32_t word = 0; word < wordCount(); ++word) {
        const float wordIdf = idf(word);
        // Such a word would add entries of similarity 0, and documents with no other words would
        // then divide by a norm of 0.
        if (wordIdf == 0) continue;

        earlierTerms.clear();
        forEachPosting(word, [&](const Posting& posting) {
            const float tf = tfCalculator_->tf(posting);
            squaredNorms[posting.document] += tf * tf * wordIdf * wordIdf;
            // Pairs each posting with those before it in the word's list, so the work grows with
            // the square of the list's length. Postings for documents 1, 4 and 6 add to the pairs
            // (1, 4), (1, 6) and (4, 6).
            for (const auto& [earlier, earlierTf] : earlierTerms) {
                similarities[earlier][posting.document] += earlierTf * tf * wordIdf * wordIdf;
            }
            // Appended after the loop so that a document is not paired with itself.
            earlierTerms.emplace_back(posting.document, tf);
        });
    }
    // The norms are complete only after the last word, so the division has to wait until here.
    // They cover all words of a document, unlike those in `scoreDocuments`.
    for (uint32_t document = 0; document < documentCount(); ++document) {
        for (auto& [later, similarity] : similarities[document]) {
            similarity /= std::sqrt(squaredNorms[document] * squaredNorms[later]);
        }
    }
    return similarities;
}

}  // namespace kelm
