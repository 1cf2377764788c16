/*
 * Keeps a cache of statistics over word postings: one entry per document, one per word, and two
 * overall means. addDocument extends it with running means and reads no postings, whereas
 * recalculateStatistics clears it and rebuilds it in one walk over them. Lookups such as
 * wordMeanFrequency use the cache while it is valid and otherwise count postings. Entries are
 * found by position, so documents must be added in the order of their numbers.
 */
#include "retrieval/weighting/IBoWStatistics.h"

#include "core/Log.h"

namespace kelm {
namespace {

float mean(uint64_t sum, uint64_t count) {
    return count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 0;
}

/// The mean of `count` values and one more.
float meanWith(float previousMean, uint64_t count, uint32_t value) {
    // A mean of 2 over three values, joined by a 6, gives (2 * 3 + 6) / 4 = 3. With a count of 0
    // the value itself results.
    return (previousMean * static_cast<float>(count) + static_cast<float>(value)) / static_cast<float>(count + 1);
}

template <typename Statistics>
Statistics entryOrZeros(const std::vector<Statistics>& entries, uint32_t index) {
    return index < entries.size() ? entries[index] : Statistics{};
}

struct Tally {
    uint64_t frequencySum = 0;
    uint32_t postingCount = 0;

    void add(const Posting& posting) {
        frequencySum += posting.frequency;
        ++postingCount;
    }

    [[nodiscard]] float meanFrequency() const { return mean(frequencySum, postingCount); }
};

Tally tallyOfWord(const IBoWStatistics& statistics, uint32_t word) {
    Tally tally;
    statistics.forEachPosting(word, [&](const Posting& posting) { tally.add(posting); });
    return tally;
}

}  // namespace

void IBoWStatistics::addDocument(std::span<const WordFrequency> words) {
    // Makes room first, because the loop indexes the cached words directly.
    cacheNewWords();

    uint32_t length = 0;
    for (const auto& [word, frequency] : words) {
        WordStatistics& entry = cache_.words[word];
        // The mean needs the document frequency from before this document, so the increment comes
        // after it.
        entry.meanFrequency = meanWith(entry.meanFrequency, entry.documentFrequency, frequency);
        ++entry.documentFrequency;
        length += frequency;
    }
    // Each word listed adds one posting, so three words in a database of ten raise the mean by
    // 0.3.
    cache_.meanDocumentFrequency += mean(words.size(), cache_.words.size());
    cache_.meanDocumentLength = meanWith(cache_.meanDocumentLength, cache_.documents.size(), length);
    cache_.documents.push_back({length, mean(length, words.size())});
    cache_.valid = true;
}

void IBoWStatistics::cacheNewWords() {
    const size_t cachedWordCount = cache_.words.size();
    if (cachedWordCount >= wordCount()) return;
    cache_.words.resize(wordCount());
    // The postings stay the same but are spread over more words: a mean of 2 over 100 words
    // becomes 0.5 over 400. The early return ensures that the divisor is above 0.
    cache_.meanDocumentFrequency *= static_cast<float>(cachedWordCount) / static_cast<float>(wordCount());
}

void IBoWStatistics::recalculateStatistics() {
    clearStatistics();
    if (documentCount() == 0 || wordCount() == 0) {
        KELM_LOG(Info, Core, "IBoWStatistics::calculateAllStatistics : nothing to calculate!");
        return;
    }

    std::vector<Tally> documents(documentCount());
    uint64_t postingCount = 0;
    uint64_t totalLength = 0;
    for (uint32_t word = 0; word < wordCount(); ++word) {
        Tally tally;
        forEachPosting(word, [&](const Posting& posting) {
            tally.add(posting);
            // The same posting counts for its word and for its document, so one walk serves both.
            // The document number must be below documentCount().
            documents[posting.document].add(posting);
        });
        cache_.words.push_back({tally.postingCount, tally.meanFrequency()});
        postingCount += tally.postingCount;
        totalLength += tally.frequencySum;
    }
    // A document's tally is complete only after the last word, so these entries follow the walk. A
    // document without postings gets zeros.
    for (const Tally& tally : documents) {
        cache_.documents.push_back({static_cast<uint32_t>(tally.frequencySum), tally.meanFrequency()});
    }
    cache_.meanDocumentFrequency = mean(postingCount, wordCount());
    cache_.meanDocumentLength = mean(totalLength, documentCount());
    cache_.valid = true;
}

uint32_t IBoWStatistics::documentLength(uint32_t document) const {
    // There is no fallback to the postings here: they are reached by word, so a single document
    // would take a walk over all of them.
    return entryOrZeros(cache_.documents, document).length;
}

float IBoWStatistics::documentMeanFrequency(uint32_t document) const {
    return entryOrZeros(cache_.documents, document).meanFrequency;
}

float IBoWStatistics::wordMeanFrequency(uint32_t word) const {
    return valid() ? entryOrZeros(cache_.words, word).meanFrequency : meanFrequency(word);
}

uint32_t IBoWStatistics::wordDocumentFrequency(uint32_t word) const {
    return valid() ? entryOrZeros(cache_.words, word).documentFrequency : documentFrequency(word);
}

float IBoWStatistics::meanDocumentFrequency() const {
    return valid() ? cache_.meanDocumentFrequency : averageDocumentFrequency();
}

float IBoWStatistics::meanDocumentLength() const {
    return valid() ? cache_.meanDocumentLength : averageDocumentLength();
}

float IBoWStatistics::meanFrequency(uint32_t word) const {
    return tallyOfWord(*this, word).meanFrequency();
}

uint32_t IBoWStatistics::documentFrequency(uint32_t word) const {
    return tallyOfWord(*this, word).postingCount;
}

float IBoWStatistics::averageDocumentFrequency() const {
    uint64_t sum = 0;
    // Goes through the cached lookup, so the postings are walked only while the cache is invalid.
    for (uint32_t word = 0; word < wordCount(); ++word) sum += wordDocumentFrequency(word);
    return mean(sum, wordCount());
}

float IBoWStatistics::averageDocumentLength() const {
    uint64_t sum = 0;
    // Summing by word gives the same total as summing document lengths, since each posting's
    // frequency is counted once either way.
    for (uint32_t word = 0; word < wordCount(); ++word) sum += tallyOfWord(*this, word).frequencySum;
    return mean(sum, documentCount());
}

}  // namespace kelm
