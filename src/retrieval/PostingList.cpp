/*
 * Encodes, checks and walks the 16-bit entries of a posting list. `decodePosting` is shared by the
 * check and the iterator, and moves the caller's position past what it consumed. The iterator adds
 * up the gaps and takes a truncated posting for the end, so it relies on `isValidPostingList` for
 * lists from a stream.
 */
#include "retrieval/PostingList.h"

#include <optional>

namespace kelm {
namespace {

constexpr uint32_t kEscapeGap = 0xFF;
constexpr uint16_t kLongStep = 0xFFFF;

struct CodedPosting {
    uint64_t gap;
    uint8_t frequency;
};

/// Decodes the posting at `position` and moves past it. Nothing when the list ends before the posting does.
std::optional<CodedPosting> decodePosting(std::span<const uint16_t> list, size_t& position) {
    if (position >= list.size()) return std::nullopt;
    const uint32_t head = list[position++];
    const auto frequency = static_cast<uint8_t>(head);
    if (head >> 8 != kEscapeGap) return CodedPosting{head >> 8, frequency};

    // A full step says that more follows; the first smaller one, 0 included, completes the gap.
    for (uint64_t gap = 0; position < list.size();) {
        const uint16_t step = list[position++];
        gap += step;
        if (step != kLongStep) return CodedPosting{gap, frequency};
    }
    return std::nullopt;
}

}  // namespace

void appendPosting(PostingList& list, uint32_t gap, uint8_t frequency) {
    if (gap < kEscapeGap) {
        list.push_back(static_cast<uint16_t>(gap << 8 | frequency));
        return;
    }
    list.push_back(static_cast<uint16_t>(kEscapeGap << 8 | frequency));
    list.insert(list.end(), gap / kLongStep, kLongStep);
    // The remainder is below 0xFFFF and so ends the run, which is why even a 0 is written: a gap
    // of 70000 becomes the head, 0xFFFF and 4465, and one of 65535 the head, 0xFFFF and 0.
    list.push_back(static_cast<uint16_t>(gap % kLongStep));
}

bool isValidPostingList(std::span<const uint16_t> list, uint32_t documentCount, uint32_t lastDocument) {
    uint64_t document = 0;
    for (size_t position = 0; position < list.size();) {
        const bool isFirst = position == 0;
        const std::optional<CodedPosting> posting = decodePosting(list, position);
        // Only the first gap may be 0, for document 0; a later one would repeat a document.
        if (!posting || posting->frequency == 0 || (posting->gap == 0 && !isFirst)) return false;
        document += posting->gap;
        if (document >= documentCount) return false;
    }
    return document == lastDocument;
}

PostingListIterator::PostingListIterator(uint32_t word, std::span<const uint16_t> list, size_t position)
    : PostingIterator(word, position), list_(list) {
    advance();
}

void PostingListIterator::advance() {
    const std::optional<CodedPosting> next = decodePosting(list_, position_);
    // At the end the position stays at the list's size, so further calls change nothing.
    current_ = next ? Posting{static_cast<uint32_t>(current_.document + next->gap), next->frequency} : Posting{};
}

std::unique_ptr<PostingIterator> PostingListIterator::clone() const {
    return std::make_unique<PostingListIterator>(*this);
}

}  // namespace kelm
