#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <vector>

namespace kelm {

/// Keeps the pages in use within a budget by naming those that were used least recently.
class PageUsageTracker {
public:
    /// `capacity` counts pages.
    explicit PageUsageTracker(size_t capacity) : capacity_(capacity) {}

    PageUsageTracker(const PageUsageTracker&) = delete;
    PageUsageTracker& operator=(const PageUsageTracker&) = delete;

    /// Notes the use of a page and returns the pages to give up, oldest first: none while the capacity holds, and then
    /// as many as leave 70% of it in use. Using the same page twice in a row changes nothing; a new tracker takes
    /// page 0 for the one used last.
    [[nodiscard]] std::vector<size_t> touch(size_t page);

private:
    std::vector<size_t> evict();

    size_t capacity_;
    size_t lastTouched_ = 0;
    std::list<size_t> newestFirst_;
    std::map<size_t, std::list<size_t>::iterator> entryOfPage_;
};

}  // namespace kelm
