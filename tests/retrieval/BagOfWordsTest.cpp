/*
 * Checks BagOfWords, which scores images by the TF-IDF weights of the words they share, together
 * with the soft quantisation of VocabularyRecord. Small databases have scores that can be worked
 * out by hand, and the BagOfWordsScores fixture compares random ones with a direct computation
 * over sets of words. The order of calls matters throughout: a vocabulary is added,
 * setVocabularies() or reset() sizes the index for it, and only then do images leave postings.
 * Later tests break that order on purpose, replace the calculators or retrain, and look at which
 * documents, flags and words remain.
 */
#include "retrieval/BagOfWords.h"

#include <cmath>
#include <set>

#include <gmock/gmock.h>

#include "support/ImageDatabases.h"
#include "support/LogCapture.h"

namespace kelm {
namespace {

using test::firstWords;
using test::gridImage;
using test::GridVocabulary;
using test::postingsOf;
using test::recordsOf;
using test::topK;
using testing::ElementsAre;
using testing::EndsWith;
using testing::FloatNear;
using testing::IsEmpty;
using testing::Key;
using testing::Pair;

// One vocabulary, with the index already sized, so that images can be added at once.
struct GridDatabase : BagOfWords {
    explicit GridDatabase(int words) {
        addVocabulary(std::make_unique<GridVocabulary>(words));
        setVocabularies();
    }
};

TEST(VocabularyRecord, SoftQuantisationWeighsNearerWordsMore) {
    // The 100 is the number of the record's first word, so the vocabulary's word 2 comes out as
    // 102.
    const VocabularyRecord record{std::make_unique<GridVocabulary>(4), 100};
    const uint8_t descriptor[] = {18, 0, 0};  // 2 from word 2, 6 from word 3, 10 from word 1.
    EXPECT_EQ(record.quantise(descriptor), 102u);

    // A weight is exp(-23 * (d² - nearest²) / 255²), so the nearest word has 1 before scaling. The
    // squared distances are 4, 36 and 100.
    const float second = std::exp(23.0f * (4 - 36) / 65025);
    const float third = std::exp(23.0f * (4 - 100) / 65025);
    // The scaled weights add up to the number of words asked for, here 3.
    const float scale = 3 / (1 + second + third);
    const auto weighted = [](uint32_t word, float weight) {
        return testing::FieldsAre(word, FloatNear(weight, 1e-6f));
    };
    EXPECT_THAT(record.softQuantise(descriptor, 3, 1),
                ElementsAre(weighted(102, scale), weighted(103, second * scale), weighted(101, third * scale)));
    // Asking for 0 words is treated as asking for one, which then has the whole weight of 1.
    EXPECT_THAT(record.softQuantise(descriptor, 0, 1), ElementsAre(weighted(102, 1)));
    // The limit is a squared distance in units of 255². The nearest word is at 4, beyond the 3
    // allowed, so nothing is left.
    EXPECT_THAT(record.softQuantise(descriptor, 3, 3.0f / 65025), IsEmpty());
}

TEST(BagOfWords, HistogramsRecordThePresenceOfNearWords) {
    GridDatabase database(5);
    database.addVocabulary(std::make_unique<GridVocabulary>(7));
    // The constructor sized the index for five words only, so it has to be sized again for the
    // second vocabulary.
    database.setVocabularies();
    EXPECT_EQ(database.wordCount(), 12u);

    // 98² is within 0.15 of 255², and 99² is not.
    const test::OwningImage image({recordsOf({1, 1, {2, 98}, {3, 99}}), recordsOf({6}), recordsOf({0})});
    // Word 1 occurs twice but counts once, and word 6 of the second vocabulary becomes 5 + 6 = 11.
    // The third list has no vocabulary and is ignored.
    EXPECT_THAT(database.wordHistogram(image), ElementsAre(Pair(1, 1), Pair(2, 1), Pair(11, 1)));
    // Three words against two with word 2 in common: 1 / sqrt(3 * 2).
    EXPECT_FLOAT_EQ(database.cosineSimilarity(image, gridImage({2, 4})), 1 / std::sqrt(6.0f));
    // An image without words has length zero, and the similarity is 0 rather than the result of a
    // division by it.
    EXPECT_EQ(database.cosineSimilarity(image, gridImage({})), 0);
}

TEST(BagOfWords, StoredFrequenciesWrapButNeverToZero) {
    // With n different words, each has the frequency 5000 / sqrt(n), cut to an integer and kept
    // modulo 256: 400 words give 250, and 100 give 500 - 256 = 244. For 95 and 380 words the
    // integers are 512 and 256, which would wrap to 0, and 255 is stored instead.
    for (const auto& [words, frequency] : {std::pair{400, 250u}, {100, 244u}, {25, 232u}, {95, 255u}, {380, 255u}}) {
        SCOPED_TRACE(words);
        GridDatabase database(401);
        // Takes number 0 with a word of its own, so the checks below have to name document 1.
        database.addImage(gridImage({400}));
        database.addImage(gridImage(firstWords(words)));
        EXPECT_THAT(postingsOf(database, 0), ElementsAre(Posting{1, frequency}));
        // All words of the document share one frequency, so wrapping does not change its cosine.
        EXPECT_EQ(database.findBestMatch(gridImage(firstWords(words))), 1u);
    }
}

/// Random documents beside their dense TF-IDF vectors.
class BagOfWordsScores : public testing::Test {
protected:
    static constexpr int kWords = 40;
    static constexpr uint32_t kDocuments = 30;

    BagOfWordsScores() {
        for (uint32_t document = 0; document < kDocuments; ++document) {
            documents_.push_back(randomWords());
            // The set and the image are stored under the same number, which lets the tests compare
            // them by index.
            database_.addImage(imageOf(documents_.back()));
        }
    }

    std::set<int> randomWords() {
        std::set<int> words;
        // Repeated draws collapse in the set, so an image may have fewer words than draws, but at
        // least one.
        for (int i = random_.integer(2, 9); i > 0; --i) words.insert(random_.integer(0, kWords - 1));
        return words;
    }

    static test::OwningImage imageOf(const std::set<int>& words) { return gridImage({words.begin(), words.end()}); }

    /// The squared length of the part of a TF-IDF vector that two sets of words share. All words of an image have one
    /// frequency, which cancels in a cosine.
    double sharedWeight(const std::set<int>& a, const std::set<int>& b) const {
        double sum = 0;
        for (const int word : a) {
            const auto df = std::count_if(documents_.begin(), documents_.end(), [&](auto& d) { return d.count(word); });
            // A query may contain a word that no document has; it is left out, as its idf would
            // divide by zero. The idf stays above zero even for a word in all 30 documents, log(31
            // / 30), so a sum of 0 means that no word is shared.
            if (df > 0 && b.contains(word)) sum += std::pow(std::log((kDocuments + 1.0) / df), 2);
        }
        return sum;
    }

    test::TestRandom random_;
    GridDatabase database_{kWords};
    std::vector<std::set<int>> documents_;
};

TEST_F(BagOfWordsScores, QueriesScoreTheCosineOverSharedWords) {
    for (int round = 0; round < 10; ++round) {
        const std::set<int> query = randomWords();
        std::map<uint32_t, float> scores = topK(database_, imageOf(query), kDocuments);
        std::multiset<float> ranking;
        for (uint32_t document = 0; document < kDocuments; ++document) {
            // The document's length is taken over the shared words only. The product is then S =
            // sharedWeight(query, document) and that length is sqrt(S), so S / (sqrt(S) * sqrt(Q))
            // becomes sqrt(S / Q), where Q is the query's own weight. Other words in a document do
            // not lower its score.
            const double cosine = std::sqrt(sharedWeight(query, documents_[document]) / sharedWeight(query, query));
            // This has to come before the next line, where operator[] inserts a 0 for a document
            // that is missing.
            EXPECT_EQ(scores.contains(document), cosine > 0);
            EXPECT_NEAR(scores[document], cosine, 1e-5);
            ranking.insert(scores[document]);
        }
        // Compares scores and not document numbers, because several documents may share the best
        // score.
        EXPECT_NEAR(scores[database_.findBestMatch(imageOf(query))], *ranking.rbegin(), 1e-6);

        // Ties make the choice of documents open, so both results only have to reach the second
        // best score.
        const auto second = testing::Ge(*std::next(ranking.rbegin()));
        EXPECT_THAT(topK(database_, imageOf(query), 2),
                    ElementsAre(Pair(testing::_, second), Pair(testing::_, second)));
        EXPECT_THAT(topK(database_, imageOf(query), 0), IsEmpty());
    }
}

TEST_F(BagOfWordsScores, DocumentSimilaritiesAreFullCosinesWithLaterDocuments) {
    // Flags hold documents back from queries, but the similarities must still include document 3,
    // both as a row and as a column.
    database_.setDocumentFlag(3);
    auto similarities = database_.documentSimilarities();
    ASSERT_EQ(similarities.size(), kDocuments);
    for (uint32_t i = 0; i < kDocuments; ++i) {
        for (uint32_t j = 0; j < kDocuments; ++j) {
            const std::set<int>& a = documents_[i];
            const std::set<int>& b = documents_[j];
            // Both lengths are taken over all words here, unlike in a query. Pairs with j <= i are
            // expected to be absent, so each pair is reported once, under its lower number.
            const double cosine = j > i ? sharedWeight(a, b) / std::sqrt(sharedWeight(a, a) * sharedWeight(b, b)) : 0;
            EXPECT_EQ(similarities[i].contains(j), cosine > 0);
            EXPECT_NEAR(similarities[i][j], cosine, 1e-5);
        }
    }
}

TEST(BagOfWords, TiesGoToTheLowestDocumentThatIsNotFlagged) {
    GridDatabase database(4);
    const auto query = gridImage({1, 2});
    // An empty database answers 0, so the result alone does not tell whether anything matched.
    EXPECT_EQ(database.findBestMatch(query), 0u);
    for (const auto& image : {gridImage({0}), query, query}) database.addImage(image);

    // Numbers outside 0 to 2 are ignored and must not affect the real documents.
    for (const int unknown : {-1, 3}) database.setDocumentFlag(unknown);
    EXPECT_EQ(database.findBestMatch(query), 1u);
    database.setDocumentFlag(1);
    EXPECT_EQ(database.findBestMatch(query), 2u);
    // Document 1 is flagged and document 0 shares no word with the query, so one result is left of
    // the three asked for.
    EXPECT_THAT(topK(database, query, 3), ElementsAre(Key(2)));
    database.clearDocumentFlag(1);
    EXPECT_EQ(database.findBestMatch(query), 1u);
    // No document has word 3, and the answer is 0 again.
    EXPECT_EQ(database.findBestMatch(gridImage({3})), 0u);
}

TEST(BagOfWords, UsesTheCalculatorsThatItIsGiven) {
    struct RisingIDF : IDFCalculator {
        float idf(uint32_t word) const override { return word + 1.0f; }
    };
    // Serves both interfaces, so that two negative factors can cancel when it is installed on both
    // sides.
    struct NegativeTF : TFCalculator, QueryTFCalculator {
        float tf(const Posting&) const override { return -1; }
        float tf(float) const override { return -1; }
    };
    GridDatabase database(2);
    database.addImage(gridImage({0}));
    database.addImage(gridImage({1}));
    const auto query = gridImage({0, 1});
    // The idfs are 1 and 2, so the query's squared length is 1 + 4 = 5, and the documents score
    // sqrt(1 / 5) and sqrt(4 / 5).
    const auto rising =
        ElementsAre(Pair(0, FloatNear(std::sqrt(0.2f), 1e-6f)), Pair(1, FloatNear(std::sqrt(0.8f), 1e-6f)));

    database.setIDFCalculator(std::make_unique<RisingIDF>());
    EXPECT_THAT(topK(database, query, 2), rising);
    database.setTFCalculator(std::make_unique<NegativeTF>());
    // With only the documents' side negative all scores drop below zero, and such documents are
    // not returned.
    EXPECT_THAT(topK(database, query, 2), IsEmpty());
    // The database takes ownership below; the raw pointer is kept to offer the same object a
    // second time.
    QueryTFCalculator* installed = new NegativeTF;
    database.setQueryTFCalculator(std::unique_ptr<QueryTFCalculator>(installed));
    EXPECT_THAT(topK(database, query, 2), rising);

    const test::LogCapture log;
    database.setIDFCalculator(nullptr);
    database.setTFCalculator(nullptr);
    // A second unique_ptr now holds an object that the database already owns. It has to be
    // recognised and not deleted, or the next query would use a destroyed calculator.
    database.setQueryTFCalculator(std::unique_ptr<QueryTFCalculator>(installed));
    // The null pointers were refused too, so the three calculators set earlier still apply.
    EXPECT_THAT(topK(database, query, 2), rising);
    EXPECT_THAT(log.errors(), ElementsAre("BagOfWords: you're trying to set null pointer as IDF calculator!\n",
                                          "BagOfWords: you're trying to set null pointer as TF calculator!\n"));
    EXPECT_THAT(log.infos(), ElementsAre("BagOfWords: you're trying to set the same pointer as query TF calculator\n"));
    EXPECT_THAT(log.lines().at(0).prefix, EndsWith("setIDFCalculator "));
}

TEST(BagOfWords, SkipsWordsThatTheIndexWasNotSizedFor) {
    BagOfWords database;
    database.addImage(gridImage({0}));
    // Without a vocabulary the image is not even counted as a document.
    EXPECT_EQ(database.documentCount(), 0u);

    database.addVocabulary(std::make_unique<GridVocabulary>(4));
    database.addImage(gridImage({3}));
    // The vocabulary is there, but setVocabularies() has not run: the document is counted, while
    // word 3 has no list to go into.
    EXPECT_EQ(database.documentCount(), 1u);
    EXPECT_THAT(postingsOf(database, 3), IsEmpty());
    EXPECT_THAT(topK(database, gridImage({3}), 1), IsEmpty());
}

TEST(BagOfWords, NewVocabulariesLeaveDocumentsWithoutWords) {
    GridDatabase database(2);
    database.addImage(gridImage({1}));
    database.addVocabulary(std::make_unique<GridVocabulary>(2));
    database.setVocabularies();
    // Sizing the index again discards the postings of document 0 but not its number, so the next
    // image becomes document 1.
    EXPECT_EQ(database.wordDocumentFrequency(1), 0u);

    database.addImage(test::OwningImage({{}, recordsOf({1})}));
    // Word 1 of the second vocabulary is 2 + 1 = 3. A single word has frequency 5000, stored as
    // 136.
    EXPECT_THAT(postingsOf(database, 3), ElementsAre(Posting{1, 5000 % 256}));
    EXPECT_EQ(database.documentLength(1), 5000u % 256);
    // One posting spread over four words.
    EXPECT_EQ(database.meanDocumentFrequency(), 0.25f);
}

TEST(BagOfWords, ResetTrainsWhatHasADatasetAndNumbersDocumentsAfresh) {
    struct WatchedDataset : test::OwningDataset {
        using OwningDataset::OwningDataset;
        // The two hooks record the word count around training, which shows when the vocabulary
        // gets its words.
        void beforeBuild() override { wordsSeen.push_back(vocabulary->wordCount()); }
        void afterBuild() override { wordsSeen.push_back(vocabulary->wordCount()); }

        const Vocabulary* vocabulary = nullptr;
        std::vector<uint32_t> wordsSeen;
    };
    GridDatabase database(4);
    database.addImage(gridImage({0}));
    database.setDocumentFlag(0);

    auto trained = std::make_unique<Vocabulary>(std::make_unique<KMeansB>(3, 0), 1, 100, 2.0f);
    auto dataset = std::make_unique<WatchedDataset>(recordsOf(firstWords(6)));
    // Moving the unique_ptrs does not move the objects, so this reference and the vocabulary
    // pointer below stay valid after ownership has passed on.
    const WatchedDataset& watched = *dataset;
    dataset->vocabulary = trained.get();
    trained->setDataset(std::move(dataset));
    database.addVocabulary(std::move(trained));

    test::ImageList source({gridImage({1}), gridImage({2})});
    database.reset(&source);
    // The vocabulary was empty when the build began and had three words when it ended, and it was
    // built once.
    EXPECT_THAT(watched.wordsSeen, ElementsAre(0, 3));
    EXPECT_EQ(database.wordCount(), 7u);
    EXPECT_EQ(database.documentCount(), 2u);
    // Document 0 is now the source's first image, with word 1. It is found although the old
    // document 0 was flagged, so reset() clears flags as well.
    EXPECT_THAT(topK(database, gridImage({0, 1}), 2), ElementsAre(Key(0)));

    database.reset(nullptr);
    // Resetting without a source drops the documents, and clear() then removes the vocabularies
    // too.
    EXPECT_EQ(database.documentCount(), 0u);
    EXPECT_FALSE(database.valid());
    database.clear();
    EXPECT_EQ(database.wordCount(), 0u);
    EXPECT_THAT(database.records(), IsEmpty());
}

}  // namespace
}  // namespace kelm
