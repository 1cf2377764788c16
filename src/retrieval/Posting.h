#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelm {

/// How strongly one word occurs in one document.
struct Posting {
    uint32_t document = 0;
    uint32_t frequency = 0;

    bool operator==(const Posting&) const = default;
};

/// Walks the postings of one word in increasing document order, whichever way a database stores them. Any change to the
/// database's index invalidates it.
///
/// The position is that of the entry after the current posting, so it is the same on the last posting and at the end;
/// the end differs in that its posting is {0, 0}.
class PostingIterator {
public:
    virtual ~PostingIterator() = default;

    /// Moves to the next posting, or to the end and no further.
    virtual void advance() = 0;

    [[nodiscard]] virtual std::unique_ptr<PostingIterator> clone() const = 0;

    [[nodiscard]] const Posting& current() const { return current_; }

    /// For two iterators of one database.
    [[nodiscard]] bool equals(const PostingIterator& other) const {
        return current_ == other.current_ && position_ == other.position_ && word_ == other.word_;
    }

protected:
    PostingIterator(uint32_t word, size_t position) : word_(word), position_(position) {}
    PostingIterator(const PostingIterator&) = default;
    PostingIterator& operator=(const PostingIterator&) = default;

    uint32_t word_;
    size_t position_;
    Posting current_;
};

}  // namespace kelm
