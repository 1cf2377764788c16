/*
 * Runs retrieval from end to end on synthetic pictures, for both kinds of database. The fixture
 * draws pictures from shared patches and makes a disturbed view of each; the common helper trains
 * a vocabulary, indexes the pictures, saves, reloads and queries with the views. Each view must
 * lead to the index of its own picture, before and after the round trip.
 */
#include <gtest/gtest.h>

#include "retrieval/clustering/ApproximateKMeansB.h"
#include "support/ImageDatabases.h"

namespace kelm {
namespace {

/// Pictures made of a world's recurring patches, and second views of them in which every descriptor is noisy and a
/// quarter of the features are replaced by others.
class ImageRetrieval : public testing::Test {
protected:
    static constexpr int kDescriptorBytes = 16;
    static constexpr int kPatches = 400;
    static constexpr int kPictures = 300;
    static constexpr int kFeatures = 24;
    static constexpr int kNoise = 8;

    ImageRetrieval() {
        for (int picture = 0; picture < kPictures; ++picture) {
            test::Descriptors original;
            test::Descriptors view;
            for (int feature = 0; feature < kFeatures; ++feature) {
                const std::vector<uint8_t> descriptor = anyPatch();
                const uint32_t packedWord = test::packedWordAt(feature, picture, feature % 3);
                original.push_back(test::packedRecord(descriptor, packedWord));
                // Features 0, 4, 8, 12, 16 and 20 of the 24 are drawn anew; the other 18 add noise
                // to the picture's descriptor, which is itself a noisy patch. Both versions keep
                // the same packed word.
                view.push_back(test::packedRecord(
                    feature % 4 == 0 ? anyPatch() : test::noisyCopy(random_, descriptor, kNoise), packedWord));
            }
            pictures_.images.emplace_back(std::vector<test::Descriptors>{original}, picture);
            views_.emplace_back(std::vector<test::Descriptors>{view});
        }
    }

    std::vector<uint8_t> anyPatch() {
        return test::noisyCopy(random_, patches_[random_.integer(0, kPatches - 1)], kNoise);
    }

    static std::unique_ptr<Vocabulary> untrainedVocabulary() {
        const ApproximateKMeansB::Options options{.hierarchicalSeeding = true};
        auto clustering = std::make_unique<ApproximateKMeansB>(kDescriptorBytes, 0, options);
        clustering->setMaxIterations(4);
        // At four descriptors per word, the 2400 training descriptors, six for each of 400
        // patches, ask for 600 words, above the minimum of 300.
        return std::make_unique<Vocabulary>(std::move(clustering), 300, 10000, 4.0f);
    }

    void expectViewsFindTheirPictures(BagOfWords& database, BagOfWords& reloaded) {
        auto vocabulary = untrainedVocabulary();
        vocabulary->setDataset(
            std::make_unique<test::OwningDataset>(test::clusteredDescriptors(random_, patches_, 6, kNoise)));
        database.addVocabulary(std::move(vocabulary));
        // The vocabulary was added untrained and nothing here calls build, so training is left to
        // the database.
        database.reset(&pictures_);
        ASSERT_EQ(database.documentCount(), static_cast<uint32_t>(kPictures));

        const std::string bytes = test::savedForm(database);
        ASSERT_TRUE(test::loadFrom(reloaded, bytes));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary form twice.
        EXPECT_TRUE(test::savedForm(reloaded) == bytes);

        for (uint32_t picture = 0; picture < kPictures; ++picture) {
            SCOPED_TRACE(picture);
            EXPECT_EQ(database.findBestMatch(views_[picture]), picture);
            EXPECT_EQ(reloaded.findBestMatch(views_[picture]), picture);
        }
        EXPECT_EQ(test::topK(reloaded, views_[0], 10), test::topK(database, views_[0], 10));
    }

    // Must stay ahead of patches_, whose initialiser draws from it.
    test::TestRandom random_;
    const test::Descriptors patches_ = test::randomDescriptors(random_, kPatches, kDescriptorBytes);
    test::ImageList pictures_;
    std::vector<test::OwningImage> views_;
};

TEST_F(ImageRetrieval, BagOfWordsFindsOriginalsBeforeAndAfterSaving) {
    BagOfWords database;
    BagOfWords reloaded;
    expectViewsFindTheirPictures(database, reloaded);
}

TEST_F(ImageRetrieval, BagOfFeaturesFindsOriginalsBeforeAndAfterSaving) {
    const auto makeDatabase = [] {
        // The reloaded database needs prototypes of its own, because loading makes its
        // vocabularies and code indexes from them.
        return BagOfFeatures(std::make_unique<test::DetailIndex>(2 * kNoise), untrainedVocabulary(),
                             BagOfFeatures::Weighting::Blend, true);
    };
    BagOfFeatures database = makeDatabase();
    BagOfFeatures reloaded = makeDatabase();
    expectViewsFindTheirPictures(database, reloaded);
}

}  // namespace
}  // namespace kelm
