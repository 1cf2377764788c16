#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "retrieval/Posting.h"

namespace kelm {

struct WordFrequency {
    uint32_t word = 0;
    uint32_t frequency = 0;
};

/// What the weighting schemes know of a database: its postings, and statistics of them that are kept up to date as
/// documents arrive. A word's document frequency is the number of its postings, a document's length the sum of its
/// frequencies, and the mean of nothing is 0.
///
/// Calculators refer to this object, so it is neither copied nor moved.
class IBoWStatistics {
public:
    IBoWStatistics(const IBoWStatistics&) = delete;
    IBoWStatistics& operator=(const IBoWStatistics&) = delete;
    virtual ~IBoWStatistics() = default;

    [[nodiscard]] virtual uint32_t documentCount() const = 0;
    [[nodiscard]] virtual uint32_t wordCount() const = 0;

    /// A word that the database does not know has no postings.
    [[nodiscard]] virtual std::unique_ptr<PostingIterator> postingsBegin(uint32_t word) const = 0;
    [[nodiscard]] virtual std::unique_ptr<PostingIterator> postingsEnd(uint32_t word) const = 0;

    template <typename Visitor>
    void forEachPosting(uint32_t word, Visitor visit) const {
        const std::unique_ptr<PostingIterator> end = postingsEnd(word);
        for (auto posting = postingsBegin(word); !posting->equals(*end); posting->advance()) visit(posting->current());
    }

    /// Rebuilds the cache from the postings. Without documents or words it logs that and leaves the cache invalid.
    void recalculateStatistics();

    /// Whether the cache covers every document.
    [[nodiscard]] bool valid() const { return cache_.valid; }

    /// From the cache; 0 for a document that it does not hold.
    [[nodiscard]] uint32_t documentLength(uint32_t document) const;
    [[nodiscard]] float documentMeanFrequency(uint32_t document) const;

    /// From the cache while it is valid, and otherwise from the postings.
    [[nodiscard]] float wordMeanFrequency(uint32_t word) const;
    [[nodiscard]] uint32_t wordDocumentFrequency(uint32_t word) const;
    [[nodiscard]] float meanDocumentFrequency() const;
    [[nodiscard]] float meanDocumentLength() const;

    /// The same four, computed at every call.
    [[nodiscard]] float meanFrequency(uint32_t word) const;
    [[nodiscard]] uint32_t documentFrequency(uint32_t word) const;
    [[nodiscard]] float averageDocumentFrequency() const;
    [[nodiscard]] float averageDocumentLength() const;

protected:
    IBoWStatistics() = default;

    /// Accounts for the next document. Its words are distinct and below `wordCount()`.
    void addDocument(std::span<const WordFrequency> words);

    void clearStatistics() { cache_ = {}; }

private:
    struct DocumentStatistics {
        uint32_t length = 0;
        float meanFrequency = 0;
    };

    struct WordStatistics {
        uint32_t documentFrequency = 0;
        float meanFrequency = 0;
    };

    struct Cache {
        bool valid = false;
        std::vector<DocumentStatistics> documents;
        std::vector<WordStatistics> words;
        float meanDocumentFrequency = 0;
        float meanDocumentLength = 0;
    };

    void cacheNewWords();

    Cache cache_;
};

}  // namespace kelm
