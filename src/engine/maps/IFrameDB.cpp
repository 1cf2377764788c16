/*
 * Supplies the parts of a frame database that do not depend on how its records are stored:
 * choosing the best of the candidates found, keeping the bit counts, and passing events on to the
 * observers.
 */
#include "engine/maps/IFrameDB.h"

#include <algorithm>

namespace kelm {

int IFrameDB::findBestCandidate(const Frame& query) {
    const std::vector<Candidate> candidates = findCandidates(query);
    const auto best = std::max_element(candidates.begin(), candidates.end(),
                                       [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    // An empty list makes `max_element` return the end, which must not be read. Of equal scores
    // the first candidate wins.
    return best == candidates.end() ? -1 : best->id;
}

bool IFrameDB::setKindBitCounts(const KindBitCounts& bitCounts) {
    kindBitCounts_ = bitCounts;
    return true;
}

void IFrameDB::addObserver(FrameDBObserver* observer) {
    const bool isListed = std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
    if (observer && !isListed) observers_.push_back(observer);
}

void IFrameDB::removeObserver(FrameDBObserver* observer) {
    std::erase(observers_, observer);
}

void IFrameDB::notify(void (FrameDBObserver::*event)(int), int argument) const {
    // A copy, since an observer may take itself off the list.
    for (FrameDBObserver* observer : std::vector(observers_)) (observer->*event)(argument);
}

}  // namespace kelm
