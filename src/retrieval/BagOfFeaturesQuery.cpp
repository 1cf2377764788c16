/*
 * Ranks stored documents against a query by comparing features that fall on the same visual word.
 * Each query word first yields one vote total per document, and the ranking then joins these votes
 * with term frequency and inverse document frequency into a score. When labels are kept, the
 * scores are also summed by label, and documents outside the leading labels drop out. A geometric
 * verifier, if given, takes the ranked documents as candidates and its results replace the scores;
 * it receives point correspondences first when it asks for them.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "retrieval/BagOfFeatures.h"

namespace kelm {
namespace {

float productWeight(float tf, float vote, float idf) {
    return idf * tf * vote;
}

// The square root damps words with many matches, and the term frequency counts even without a
// vote. With tf 2, vote 4 and idf 1 this gives 2 where `productWeight` gives 8; with vote 0 it
// still gives 1 where the product gives 0.
float blendWeight(float tf, float vote, float idf) {
    return (0.5f * tf + 0.5f * std::sqrt(vote)) * idf;
}

/// Calls `visit(document, storedEntry, queryEntry, d)` for the pairs of features of one word whose codes match, where d
/// runs from 0 for equal codes to 1 for the farthest that match. Without an index all pairs are equal.
template <typename Visitor>
void forEachMatch(const FeatureBlock& stored, const FeatureBlock& query, const WordCodeIndex* index, Visitor visit) {
    const auto maxDistance = static_cast<uint16_t>(index != nullptr ? index->maxDistance() : 0);
    // A maximum of 0 lets only equal codes through, whose distance is 0 anyway, so the scale of 0
    // merely avoids a division by zero.
    const float scale = maxDistance > 0 ? 1.0f / maxDistance : 0;
    stored.forEachFeature([&](uint32_t document, size_t storedEntry) {
        for (size_t queryEntry = 0; queryEntry < query.count(); ++queryEntry) {
            const auto distance = static_cast<uint16_t>(
                index != nullptr ? index->distance(query.code(queryEntry), stored.code(storedEntry)) : 0);
            if (distance <= maxDistance) visit(document, storedEntry, queryEntry, distance * scale);
        }
    });
}

std::vector<float> votesOfWord(const FeatureBlock& stored, const FeatureBlock& query, const WordCodeIndex* index,
                               uint32_t documentCount) {
    std::vector<float> votes(documentCount);
    if (index != nullptr) {
        // A vote falls from 1 for equal codes to 0.5 for the farthest that match. With a maximum
        // distance of 64, a distance of 16 gives d = 0.25 and a vote of 0.8.
        forEachMatch(stored, query, index,
                     [&](uint32_t document, size_t, size_t, float d) { votes[document] += 1 / (d + 1); });
    } else {
        // Gives the sum that `forEachMatch` would reach with d = 0 throughout, without the inner
        // loop: two stored features against three query features add up to 6.
        stored.forEachFeature([&](uint32_t document, size_t) { votes[document] += static_cast<float>(query.count()); });
    }
    return votes;
}

Vector3D homogeneousPosition(uint32_t packedWord) {
    return {packedWordPosition(packedWord), 1};
}

/// The `count` labels, or at least one, with the highest mean score per document.
std::set<int32_t> leadingLabels(const std::map<int32_t, float>& scores,
                                const std::map<int32_t, uint32_t>& documentCounts, int count) {
    BoundedHeap leading(std::max(count, 1), 0);
    for (const auto& [label, score] : scores) {
        const auto documents = documentCounts.find(label);
        if (documents == documentCounts.end() || documents->second == 0) continue;
        // The mean keeps a label from winning by its number of documents alone: a sum of 20 over
        // 10 documents gives 2 and loses to 6 over 2 documents. The heap holds unsigned indexes,
        // so a label of -1 travels as 4294967295 and is cast back below.
        leading.offerScore(score / static_cast<float>(documents->second), static_cast<uint32_t>(label));
    }
    std::set<int32_t> labels;
    for (const BoundedHeap::Entry& entry : leading.entries) labels.insert(static_cast<int32_t>(entry.index));
    return labels;
}

std::vector<BoundedHeap::Entry> bestFirst(std::vector<BoundedHeap::Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key > b.key; });
    return entries;
}

size_t descriptorCount(const ImageDescriptors& image) {
    size_t count = 0;
    for (const auto& group : image.groups) count += group.size();
    return count;
}

}  // namespace

WordVotes BagOfFeatures::wordVotes(const WordFeatures& query) const {
    WordVotes votes;
    for (const auto& [word, features] : query) {
        // The vector has an element for each document, flagged ones included, so
        // `forEachContribution` can index it by any candidate.
        votes[word] = votesOfWord(block(word), features, codeIndex(word), documentCount());
    }
    return votes;
}

CorrespondenceLists BagOfFeatures::correspondences(const WordFeatures& query) const {
    CorrespondenceLists lists(documentCount());
    for (const auto& wordFeatures : query) {
        const FeatureBlock& stored = block(wordFeatures.first);
        const FeatureBlock& seen = wordFeatures.second;
        const auto append = [&](uint32_t document, size_t storedEntry, size_t queryEntry, float) {
            // The stored position comes first and the query's second. Flagged documents get lists
            // as well; it is the ranking that leaves them out.
            lists[document].push_back(
                {homogeneousPosition(stored.head(storedEntry)), homogeneousPosition(seen.head(queryEntry))});
        };
        forEachMatch(stored, seen, codeIndex(wordFeatures.first), append);
    }
    return lists;
}

template <typename Visitor>
void BagOfFeatures::forEachContribution(const WordVotes& votes, Visitor visit) const {
    const auto combine = weighting_ == Weighting::Product ? productWeight : blendWeight;
    for (const auto& entry : votes) {
        const float wordIdf = idf(entry.first);
        // `forEachCandidate` skips flagged documents, so they add nothing to document or label
        // scores.
        forEachCandidate(entry.first, [&](uint32_t document, float tf) {
            visit(document, combine(tf, entry.second[document], wordIdf));
        });
    }
}

void BagOfFeatures::rank(const WordVotes& votes, BoundedHeap& best) const {
    if (keepLabels_) {
        rankByLabel(votes, best);
        return;
    }
    std::vector<float> scores(documentCount());
    forEachContribution(votes, [&](uint32_t document, float score) { scores[document] += score; });
    // Documents without a contribution are offered too, with a score of 0.
    for (uint32_t document = 0; document < scores.size(); ++document) best.offerScore(scores[document], document);
}

// Takes two passes, because the labels can be chosen only once all sums are complete. With a
// capacity of 1, let label 7 have documents scoring 9 and 1, and label 8 one scoring 6: the means
// are 5 and 6, so the document with 6 is offered and the one with 9 is not.
void BagOfFeatures::rankByLabel(const WordVotes& votes, BoundedHeap& best) const {
    std::vector<float> scores(documentCount());
    std::map<int32_t, float> labelScores;
    forEachContribution(votes, [&](uint32_t document, float score) {
        scores[document] += score;
        labelScores[labels_[document]] += score;
    });
    const std::set<int32_t> selected = leadingLabels(labelScores, labelCounts_, best.capacity);
    for (uint32_t document = 0; document < scores.size(); ++document) {
        if (selected.contains(labels_[document])) best.offerScore(scores[document], document);
    }
}

BoundedHeap BagOfFeatures::leadingDocuments(const WordFeatures& query, int count) const {
    BoundedHeap leading(std::max(count, 1), 0);
    rank(wordVotes(query), leading);
    return leading;
}

std::vector<BoundedHeap::Entry> BagOfFeatures::verifiedDocuments(const WordFeatures& query,
                                                                 GeometricVerifier& verifier) const {
    // The verifier's own result capacity sets how many candidates are tried, not the capacity of
    // the caller's heap.
    BoundedHeap candidates = leadingDocuments(query, verifier.results().capacity);
    // Declared outside the condition so that the lists are still alive while `verify` runs.
    CorrespondenceLists lists;
    if (verifier.needsCorrespondences()) {
        lists = correspondences(query);
        verifier.setCorrespondences(lists);
    }
    verifier.verify(candidates);
    return verifier.takeResults();
}

uint32_t BagOfFeatures::findBestMatch(const ImageDescriptors& query) const {
    const BoundedHeap best = leadingDocuments(collectQueryFeatures(query), 1);
    // Unlike the base class, which returns 0 here, this tells a missing match from document 0.
    return best.entries.empty() ? kNoMatch : best.entries.front().index;
}

void BagOfFeatures::findTopK(const ImageDescriptors& query, BoundedHeap& best, GeometricVerifier* verifier) const {
    const WordFeatures features = collectQueryFeatures(query);
    const std::vector<BoundedHeap::Entry> found =
        bestFirst(verifier != nullptr ? verifiedDocuments(features, *verifier)
                                      : leadingDocuments(features, best.capacity).entries);
    // Unverified scores grow with the number of query descriptors, so they are divided by it: 50
    // from 200 descriptors becomes 0.25. The order within one query stays the same. Verified
    // scores pass unchanged.
    const float divisor = verifier != nullptr ? 1 : static_cast<float>(descriptorCount(query));
    for (const auto& [score, document] : found) best.offerScore(score / divisor, document);
}

float BagOfFeatures::matchScore(const ImageDescriptors&, uint32_t document, GeometricVerifier* verifier) const {
    // The query is not used here, so there are no correspondences to hand to a verifier that needs
    // them.
    if (verifier == nullptr || verifier->needsCorrespondences()) return 0;

    BoundedHeap candidate(1, 0);
    // The score of 1 just makes the document a candidate; the value returned is the verifier's
    // key.
    candidate.offerScore(1, document);
    verifier->verify(candidate);
    const std::vector<BoundedHeap::Entry> results = bestFirst(verifier->takeResults());
    return !results.empty() && results.front().index == document ? results.front().key : 0;
}

}  // namespace kelm
