/*
 * Checks the byte form in which both databases are saved, and what loading does with sound,
 * foreign, cut and altered streams. The fixtures use grid vocabularies with known words, so the
 * expected bytes can be put together by hand and compared with savedForm. Hand-made streams then
 * break single agreements between counts, postings, labels and flags. The typed suite at the end
 * cuts or alters the saved form of each fixture, loads it into the same object and expects an
 * empty or a usable database.
 */
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "retrieval/clustering/ApproximateKMeansB.h"
#include "retrieval/clustering/KMeansB.h"
#include "support/ImageDatabases.h"

namespace kelm {
namespace {

using namespace std::string_literals;
using test::gridImage;
using test::GridVocabulary;
using test::loadFrom;
using test::savedForm;
using test::topK;
using testing::ElementsAre;
using testing::IsEmpty;

using Weighting = BagOfFeatures::Weighting;

// Writes each value as four bytes, lowest first, on machines of either byte order: 258 becomes 2,
// 1, 0, 0.
std::string u32(std::initializer_list<uint32_t> values) {
    std::string bytes;
    for (const uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
    }
    return bytes;
}

/// The grid's first two words, or four, in a tree.
std::unique_ptr<Vocabulary> treeVocabulary(int words) {
    // Descriptors have three bytes. With one descriptor per word and limits of 1 and 4 words, two
    // descriptors give two words and four give four. The dataset must be set before build, which
    // trains on it.
    const ApproximateKMeansB::Options options{.hierarchicalSeeding = true};
    auto vocabulary = std::make_unique<Vocabulary>(std::make_unique<ApproximateKMeansB>(3, 0, options), 1, 4, 1.0f);
    vocabulary->setDataset(std::make_unique<test::OwningDataset>(test::recordsOf(test::firstWords(words))));
    vocabulary->build();
    return vocabulary;
}

std::string formOf(const Vocabulary& vocabulary) {
    std::ostringstream stream;
    vocabulary.save(stream);
    return stream.str();
}

// The two vocabularies share one range of word ids: 0 and 1 belong to the first, 2 to 5 to the
// second. The second image has one descriptor set for each, so its sets {1} and {0, 1, 3} become
// words 1, 2, 3 and 5.
struct SmallBagOfWords : BagOfWords {
    SmallBagOfWords() {
        addVocabulary(treeVocabulary(2));
        addVocabulary(treeVocabulary(4));
        setVocabularies();
        addImage(gridImage({1}));
        addImage(test::OwningImage({test::recordsOf({1}), test::recordsOf({0, 1, 3})}));
        setDocumentFlag(0);
    }
};

/// Two words, of which the first has a code index.
struct SmallBagOfFeatures : BagOfFeatures {
    SmallBagOfFeatures()
        : BagOfFeatures(std::make_unique<test::DetailIndex>(4), std::make_unique<GridVocabulary>(0), Weighting::Product,
                        true) {
        auto vocabulary = std::make_unique<GridVocabulary>(2);
        vocabulary->setDataset(std::make_unique<test::OwningDataset>(test::recordsOf({0, 0})));
        addVocabulary(std::move(vocabulary));
        // Document 0 has three features on two words, document 1 has none and document 2 has one.
        // Each pair is a word and the detail that becomes its code; the last argument is the
        // label.
        test::ImageList source({gridImage({{0, 5}, {0, 6}, {1, 7}}, 9), gridImage({}, -1), gridImage({{0, 8}}, 9)});
        reset(&source);
        setDocumentFlag(1);
    }
};

TEST(BagOfWordsStream, HoldsCountsVocabulariesPostingsAndFlags) {
    // Six 32-bit counts of zero: documents, words, vocabularies, posting lists, last documents and
    // flags.
    EXPECT_EQ(savedForm(BagOfWords()), std::string(24, '\0'));

    const SmallBagOfWords database;
    const std::string name = u32({18}) + "ApproximateKMeansB\3";
    const std::string second = u32({1}) + "\xC4\1";  // Gap 1, and 2500 mod 256 for an image of four words.
    // After the three head counts come the vocabularies, then for each of the six words its number
    // of postings and their 16-bit entries, then the last document of each word and a flag byte
    // per document. Words 0 and 4 have no postings and store 0 as last document. The s suffix
    // keeps zero bytes, at which a plain literal would end.
    const std::string bytes = u32({2, 6, 2}) + name + u32({2}) + formOf(*treeVocabulary(2)) + name + u32({4}) +
                              formOf(*treeVocabulary(4)) + u32({6, 0, 2}) + "\x88\0\xC4\1"s + second + second +
                              u32({0}) + second + u32({6, 0, 1, 1, 1, 0, 1}) + u32({2}) + "\1\0"s;
    EXPECT_EQ(savedForm(database), bytes);

    BagOfWords loaded;
    ASSERT_TRUE(loadFrom(loaded, bytes));
    EXPECT_EQ(savedForm(loaded), bytes);
    EXPECT_EQ(loaded.records()[1].firstWordId, 2u);
    EXPECT_EQ(loaded.meanDocumentLength(), database.meanDocumentLength());
    EXPECT_EQ(topK(loaded, gridImage({1}), 2), topK(database, gridImage({1}), 2));

    // Loaded vocabularies have no dataset, and keep their words.
    loaded.reset(nullptr);
    EXPECT_EQ(loaded.wordCount(), 6u);
}

TEST(BagOfWordsStream, RefusesOtherClusterings) {
    BagOfWords database;
    database.addVocabulary(std::make_unique<GridVocabulary>(2));
    database.setVocabularies();
    database.addImage(gridImage({1}));
    std::ostringstream stream;
    // Saving stops after the clustering's name, so a failed save leaves a partial form in the
    // stream, and loading refuses that too.
    EXPECT_FALSE(database.save(stream));
    EXPECT_EQ(stream.str(), u32({1, 2, 1, 7}) + "KMeansB");
    EXPECT_FALSE(loadFrom(database, stream.str()));
}

TEST(BagOfWordsStream, SavesAtMost255VocabulariesAlone) {
    BagOfWords database;
    // The number of vocabularies takes one byte, so 255 is the largest that fits.
    std::string expected = "\xFF";
    for (int i = 0; i < 255; ++i) {
        database.addVocabulary(std::make_unique<GridVocabulary>(1));
        expected += "\3" + u32({1}) + "\0\0\0"s;
    }
    std::ostringstream stream;
    EXPECT_TRUE(database.saveVocabularies(stream));
    database.addVocabulary(std::make_unique<GridVocabulary>(1));
    // Nothing is written before this refusal: the stream still equals the form of the 255.
    EXPECT_FALSE(database.saveVocabularies(stream));
    EXPECT_EQ(stream.str(), expected);
}

TEST(BagOfFeaturesStream, HoldsSummariesBlocksVocabulariesCodeIndexesAndLabels) {
    EXPECT_EQ(savedForm(BagOfFeatures(nullptr, nullptr, Weighting::Blend, false)), std::string(25, '\0'));

    const SmallBagOfFeatures database;
    const std::string feature = u32({1 << 27});
    // One summary per document, with distinct words in the upper 16 bits and features in the
    // lower: 2 and 3 for document 0.
    const std::string summaries = u32({3, 2 << 16 | 3, 0, 1 << 16 | 1});
    // Word 0 has four entries, each a 32-bit value and a code byte: two features of document 0, a
    // gap of 2 that leads to document 2, and the feature there. Gaps have code 0, as does word 1,
    // which has no code index.
    const std::string blocks =
        u32({2, 4}) + feature + "\5" + feature + "\6" + u32({2}) + '\0' + feature + "\x08" + u32({1}) + feature + '\0';
    const std::string records = u32({1, 0}) + "\3" + u32({2}) + "\0\0\0\x08\0\0"s;
    const std::string codeIndexes = u32({2}) + "\1\4\0"s;
    // After the mark byte come the distinct labels with their document counts, -1 once and 9
    // twice, then the label of each document.
    const std::string labels = "\1" + u32({2, UINT32_MAX, 1, 9, 2}) + u32({3, 9, UINT32_MAX, 9});
    const std::string trailer = u32({2, 2, 0}) + u32({3}) + "\0\1\0"s;
    const std::string bytes = summaries + blocks + records + codeIndexes + labels + trailer;
    EXPECT_EQ(savedForm(database), bytes);

    // The detail index starts with 0 and labels are off, so an equal form afterwards shows that
    // both settings come from the stream.
    BagOfFeatures loaded(std::make_unique<test::DetailIndex>(0), std::make_unique<GridVocabulary>(0),
                         Weighting::Product, false);
    ASSERT_TRUE(loadFrom(loaded, bytes));
    EXPECT_EQ(savedForm(loaded), bytes);
    EXPECT_THAT(loaded.labels(), ElementsAre(9, -1, 9));
    EXPECT_EQ(topK(loaded, gridImage({{0, 7}}), 3), topK(database, gridImage({{0, 7}}), 3));

    loaded.reset(nullptr);
    EXPECT_EQ(loaded.wordCount(), 2u);
    EXPECT_EQ(loaded.codeIndex(0), nullptr);
}

TEST(BagOfFeaturesStream, RefusesWhatItCannotUse) {
    const std::string oneDocument = u32({1, 0});
    const std::string noBlocks = u32({0});
    const std::string bare = u32({0, 0}) + '\0';  // No vocabularies, code indexes or labels.
    const std::string oneFlag = u32({1}) + '\0';
    const std::string oneFeature = u32({1, 1, 1 << 27});
    // Each stream departs from a loadable one in the point its name gives. In "document beyond the
    // count", a gap of 1 leads to document 1 although document 0 is the last. In "gaps that wrap",
    // two entries of 2^31 add up to 0 in 32 bits, which agrees with the stated last document.
    const struct {
        const char* fault;
        std::string bytes;
    } kCases[] = {
        {"vocabulary without prototype", u32({0, 0, 1, 0}) + "\3" + u32({0, 0}) + '\0' + u32({0, 0})},
        {"code index without prototype", u32({0, 0, 0, 1}) + "\1\0"s + u32({0, 0})},
        {"too few labels", oneDocument + noBlocks + u32({0, 0}) + "\1" + u32({0, 0, 0}) + oneFlag},
        {"too few flags", oneDocument + noBlocks + bare + u32({0, 0})},
        {"too few last documents", oneDocument + oneFeature + bare + u32({0}) + oneFlag},
        {"another last document", oneDocument + oneFeature + bare + u32({1, 1}) + oneFlag},
        {"document beyond the count", oneDocument + u32({1, 2, 1, 1 << 27}) + bare + u32({1, 1}) + oneFlag},
        {"gaps that wrap", oneDocument + u32({1, 3, 1u << 31, 1 << 27, 1u << 31}) + bare + u32({1, 0}) + oneFlag},
    };
    // The sound stream goes first, to show that the shared pieces load and that a refusal comes
    // from the part that differs.
    BagOfFeatures database(nullptr, nullptr, Weighting::Product, false);
    EXPECT_TRUE(loadFrom(database, oneDocument + oneFeature + bare + u32({1, 0}) + oneFlag));
    for (const auto& [fault, bytes] : kCases) {
        EXPECT_FALSE(loadFrom(database, bytes)) << fault;
        EXPECT_FALSE(database.keepsLabels()) << fault;
    }
}

/// One word, for descriptors of `length` bytes.
std::unique_ptr<Vocabulary> oneWordVocabulary(uint8_t length) {
    const test::Descriptors word{std::vector<uint8_t>(length, 7)};
    return std::make_unique<Vocabulary>(std::make_unique<KMeansB>(length, test::addressesOf(word)), 1, 1, 1.0f);
}

/// An image of one feature whose descriptor is `length` bytes.
test::OwningImage imageOfLength(uint8_t length) {
    return test::OwningImage({{test::packedRecord(std::vector<uint8_t>(length, 7), test::packedWordAt(0, 0))}});
}

TEST(DatabaseStream, RefusesVocabulariesForDescriptorsOfAnotherLength) {
    BagOfFeatures stored(nullptr, oneWordVocabulary(64), Weighting::Product, false);
    stored.addVocabulary(oneWordVocabulary(64));
    test::ImageList source({imageOfLength(64)});
    stored.reset(&source);
    const std::string form = savedForm(stored);

    BagOfFeatures sameLength(nullptr, oneWordVocabulary(64), Weighting::Product, false);
    EXPECT_TRUE(loadFrom(sameLength, form));
    BagOfFeatures shorter(nullptr, oneWordVocabulary(32), Weighting::Product, false);
    EXPECT_FALSE(loadFrom(shorter, form));
    EXPECT_EQ(shorter.findBestMatch(imageOfLength(32)), BagOfFeatures::kNoMatch);

    const std::string words = savedForm(SmallBagOfWords());
    for (const uint8_t expected : {3, 2, 4}) {
        BagOfWords loaded;
        std::istringstream stream(words);
        EXPECT_EQ(loaded.load(stream, expected), expected == 3) << int{expected};
    }
}

TEST(DatabaseStream, OnlyBagOfWordsSurvivesAStreamInError) {
    std::stringstream stream;
    // No byte can be read once the failbit is set. The bag of words then keeps its two documents,
    // while the bag of features ends up empty.
    stream.setstate(std::ios::failbit);
    SmallBagOfWords words;
    SmallBagOfFeatures features;
    EXPECT_FALSE(words.load(stream));
    EXPECT_FALSE(features.load(stream));
    EXPECT_EQ(words.documentCount(), 2u);
    EXPECT_EQ(features.documentCount(), 0u);
}

template <typename Database>
class DamagedDatabase : public testing::Test {
protected:
    void expectEmpty() const {
        EXPECT_EQ(database_.documentCount(), 0u);
        EXPECT_EQ(database_.wordCount(), 0u);
        EXPECT_THAT(database_.records(), IsEmpty());
    }

    // Must stay ahead of bytes_, whose initialiser saves this member.
    Database database_;
    const std::string bytes_ = savedForm(database_);
};

using Databases = testing::Types<SmallBagOfWords, SmallBagOfFeatures>;
TYPED_TEST_SUITE(DamagedDatabase, Databases, );

TYPED_TEST(DamagedDatabase, SavingFailsWhenTheLastByteDoesNotFit) {
    // The inherited overflow reports end of file, so a write beyond the fixed room fails in the
    // stream.
    struct FixedBuffer : std::streambuf {
        explicit FixedBuffer(std::string& room) { setp(room.data(), room.data() + room.size()); }
    };
    std::string room(this->bytes_.size() - 1, '\0');
    FixedBuffer buffer(room);
    std::ostream stream(&buffer);
    EXPECT_FALSE(this->database_.save(stream));
}

TYPED_TEST(DamagedDatabase, EveryPrefixIsRefused) {
    for (size_t size = 0; size < this->bytes_.size(); ++size) {
        EXPECT_FALSE(loadFrom(this->database_, this->bytes_.substr(0, size))) << size;
        this->expectEmpty();
    }
}

TYPED_TEST(DamagedDatabase, AChangedByteIsRefusedOrLeavesAWorkingDatabase) {
    // Long enough for whatever descriptor length the stream claims.
    test::Descriptors records = test::recordsOf(test::firstWords(4));
    // A one-byte length can state at most 255, so the descriptor and the packed word after it stay
    // inside the record.
    for (auto& record : records) record.resize(UINT8_MAX + kPackedWordSize);
    const test::OwningImage image({records, records});

    BagOfWords& database = this->database_;
    for (size_t position = 0; position < this->bytes_.size(); ++position) {
        // A descriptor length of 3, for example, becomes 2, 11, 131 or 252.
        for (const int flip : {0x01, 0x08, 0x80, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "byte " << position << " ^ " << flip);
            std::string bytes = this->bytes_;
            bytes[position] = static_cast<char>(bytes[position] ^ flip);
            if (!loadFrom(database, bytes)) {
                this->expectEmpty();
                continue;
            }
            // A changed byte may still describe a valid database, for instance when a document
            // flag turns from 0 to 1. It must then take an image, return document indexes within
            // range and save a form that loads again.
            database.addImage(image);
            for (const auto& result : topK(database, image, 4)) EXPECT_LT(result.first, database.documentCount());
            EXPECT_EQ(database.documentSimilarities().size(), database.documentCount());
            EXPECT_TRUE(loadFrom(database, savedForm(database)));
        }
    }
}

}  // namespace
}  // namespace kelm
