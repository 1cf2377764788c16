#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "retrieval/Posting.h"

namespace kelm {

/// The postings of one word, each as its frequency q (1 to 255) and its gap from the previous document (from 0 for the
/// first), in 16-bit entries:
///
///     gap < 255   gap << 8 | q
///     otherwise   0xFF00 | q, then 0xFFFF for every 65535 in the gap, then the remainder
using PostingList = std::vector<uint16_t>;

void appendPosting(PostingList& list, uint32_t gap, uint8_t frequency);

/// Whether `list` consists of whole postings with frequencies above 0, whose documents rise, stay below `documentCount`
/// and end on `lastDocument`. An empty list ends on 0.
[[nodiscard]] bool isValidPostingList(std::span<const uint16_t> list, uint32_t documentCount, uint32_t lastDocument);

class PostingListIterator final : public PostingIterator {
public:
    /// `position` is 0 for the first posting of the valid `list`, and the list's size for its end.
    PostingListIterator(uint32_t word, std::span<const uint16_t> list, size_t position);

    void advance() override;
    [[nodiscard]] std::unique_ptr<PostingIterator> clone() const override;

private:
    std::span<const uint16_t> list_;
};

}  // namespace kelm
