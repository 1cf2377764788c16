/*
 * Checks BagOfFeatures, an index that stores the features of each word with their documents, on
 * images small enough for the scores to be worked out by hand. Images go in through addImage(),
 * which numbers them from 0 in order, and queries come back through topK(), findBestMatch() or
 * matchScore(). Words get postings only once setVocabularies() or reset() has run, so both
 * database types end their constructors with one of these calls. PreferEarly takes the place of a
 * geometric verifier and gives scores that depend on nothing but the document number.
 */
#include "retrieval/BagOfFeatures.h"

#include <cmath>

#include <gmock/gmock.h>

#include "support/ImageDatabases.h"
#include "support/LogCapture.h"

namespace kelm {
namespace {

using test::gridImage;
using test::GridVocabulary;
using test::packedWordAt;
using test::postingsOf;
using test::topK;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::FloatEq;
using testing::IsEmpty;
using testing::Key;
using testing::Pair;

using Weighting = BagOfFeatures::Weighting;

/// Four words without code indexes.
struct PlainDatabase : BagOfFeatures {
    // With labels kept, findBestMatch() lets labels compete rather than single documents, so the
    // default leaves them out.
    explicit PlainDatabase(bool keepLabels = false) : BagOfFeatures(nullptr, nullptr, Weighting::Product, keepLabels) {
        addVocabulary(std::make_unique<GridVocabulary>(4));
        setVocabularies();
    }
};

/// Four words, of which only word 0 gets a code index: 1 and 3 have too few descriptors, and training fails for 2.
struct CodedDatabase : BagOfFeatures {
    explicit CodedDatabase(uint8_t maxDistance, Weighting weighting = Weighting::Product)
        : BagOfFeatures(std::make_unique<test::DetailIndex>(maxDistance), nullptr, weighting, false) {
        auto vocabulary = std::make_unique<GridVocabulary>(4);
        // Word 0 gets two records, word 1 one, word 2 two and word 3 none. Two are enough for word
        // 0, so it is not their number that stops word 2.
        vocabulary->setDataset(std::make_unique<test::OwningDataset>(test::recordsOf({0, 1, 0, {2, 99}, 2})));
        addVocabulary(std::move(vocabulary));
        // Training reads the dataset installed above, so this has to come last. The null source
        // means that no images are added.
        reset(nullptr);
    }
};

/// Scores document d with 10 - d.
struct PreferEarly : GeometricVerifier {
    PreferEarly(bool wantsLists, int capacity) : GeometricVerifier(wantsLists, BoundedHeap(capacity, 0)) {}

    // Only the address is kept; verify() copies the lists so that a test can still read them after
    // the query has returned.
    void setCorrespondences(const CorrespondenceLists& given) override { lists = &given; }
    void verify(BoundedHeap& candidates) override {
        ++calls;
        if (lists != nullptr) listsSeen = *lists;
        // Document 1 gets 9 and document 3 gets 7, which reverses any ranking that favours later
        // documents.
        for (const auto& candidate : candidates.entries) results_.offerScore(10.0f - candidate.index, candidate.index);
    }

    // Stays null until lists are handed over, which shows whether the database built any.
    const CorrespondenceLists* lists = nullptr;
    CorrespondenceLists listsSeen;
    int calls = 0;
};

// Reads the raw entries, including those that hold a document number instead of a feature.
std::vector<uint32_t> headsOf(const FeatureBlock& block) {
    std::vector<uint32_t> heads;
    for (size_t entry = 0; entry < block.count(); ++entry) heads.push_back(block.head(entry));
    return heads;
}

TEST(BagOfFeatures, MarksWhereTheDocumentChanges) {
    constexpr uint32_t kP1 = packedWordAt(1, 2, 8), kP2 = packedWordAt(3, 4, 15), kP3 = packedWordAt(5, 6, 1);
    PlainDatabase database;
    database.addImage(gridImage({{1, 0, kP1}, {1, 0, kP2}}));
    database.addImage(gridImage({}));
    database.addImage(gridImage({{2, 0, packedWordAt(5, 6, 0)}}));
    database.addImage(gridImage({{1, 0, kP3}}));

    // Document 0 needs no marker, so its two features come first. The 3 announces document 3, and
    // the feature after it belongs to that document.
    EXPECT_THAT(headsOf(database.block(1)), ElementsAre(kP1, kP2, 3, kP3));
    // The feature went in with 0 as its third value and is stored with 1, which makes it equal to
    // kP3.
    EXPECT_THAT(headsOf(database.block(2)), ElementsAre(2, kP3));
    // The empty image took number 1, so the last image is document 3 although only three images
    // have features.
    EXPECT_THAT(postingsOf(database, 1), ElementsAre(Posting{0, 2}, Posting{3, 1}));
    EXPECT_THAT(postingsOf(database, 2), ElementsAre(Posting{2, 1}));
    EXPECT_THAT(postingsOf(database, 0), IsEmpty());
    // The words are 0 to 3, so 4 is out of range and gives an empty list rather than an error.
    EXPECT_THAT(postingsOf(database, 4), IsEmpty());
    EXPECT_EQ(database.documentLength(0), 2u);
    EXPECT_THAT(database.documentSimilarities().at(0), ElementsAre(Pair(3, FloatEq(1))));

    // A clone starts at the position of its source and moves on by itself.
    const auto copy = database.postingsBegin(1)->clone();
    copy->advance();
    EXPECT_EQ(copy->current(), (Posting{3, 1}));
}

TEST(BagOfFeatures, AnIteratorWithoutDatabaseIsLoggedAndEmpty) {
    const test::LogCapture log;
    // Without a container the iterator must still be usable: advance() does nothing harmful and
    // current() gives a default posting.
    BagOfFeatures::Impl posting(0, nullptr, 0);
    posting.advance();
    EXPECT_EQ(posting.current(), Posting{});
    EXPECT_THAT(log.errors(), ElementsAre("BagOfFeatures: trying to create iterator without container!"));
}

TEST(BagOfFeatures, AddsDocumentsWhateverTheStateOfItsVocabularies) {
    BagOfFeatures database(nullptr, nullptr, Weighting::Product, true);
    const auto image = gridImage({1}, 7);
    EXPECT_EQ(database.findBestMatch(image), BagOfFeatures::kNoMatch);
    database.addImage(image);
    database.reset(nullptr);
    database.addVocabulary(std::make_unique<GridVocabulary>(4));
    database.addImage(image);
    // Both images count, the one from before reset() too: with no vocabulary to work on, reset()
    // left that document in place.
    EXPECT_THAT(database.labels(), ElementsAre(7, 7));
    EXPECT_EQ(database.findBestMatch(image), BagOfFeatures::kNoMatch);

    database.setVocabularies();
    database.addImage(image);
    // Documents 0 and 1 were added before the index was set up and have no words, yet they keep
    // their numbers, so the new one is 2.
    EXPECT_EQ(database.findBestMatch(image), 2u);
    test::ImageList source({gridImage({1}, 8)});
    database.reset(&source);
    EXPECT_THAT(database.labels(), ElementsAre(8));
    // A reset with a source drops the three old documents and numbers from 0 again.
    EXPECT_EQ(database.findBestMatch(image), 0u);

    database.clear();
    // A vocabulary without words comes first. The document must still get its label, while word 0
    // gets no posting.
    database.addVocabulary(std::make_unique<GridVocabulary>(0));
    database.addVocabulary(std::make_unique<GridVocabulary>(4));
    database.setVocabularies();
    database.addImage(image);
    EXPECT_THAT(database.labels(), ElementsAre(7));
    EXPECT_THAT(postingsOf(database, 0), IsEmpty());
}

TEST(BagOfFeatures, WithoutCodesEveryPairOfAWordVotes) {
    PlainDatabase database;
    for (const auto& image : {gridImage({0}), gridImage({1, 1}), gridImage({1}), gridImage({1, 1})}) {
        database.addImage(image);
    }
    const test::OwningImage query({test::recordsOf({1, 1, 1, 2}), test::recordsOf({0})});
    // Word 1 occurs in three of the four documents, and the idf is log((documents + 1) /
    // occurrences).
    const float idf = std::log(5.0f / 3);

    // Five descriptors divide the scores, even the one that no vocabulary takes.
    EXPECT_THAT(topK(database, query, 4), ElementsAre(Pair(1, FloatEq(idf * 2 * 6 / 5)), Pair(2, FloatEq(idf * 3 / 5)),
                                                      Pair(3, FloatEq(idf * 2 * 6 / 5))));
    EXPECT_THAT(topK(database, query, 0), IsEmpty());
    // Documents 1 and 3 tie, and the lower number wins until it is flagged.
    EXPECT_EQ(database.findBestMatch(query), 1u);
    database.setDocumentFlag(1);
    EXPECT_EQ(database.findBestMatch(query), 3u);
    EXPECT_EQ(database.findBestMatch(gridImage({})), BagOfFeatures::kNoMatch);
}

TEST(BagOfFeatures, CodesVoteByTheirDistanceUpToTheLargest) {
    const struct {
        uint8_t maxDistance;
        // The distances from 10 are 0, 2, 4 and 5, and a vote is 1 / (1 + distance / maxDistance).
        // For a largest distance of 4, 2 gives 1 / 1.5, 4 gives 0.5, and 5 is too far. With 0,
        // only an equal code votes, and it still counts 1.
        std::vector<float> votes;
    } kCases[] = {{4, {1, 1 / 1.5f, 0.5f, 0}}, {0, {1, 0, 0, 0}}};
    for (const auto& [maxDistance, votes] : kCases) {
        CodedDatabase database(maxDistance);
        for (const uint8_t detail : {10, 12, 6, 15}) database.addImage(gridImage({{0, detail}}));

        const WordFeatures query = database.collectQueryFeatures(gridImage({{0, 10}}));
        EXPECT_THAT(database.wordVotes(query), ElementsAre(Pair(0, votes)));
        const CorrespondenceLists lists = database.correspondences(query);
        // There is one feature on each side, so a list holds one correspondence if the code voted
        // and none otherwise.
        for (size_t document = 0; document < 4; ++document) EXPECT_EQ(lists.at(document).size(), votes[document] > 0);
    }
}

TEST(BagOfFeatures, BlendingScoresASharedWordEvenWithoutAMatchingCode) {
    CodedDatabase database(4, Weighting::Blend);
    database.addImage(gridImage({{0, 50}, {0, 60}}));
    database.addImage(gridImage({{0, 14}}));
    const float idf = std::log(1.5f);
    // Both scores follow frequency * idf * (1 + sqrt(vote)) / 2. Document 0 has two features and
    // no vote, so 2 * 1 / 2 leaves the plain idf; document 1 has one feature at distance 4, so its
    // vote is 0.5.
    EXPECT_THAT(topK(database, gridImage({{0, 10}}), 2),
                ElementsAre(Pair(0, FloatEq(idf)), Pair(1, FloatEq(idf * (1 + std::sqrt(0.5f)) / 2))));
}

TEST(BagOfFeatures, WordsWithAndWithoutCodesGiveBackTheirPositions) {
    CodedDatabase database(4);
    // Training a second time must end with the same code indexes as the first.
    database.reset(nullptr);
    EXPECT_NE(database.codeIndex(0), nullptr);
    for (const uint32_t word : {1, 2, 3, 4}) EXPECT_EQ(database.codeIndex(word), nullptr);

    database.addImage(gridImage({3}));
    database.addImage(gridImage({{1, 7, packedWordAt(0, 256, 0)}, {1, 7, packedWordAt(256, 0)}, {0, 7, 0}}));
    // Entry 0 marks document 1, so entry 1 is its first feature. Word 1 has no code index, and the
    // code is 0 whatever the detail.
    EXPECT_THAT(database.block(1).code(1), ElementsAre(0));

    PreferEarly verifier(true, 2);
    const auto query = gridImage({{1, 90, packedWordAt(768, 512)}, {0, 8, packedWordAt(512, 512, 0)}});
    EXPECT_THAT(topK(database, query, 2, &verifier), ElementsAre(Pair(1, 9)));
    // A coordinate c becomes c / 1024 - 0.5, so 256 gives -0.25 and 768 gives 0.25, with the
    // document's point before the query's. Word 0 comes first because lists are filled in word
    // order. Its details 7 and 8 are close enough, while word 1 pairs 7 with 90 because it has no
    // codes.
    EXPECT_THAT(verifier.listsSeen,
                ElementsAre(IsEmpty(), ElementsAre(FieldsAre(Vector3D(-0.5f, -0.5f, 1), Vector3D(0, 0, 1)),
                                                   FieldsAre(Vector3D(-0.5f, -0.25f, 1), Vector3D(0.25f, 0, 1)),
                                                   FieldsAre(Vector3D(-0.25f, -0.5f, 1), Vector3D(0.25f, 0, 1)))));
    // matchScore() does not run a verifier that wants correspondences, so the one call counted
    // below is from topK().
    EXPECT_EQ(database.matchScore(query, 1, &verifier), 0);
    EXPECT_EQ(verifier.calls, 1);
}

TEST(BagOfFeatures, LabelsCompeteByTheirMeanScore) {
    // In units of the one idf: label -5 scores 4 and 0, and label 9 scores 3.
    PlainDatabase database(true);
    database.addImage(gridImage({0, 0}, -5));
    database.addImage(gridImage({2}, -5));
    database.addImage(gridImage({1}, 9));
    const auto query = gridImage({0, 1, 1, 1});

    // The means are 2 for label -5 and 3 for label 9, so document 2 wins although document 0 has
    // the highest score of its own.
    EXPECT_EQ(database.findBestMatch(query), 2u);
    EXPECT_THAT(topK(database, query, 2), ElementsAre(Key(0), Key(2)));
    database.setDocumentFlag(2);
    EXPECT_EQ(database.findBestMatch(query), 0u);
}

TEST(BagOfFeatures, AVerifierRescoresAsManyCandidatesAsItHasRoomForEveryTime) {
    PlainDatabase database;
    for (int features = 1; features <= 4; ++features) {
        // Document d holds word 0 d + 1 times, so plain scores rise with the document number.
        database.addImage(gridImage(std::vector<test::GridFeature>(features, 0)));
    }
    const auto query = gridImage({0, 3});
    PreferEarly verifier(false, 3);
    for (int round = 0; round < 2; ++round) {
        // The verifier has room for three, so documents 1, 2 and 3 are rescored although only two
        // are asked for. Passing on just two would give 2 and 3. Document 0 would score 10 but is
        // not among the candidates.
        EXPECT_THAT(topK(database, query, 2, &verifier), ElementsAre(Pair(1, 9), Pair(2, 8)));
        // The results must be emptied after each query, or the second round would start with the
        // scores of the first.
        EXPECT_THAT(verifier.results().entries, IsEmpty());
        EXPECT_EQ(database.matchScore(query, 3, &verifier), 7);
        EXPECT_EQ(database.matchScore(query, 10, &verifier), 0);
    }
    EXPECT_EQ(verifier.lists, nullptr);
    EXPECT_EQ(database.matchScore(query, 3, nullptr), 0);
}

}  // namespace
}  // namespace kelm
