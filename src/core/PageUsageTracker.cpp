#include "core/PageUsageTracker.h"

#include <utility>

namespace kelm {

std::vector<size_t> PageUsageTracker::touch(size_t page) {
    if (std::exchange(lastTouched_, page) == page) return {};

    if (const auto known = entryOfPage_.find(page); known != entryOfPage_.end()) {
        newestFirst_.splice(newestFirst_.begin(), newestFirst_, known->second);
    } else {
        newestFirst_.push_front(page);
        entryOfPage_.emplace(page, newestFirst_.begin());
    }
    return newestFirst_.size() > capacity_ ? evict() : std::vector<size_t>();
}

std::vector<size_t> PageUsageTracker::evict() {
    constexpr float kEvictionFraction = 0.3f;
    const auto capacity = static_cast<float>(capacity_);
    const auto target = static_cast<size_t>(capacity - capacity * kEvictionFraction);

    std::vector<size_t> evicted;
    while (newestFirst_.size() > target) {
        evicted.push_back(newestFirst_.back());
        entryOfPage_.erase(newestFirst_.back());
        newestFirst_.pop_back();
    }
    return evicted;
}

}  // namespace kelm
