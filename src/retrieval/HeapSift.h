#pragma once

#include <cstddef>
#include <vector>

/// Binary heaps of entries with a `key`, where `above(a, b)` says that key a belongs strictly nearer the top than b.
/// The standard heap algorithms leave open where equal keys go, and the searches must not differ between platforms.
namespace kelm::heap {

/// Stores `entry` at `position` or, moving parents down, at the place above it where it belongs.
template <typename Entry, typename Above>
void siftUp(std::vector<Entry>& entries, size_t position, Entry entry, Above above) {
    while (position > 0) {
        const size_t parent = (position - 1) / 2;
        if (!above(entry.key, entries[parent].key)) break;
        entries[position] = entries[parent];
        position = parent;
    }
    entries[position] = entry;
}

template <typename Entry, typename Above>
void push(std::vector<Entry>& entries, Entry entry, Above above) {
    entries.push_back(entry);
    siftUp(entries, entries.size() - 1, entry, above);
}

/// Puts `entry` in place of the top of a heap that is not empty. Of two equal children the left one rises.
template <typename Entry, typename Above>
void replaceTop(std::vector<Entry>& entries, Entry entry, Above above) {
    size_t position = 0;
    for (size_t child = 1; child < entries.size(); child = 2 * position + 1) {
        if (child + 1 < entries.size() && above(entries[child + 1].key, entries[child].key)) ++child;
        if (!above(entries[child].key, entry.key)) break;
        entries[position] = entries[child];
        position = child;
    }
    entries[position] = entry;
}

}  // namespace kelm::heap
