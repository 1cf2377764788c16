/*
 * Checks the posting list code, the statistics kept over it, and the weights computed from those
 * statistics. Corpus turns plain lists of word frequencies into posting lists and feeds the same
 * documents to the IBoWStatistics base, so expected values can be worked out by hand. The inverse
 * document frequency and term frequency classes then read their counts and lengths from a Corpus.
 * Log capture shows which replaced parameters are reported.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gmock/gmock.h>

#include "retrieval/PostingList.h"
#include "retrieval/weighting/InverseDocumentFrequency.h"
#include "retrieval/weighting/TermFrequency.h"
#include "support/LogCapture.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::Field;
using testing::IsEmpty;
using testing::StartsWith;

using Document = std::vector<WordFrequency>;

/// A database whose frequencies are given outright.
class Corpus : public IBoWStatistics {
public:
    // A posting stores the gap from the word's previous document, and last_ starts at 0, so the
    // first gap is the document index itself. A word may occur once per document, with a frequency
    // of at most 255, since the posting keeps one byte of it.
    Corpus(uint32_t words, const std::vector<Document>& documents) : lists_(words), last_(words) {
        for (const Document& document : documents) {
            for (const auto& [word, frequency] : document) {
                appendPosting(lists_[word], documents_ - last_[word], static_cast<uint8_t>(frequency));
                last_[word] = documents_;
            }
            addDocument(document);
            ++documents_;
        }
    }

    using IBoWStatistics::clearStatistics;

    uint32_t documentCount() const override { return documents_; }
    uint32_t wordCount() const override { return static_cast<uint32_t>(lists_.size()); }
    std::unique_ptr<PostingIterator> postingsBegin(uint32_t word) const override {
        return std::make_unique<PostingListIterator>(word, lists_[word], 0);
    }
    std::unique_ptr<PostingIterator> postingsEnd(uint32_t word) const override {
        // The end is the position one past the last entry, so an empty list begins at its end.
        return std::make_unique<PostingListIterator>(word, lists_[word], lists_[word].size());
    }

private:
    std::vector<PostingList> lists_;
    std::vector<uint32_t> last_;
    uint32_t documents_ = 0;
};

TEST(PostingList, CodesGapsOfEverySize) {
    // An entry has the gap in its upper byte and the frequency in its lower. An upper byte of 0xFF
    // means that the gap follows in 16-bit parts, where 0xFFFF adds 65535 and goes on: 200000 is 3
    // * 65535 + 3395, and 65535 itself needs a closing 0.
    const struct {
        uint32_t gap;
        PostingList entries;
    } kCases[] = {
        {1, {0x0107}},
        {254, {0xFE07}},
        {255, {0xFF07, 0x00FF}},
        {65535, {0xFF07, 0xFFFF, 0}},
        {200000, {0xFF07, 0xFFFF, 0xFFFF, 0xFFFF, 3395}},
    };
    for (const auto& [gap, entries] : kCases) {
        SCOPED_TRACE(gap);
        PostingList list;
        appendPosting(list, gap, 7);
        EXPECT_EQ(list, entries);
        appendPosting(list, gap, 255);
        EXPECT_TRUE(isValidPostingList(list, 2 * gap + 1, 2 * gap));

        PostingListIterator posting(0, list, 0);
        const PostingListIterator end(0, list, list.size());
        // The clone must keep its place when the iterator it came from moves on.
        const auto first = posting.clone();
        posting.advance();
        EXPECT_EQ(first->current(), (Posting{gap, 7}));
        EXPECT_EQ(posting.current(), (Posting{2 * gap, 255}));
        EXPECT_FALSE(posting.equals(end));
        posting.advance();
        EXPECT_TRUE(posting.equals(end));
    }
}

TEST(PostingList, RecognisesUnsoundLists) {
    // The stated last document agrees with the list in the first three cases, so the named fault
    // alone can cause the refusal. A gap of 0 is allowed for document 0 at the start, but later it
    // repeats a document. An empty list must state 0.
    const struct {
        const char* fault;
        PostingList list;
        uint32_t lastDocument;
    } kCases[] = {
        {"frequency 0", {0x0100}, 1},
        {"repeated document", {0x0107, 0x0007}, 1},
        {"document beyond the count", {0x0A07}, 10},
        {"cut-off escape", {0x0107, 0xFF07}, 1},
        {"another last document", {0x0107}, 2},
        {"last document of an empty list", {}, 2},
    };
    for (const auto& [fault, list, last] : kCases) EXPECT_FALSE(isValidPostingList(list, 10, last)) << fault;
    EXPECT_TRUE(isValidPostingList({}, 0, 0));
}

TEST(IBoWStatistics, RunningRecalculatedAndOnDemandValuesEqualAPlainCount) {
    constexpr uint32_t kWords = 12;      // The last never occurs.
    constexpr uint32_t kDocuments = 50;  // The first is empty.
    test::TestRandom random;
    std::vector<Document> documents(kDocuments);
    // Float sums stay exact here: at most 49 * 11 * 255 = 137445, far below 2^24.
    std::vector<float> wordSums(kWords), wordPostings(kWords), lengths(kDocuments);
    float postings = 0;
    float totalLength = 0;
    for (uint32_t document = 1; document < kDocuments; ++document) {
        for (uint32_t word = 0; word + 1 < kWords; ++word) {
            if (random.integer(0, 2) != 0) continue;
            const uint32_t q = random.integer(1, 255);
            documents[document].push_back({word, q});
            for (float* sum : {&wordSums[word], &lengths[document], &totalLength}) *sum += q;
            ++wordPostings[word];
            ++postings;
        }
    }

    Corpus corpus(kWords, documents);
    // Without the cache, word counts and means are still found from the postings, but document
    // lengths and their means read as 0. The divisors of at least 1 give 0 for the unused word and
    // the empty document.
    const auto expectCounts = [&](bool cached) {
        EXPECT_EQ(corpus.valid(), cached);
        EXPECT_NEAR(corpus.meanDocumentFrequency(), postings / kWords, 1e-3);
        EXPECT_NEAR(corpus.meanDocumentLength(), totalLength / kDocuments, 1e-2);
        for (uint32_t word = 0; word < kWords; ++word) {
            EXPECT_EQ(corpus.wordDocumentFrequency(word), wordPostings[word]);
            EXPECT_NEAR(corpus.wordMeanFrequency(word), wordSums[word] / std::max(wordPostings[word], 1.0f), 1e-2);
        }
        for (uint32_t document = 0; document < kDocuments; ++document) {
            const float length = cached ? lengths[document] : 0;
            EXPECT_EQ(corpus.documentLength(document), length);
            EXPECT_EQ(corpus.documentMeanFrequency(document), length / std::max<size_t>(documents[document].size(), 1));
        }
    };
    expectCounts(true);
    corpus.clearStatistics();
    expectCounts(false);
    corpus.recalculateStatistics();
    expectCounts(true);
    EXPECT_EQ(corpus.wordDocumentFrequency(kWords), 0u);
    EXPECT_EQ(corpus.documentLength(kDocuments), 0u);
}

TEST(IBoWStatistics, HasNothingToCalculateWithoutWordsOrDocuments) {
    // One empty document but no words; the other corpus has three words but no documents.
    Corpus withoutWords(0, {{}});
    Corpus withoutDocuments(3, {});
    for (Corpus* corpus : {&withoutWords, &withoutDocuments}) {
        EXPECT_EQ(corpus->meanDocumentFrequency(), 0);
        const test::LogCapture log;
        corpus->recalculateStatistics();
        EXPECT_THAT(log.infos(), ElementsAre("IBoWStatistics::calculateAllStatistics : nothing to calculate!"));
        EXPECT_FALSE(corpus->valid());
        EXPECT_EQ(corpus->meanDocumentFrequency(), 0);
        EXPECT_EQ(corpus->meanDocumentLength(), 0);
    }
}

TEST(InverseDocumentFrequency, FallsWithTheShareOfDocuments) {
    std::vector<Document> documents(9);
    // Of nine documents, word 0 is in three, word 1 in five and word 2 in none. The expected
    // values are ln(10 / 3) = 1.2040 and ln((9 - 3) / 3) = 0.6931. For word 1 the second formula
    // would give ln(4 / 5), below zero, and the result is 0; an unused word also gets 0.
    for (int i = 0; i < 5; ++i) documents[i] = i < 3 ? Document{{0, 1}, {1, 1}} : Document{{1, 1}};
    const Corpus corpus(3, documents);

    EXPECT_NEAR(LogIDF(corpus).idf(0), 1.2040, 1e-4);
    EXPECT_NEAR(ProbabilisticIDF(corpus).idf(0), 0.6931, 1e-4);
    EXPECT_EQ(ProbabilisticIDF(corpus).idf(1), 0);
    EXPECT_EQ(LogIDF(corpus).idf(2), 0);
    EXPECT_EQ(ProbabilisticIDF(corpus).idf(2), 0);
    EXPECT_EQ(LpNormIDF(corpus, 2, 0).idf(2), 0);
}

TEST(InverseDocumentFrequency, LpNormSumsPowersWithOrWithoutItsTable) {
    const Corpus corpus(2, {{{0, 2}, {1, 4}}, {{0, 6}}, {{1, 3}}});
    // Three documents of mean length 5, with word 0 occurring 2 and 6 times in documents of length
    // 6. For p = 2 the divisor is 6 * 4 + 6 * 36 = 240, and the result about 0.0958.
    const auto expected = [](double p) {
        return std::log(3 * std::log(5.0) * 5 / (6 * std::pow(2, p) + 6 * std::pow(6, p)) + 1);
    };
    const test::LogCapture log;
    // With a table of 4, frequency 2 lies inside the table and frequency 6 beyond it.
    for (const uint32_t tableSize : {0, 4, 256}) EXPECT_NEAR(LpNormIDF(corpus, 2, tableSize).idf(0), expected(2), 1e-6);
    EXPECT_NEAR(LpNormIDF(corpus, 0, 4).idf(0), expected(3.5), 1e-6);
    EXPECT_THAT(log.lines(), IsEmpty());
    // Zero selects the default of 3.5 silently; a negative p gets the same default but logs an
    // error.
    EXPECT_NEAR(LpNormIDF(corpus, -2, 4).idf(0), expected(3.5), 1e-6);
    EXPECT_THAT(log.errors(), ElementsAre("LpNormIDF constructor: parameter p must be greater than 0!\n"));
}

TEST(TermFrequency, FollowsEachScheme) {
    // Lengths 4, 2 and 6; mean frequencies 2, 1 and 6.
    const Corpus corpus(2, {{{0, 2}, {1, 2}}, {{0, 1}, {1, 1}}, {{0, 6}}});

    EXPECT_EQ(RawTFCalculator(corpus).tf({0, 7}), 7);
    EXPECT_EQ(BinaryTFCalculator(corpus).tf({0, 7}), 1);
    EXPECT_EQ(BinaryTFCalculator(corpus).tf({0, 0}), 0);
    EXPECT_EQ(LogTFCalculator(corpus).tf({0, 0}), 1);
    // 1 + ln 2. The average scheme divides this by 1 + ln of the document's mean frequency.
    EXPECT_NEAR(LogTFCalculator(corpus).tf({0, 2}), 1.6931, 1e-4);
    EXPECT_NEAR(LogAverageTFCalculator(corpus).tf({0, 1}), 1 / 1.6931, 1e-4);
    EXPECT_NEAR(LogAverageTFCalculator(corpus).tf({1, 2}), 1.6931, 1e-4);
    // The mean length is 4, equal to that of document 0, so the length factor is 1 and the result
    // 2 * 2.6 / (2 + 1.6). Document 2 below has the factor 0.5 + 0.5 * 6 / 4 = 1.25.
    EXPECT_NEAR(BM25DocTFCalculator(corpus, 1.6f, 0.75f).tf({0, 2}), 1.4444, 1e-4);
    EXPECT_NEAR(BM25DocTFCalculator(corpus, 2, 0.5f).tf({2, 6}), 6 * 3 / (6 + 2 * 1.25), 1e-4);
    EXPECT_NEAR(BM25QueryTFCalculator(3).tf(2), 1.6, 1e-4);
}

TEST(TermFrequency, BM25ReplacesBadParametersAndLogsAllButZero) {
    const Corpus corpus(1, {{{0, 2}}, {{0, 6}}});
    // Document 1 has length 6 against a mean of 4. At the mean length b would cancel out, and a
    // wrong replacement for it would go unnoticed.
    const auto tf = [&](float k1, float b) { return BM25DocTFCalculator(corpus, k1, b).tf({1, 6}); };
    const test::LogCapture log;
    EXPECT_EQ(tf(0, 0.5f), tf(1.6f, 0.5f));
    EXPECT_EQ(BM25QueryTFCalculator(0).tf(2), BM25QueryTFCalculator(1.6f).tf(2));
    EXPECT_THAT(log.lines(), IsEmpty());

    EXPECT_EQ(tf(-1, 2), tf(1.6f, 0.75f));
    EXPECT_EQ(BM25QueryTFCalculator(-1).tf(2), BM25QueryTFCalculator(1.6f).tf(2));
    EXPECT_THAT(log.errors(), ElementsAre("BM25DocTFCalculator constructor: parameter kK1 must be greater than 0!",
                                          "BM25DocTFCalculator constructor: parameter kB must be between 0 and 1!",
                                          "BM25QueryTFCalculator constructor: parameter kK3 must be greater than 0!"));
    const auto from = [](const char* function) {
        return Field(&test::LogLine::prefix, AllOf(StartsWith("Core: TermFrequency"), EndsWith(function)));
    };
    EXPECT_THAT(log.lines(), ElementsAre(from("BM25DocTermFrequency "), from("BM25DocTermFrequency "),
                                         from("BM25QueryTermFrequency ")));
}

}  // namespace
}  // namespace kelm
