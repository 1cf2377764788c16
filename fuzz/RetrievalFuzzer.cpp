// The stored forms of retrieval: databases by words and by features, clusterings and pooled forests. A byte chooses the
// form and one the descriptor length that its prototypes expect, the next 64 bytes make the descriptors of a query, and
// the rest is the stream. What loads is queried, and must be saved as a stream that loads and is saved the same again.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "retrieval/BagOfFeatures.h"
#include "retrieval/clustering/ApproximateKMeansB.h"
#include "support/ByteForest.h"

namespace kelm::fuzz {
namespace {

using test::ByteForest;

constexpr int kQueryDescriptors = 4;
// The stream decides how many documents there are, and the work of comparing them with each other
// grows faster than their number.
constexpr uint32_t kMostDocumentsCompared = 64;

/// Codes a descriptor by its first byte; its stored form is the largest distance that matches.
class FirstByteIndex final : public WordCodeIndex {
public:
    // The clone does not take over `maxDistance_`: it starts at 0 until `load` sets it.
    std::unique_ptr<WordCodeIndex> clone() const override { return std::make_unique<FirstByteIndex>(); }
    // One byte, exactly what `load` reads back. The two must change together, or the streams of
    // `BagOfFeatures` no longer survive a round trip.
    void save(std::ostream& stream) const override { BinaryWriter(stream).write<uint8_t>(maxDistance_); }
    void load(std::istream& stream) override { maxDistance_ = BinaryReader(stream).read<uint8_t>(); }
    bool build(std::span<const uint8_t* const>, uint8_t) override { return true; }
    // The same code as `encodeQuery` gives, so a descriptor is at distance 0 from itself. Reads
    // one byte, which is there because descriptors have at least one.
    void encode(const uint8_t* descriptor, std::span<uint8_t> code) const override { code[0] = descriptor[0]; }
    void encodeQuery(const uint8_t* descriptor, std::span<uint8_t> code) const override { code[0] = descriptor[0]; }
    uint32_t distance(std::span<const uint8_t> queryCode, std::span<const uint8_t> storedCode) const override {
        // Both bytes are widened to `int` before the subtraction, so 3 and 250 give -247 and then
        // 247 instead of wrapping around. The result is at most 255.
        return static_cast<uint32_t>(std::abs(queryCode[0] - storedCode[0]));
    }
    uint32_t maxDistance() const override { return maxDistance_; }
    uint32_t codeBytes() const override { return 1; }
    uint32_t queryCodeBytes() const override { return 1; }

private:
    uint8_t maxDistance_ = 0;
};

struct Query {
    // A view of the input's bytes, which may be empty; the loops that read it check for that, as
    // they take an index modulo its size.
    std::span<const uint8_t> pattern;
    uint8_t descriptorBytes = 1;
};

/// For each vocabulary, descriptors of the length that the prototypes expect, as an application's would be, cut from
/// the pattern, each with a packed word behind it.
class QueryImage {
public:
    QueryImage(std::span<const VocabularyRecord> records, const Query& query) {
        const std::span<const uint8_t> pattern = query.pattern;
        const size_t length = query.descriptorBytes + sizeof(uint32_t);
        for (size_t group = 0; group < records.size(); ++group) {
            for (int i = 0; i < kQueryDescriptors; ++i) {
                std::vector<uint8_t>& descriptor = storage_.emplace_back(length);
                for (size_t j = 0; j < length && !pattern.empty(); ++j) {
                    // Descriptors follow each other in the pattern and wrap at its end. With 8
                    // descriptor bytes the length is 12, so descriptor 1 starts at byte 12; with
                    // 64 it is 68, so descriptor 1 starts at 68 % 64 = 4. The group plays no part,
                    // so each vocabulary gets the same four. An empty pattern leaves zeros.
                    descriptor[j] = pattern[(i * length + j) % pattern.size()];
                }
            }
        }
        // `next` runs on across the groups, in the order in which the loop above stored them:
        // group 1 gets the descriptors 4 to 7.
        size_t next = 0;
        for (size_t group = 0; group < records.size(); ++group) {
            std::vector<const uint8_t*>& addresses = image_.groups.emplace_back();
            for (int i = 0; i < kQueryDescriptors; ++i) addresses.push_back(storage_[next++].data());
        }
    }

    [[nodiscard]] const ImageDescriptors& image() const { return image_; }

private:
    // Owns the bytes to which the addresses in `image_` point, so an image can be used only as
    // long as its `QueryImage` lives.
    std::vector<std::vector<uint8_t>> storage_;
    ImageDescriptors image_;
};

std::string savedForm(const BagOfWords& database) {
    std::ostringstream out;
    // An empty string stands for a failed save, which `requireSavedAsLoaded` takes as a reason to
    // stop and not as an error.
    return database.save(out) ? out.str() : std::string();
}

/// `BagOfWords::save` knows one kind of clustering only, and so fails for the others.
void requireSavedAsLoaded(const BagOfWords& database, BagOfWords& copy) {
    const std::string saved = savedForm(database);
    if (saved.empty()) return;
    std::istringstream in(saved);
    require(copy.load(in), "a saved database loads");
    // Compared with the first save and not with the fuzzer's stream, which may hold the same
    // database in another form or have bytes left over.
    require(savedForm(copy) == saved, "a database is saved as it was loaded");
}

void queryDatabase(const BagOfWords& database, const Query& query) {
    const QueryImage image(database.records(), query);
    BoundedHeap best(5, 0);
    database.findTopK(image.image(), best, nullptr);
    for (const BoundedHeap::Entry& entry : best.entries) {
        require(entry.index < database.documentCount(), "a match is a document of the database");
    }
    const uint32_t match = database.findBestMatch(image.image());
    // 0 is let through even when the database has no documents, where it would fail the last
    // comparison.
    require(match == 0 || match == BagOfFeatures::kNoMatch || match < database.documentCount(),
            "the best match is a document of the database");
    // Only run, as there is nothing to compare the histogram with.
    static_cast<void>(database.wordHistogram(image.image()));
    if (database.documentCount() <= kMostDocumentsCompared) static_cast<void>(database.documentSimilarities());
}

void loadBagOfWords(std::istream& in, const Query& query) {
    BagOfWords database;
    // A refused stream is an ordinary outcome. Only what loads has to keep the rules below.
    if (!database.load(in, query.descriptorBytes)) return;
    queryDatabase(database, query);
    BagOfWords copy;
    requireSavedAsLoaded(database, copy);
}

// Takes over the clustering. The database and its copy both get their vocabulary here, so their
// settings agree.
std::unique_ptr<Vocabulary> vocabularyOf(std::unique_ptr<Clustering> clustering) {
    return std::make_unique<Vocabulary>(std::move(clustering), 1, 1000, 1.0f);
}

template <typename MakeClustering>
void loadBagOfFeatures(std::istream& in, const Query& query, MakeClustering makeClustering) {
    // Each call makes a new index, clustering and vocabulary, so the copy shares no state with the
    // database and has to get everything from the saved stream.
    const auto make = [&](BagOfFeatures::Weighting weighting) {
        return BagOfFeatures(std::make_unique<FirstByteIndex>(), vocabularyOf(makeClustering()), weighting, false);
    };
    BagOfFeatures database =
        make(query.descriptorBytes % 2 != 0 ? BagOfFeatures::Weighting::Blend : BagOfFeatures::Weighting::Product);
    if (!database.load(in)) return;
    queryDatabase(database, query);
    for (uint32_t word = 0; word < database.wordCount(); ++word) static_cast<void>(database.block(word));
    // Made with Blend even if the database was made with Product, so the round trip also shows
    // that the saved form does not depend on the weighting a copy was made with.
    BagOfFeatures copy = make(BagOfFeatures::Weighting::Blend);
    requireSavedAsLoaded(database, copy);
}

void loadBagOfFeaturesByKMeans(std::istream& in, const Query& query) {
    loadBagOfFeatures(in, query, [&] { return std::make_unique<KMeansB>(query.descriptorBytes, 0); });
}

void loadBagOfFeaturesByTree(std::istream& in, const Query& query) {
    loadBagOfFeatures(in, query, [&] { return std::make_unique<ApproximateKMeansB>(query.descriptorBytes, 0); });
}

// Works through the base class, so the same checks serve both kinds of clustering. The object
// passed in is overwritten by the load.
void loadClustering(Clustering& clustering, std::istream& in, const Query& query) {
    clustering.load(in);
    // `load` returns nothing, so the state of the stream tells whether it failed. Merely reaching
    // the end does not count as a failure.
    if (!in) return;

    // Sized after the load and by the clustering, not by the query, so that a search finds as many
    // bytes as the loaded clustering says it reads.
    std::vector<uint8_t> descriptor(clustering.descriptorBytes());
    for (size_t i = 0; i < descriptor.size() && !query.pattern.empty(); ++i) {
        descriptor[i] = query.pattern[i % query.pattern.size()];
    }
    const uint32_t count = clustering.clusterCount();
    for (const SearchPurpose purpose : {SearchPurpose::Training, SearchPurpose::Query}) {
        const uint32_t nearest = clustering.nearestCentroid(descriptor.data(), 0, purpose);
        // 0 is accepted as well for a clustering without centroids, where no index is below the
        // count.
        require(nearest == 0 || nearest < count, "the nearest centroid is one of them");
        BoundedHeap heap(3, 1e9f);
        clustering.nearestCentroids(descriptor.data(), heap, purpose);
        for (const BoundedHeap::Entry& entry : heap.entries) require(entry.index < count, "a near centroid exists");
    }
    for (const ByteDescriptor centroid : clustering.centroids()) touch(std::span(centroid, clustering.centroidBytes()));

    std::ostringstream out;
    clustering.save(out);
    // The clone has the same concrete type, which this function does not know, and its contents
    // are then replaced by the saved stream.
    const std::unique_ptr<Clustering> copy = clustering.clone();
    std::istringstream again(out.str());
    copy->load(again);
    std::ostringstream outAgain;
    copy->save(outAgain);
    require(again && outAgain.str() == out.str(), "a clustering is saved as it was loaded");
}

void loadKMeans(std::istream& in, const Query& query) {
    KMeansB clustering(query.descriptorBytes, 0);
    loadClustering(clustering, in, query);
}

void loadTree(std::istream& in, const Query& query) {
    ApproximateKMeansB clustering(query.descriptorBytes, 0);
    loadClustering(clustering, in, query);
}

/// Over eight descriptors of the full length, cut from the query's pattern, so that any split byte can be read.
void loadPooledForest(std::istream& in, const Query& query) {
    constexpr int kItems = 8;
    constexpr uint8_t kLength = 255;
    std::vector<std::vector<uint8_t>> items(kItems, std::vector<uint8_t>(kLength));
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = 0; j < kLength && !query.pattern.empty(); ++j) {
            // Each item starts 7 bytes after the one before: in a pattern of 64 bytes, byte 60 of
            // item 2 is at (14 + 60) % 64 = 10. If the pattern has 1 or 7 bytes, all items are
            // equal, which gives a dataset of duplicates only.
            items[i][j] = query.pattern[(i * 7 + j) % query.pattern.size()];
        }
    }
    std::vector<ByteDescriptor> addresses;
    // The addresses point into `items`, which must stay unchanged as long as the dataset and the
    // forests over it are used.
    for (const std::vector<uint8_t>& item : items) addresses.push_back(item.data());
    const DescriptorDataset dataset(addresses);

    // From 1 to 4 trees: a length of 64 gives 1, a length of 7 gives 4. The copy below is made
    // with the same number.
    ByteForest forest(dataset, 1 + query.descriptorBytes % 4);
    forest.load(in);
    if (!in) return;

    // Made after the load, so that the row count is that of the forest as loaded.
    const KDForestB::SearchScope scope{.rowCount = forest.treeCount(), .checks = 16};
    for (const ByteDescriptor descriptor : addresses) {
        const KDForestB::Neighbour found = forest.nearest(descriptor, scope, {});
        require(found.index == KDForestB::kNone || found.index < kItems, "the nearest item is one of the dataset");
        // Leaves may name items that the dataset lacks, which searches pass over.
        for (const uint32_t item : forest.gather(descriptor, scope)) {
            if (const ByteDescriptor stored = dataset.find(item)) touch(std::span(stored, kLength));
        }
    }
    std::ostringstream out;
    forest.save(out);
    ByteForest copy(dataset, 1 + query.descriptorBytes % 4);
    std::istringstream again(out.str());
    copy.load(again);
    // The forests themselves are compared here, where clusterings are compared by their saved
    // bytes.
    require(again && copy.equals(forest), "a forest is saved as it was loaded");
}

// The position in this table ties an input to a form, so adding or moving entries changes what
// stored inputs test.
constexpr void (*kForms[])(std::istream&, const Query&) = {
    loadBagOfWords, loadBagOfFeaturesByKMeans, loadBagOfFeaturesByTree, loadKMeans, loadTree, loadPooledForest};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const auto load = input.oneOf(kForms);
    Query query;
    query.descriptorBytes = static_cast<uint8_t>(input.between(1, 64));
    // Must be taken before the rest of the input, which goes to the stream as a whole.
    query.pattern = input.bytes(64);
    std::istringstream in(input.restAsText());
    load(in, query);
    return 0;
}

}  // namespace kelm::fuzz
