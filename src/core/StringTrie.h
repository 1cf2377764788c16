#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm {

/// A case-sensitive dictionary from names to numbers, kept in one array of at most 65,535 nodes.
///
/// A text that only begins a key is found too, with the value 0. Number the names from 1 and take 0 for unknown:
/// `names.find(name).value_or(0)`.
class StringTrie {
public:
    StringTrie() = default;

    /// Inserts `entries` in order.
    StringTrie(std::initializer_list<std::pair<std::string_view, uint64_t>> entries);

    /// Adds `key` or replaces its value. False, with nothing changed, when the key is empty or holds a NUL, or when
    /// there is no room for it.
    bool insert(std::string_view key, uint64_t value);

    /// The value of `key`; nothing when it is empty or no key starts with it.
    [[nodiscard]] std::optional<uint64_t> find(std::string_view key) const;

    void clear() { nodes_.clear(); }

private:
    /// One character of a key. The next character is the node after it, and the alternatives to it are chained by
    /// `sibling`. Each run of characters ends in an empty node, from which longer keys branch off.
    struct Node {
        uint64_t value = 0;
        uint16_t sibling = 0;
        char character = '\0';
    };

    /// How far a key leads into the trie.
    struct Walk {
        size_t matched = 0;  ///< The number of characters found.
        size_t node = 0;     ///< That of the key's last character or, short of it, the last alternative tried.
    };

    [[nodiscard]] Walk walk(std::string_view key) const;
    [[nodiscard]] const Node* findNode(std::string_view key) const;
    [[nodiscard]] Node* addKey(std::string_view key);
    [[nodiscard]] bool grow(size_t addedNodes);

    std::vector<Node> nodes_;
};

}  // namespace kelm
