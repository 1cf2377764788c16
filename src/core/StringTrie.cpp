#include "core/StringTrie.h"

#include <limits>
#include <new>

namespace kelm {
namespace {

constexpr size_t kMaxNodes = std::numeric_limits<uint16_t>::max();

// NUL marks the empty nodes, so no key may hold it.
bool isValidKey(std::string_view key) {
    return !key.empty() && key.find('\0') == std::string_view::npos;
}

}  // namespace

StringTrie::StringTrie(std::initializer_list<std::pair<std::string_view, uint64_t>> entries) {
    for (const auto& [key, value] : entries) insert(key, value);
}

bool StringTrie::insert(std::string_view key, uint64_t value) {
    Node* node = isValidKey(key) ? addKey(key) : nullptr;
    if (!node) return false;
    node->value = value;
    return true;
}

std::optional<uint64_t> StringTrie::find(std::string_view key) const {
    const Node* node = isValidKey(key) ? findNode(key) : nullptr;
    if (!node) return std::nullopt;
    return node->value;
}

StringTrie::Walk StringTrie::walk(std::string_view key) const {
    Walk position;
    if (nodes_.empty()) return position;

    while (true) {
        const Node& node = nodes_[position.node];
        if (node.character == key[position.matched]) {
            if (++position.matched == key.size()) return position;
            ++position.node;
        } else {
            if (node.sibling == 0) return position;
            position.node = node.sibling;
        }
    }
}

const StringTrie::Node* StringTrie::findNode(std::string_view key) const {
    const Walk end = walk(key);
    return end.matched == key.size() ? &nodes_[end.node] : nullptr;
}

StringTrie::Node* StringTrie::addKey(std::string_view key) {
    const Walk end = walk(key);
    const std::string_view rest = key.substr(end.matched);
    if (rest.empty()) return &nodes_[end.node];

    const size_t first = nodes_.size();
    if (!grow(rest.size() + 1)) return nullptr;

    // In a trie that was empty this links the root to 0, which is no link.
    nodes_[end.node].sibling = static_cast<uint16_t>(first);
    for (size_t i = 0; i < rest.size(); ++i) nodes_[first + i].character = rest[i];
    return &nodes_[first + rest.size() - 1];
}

// Appends empty nodes, or changes nothing.
bool StringTrie::grow(size_t addedNodes) {
    if (addedNodes > kMaxNodes - nodes_.size()) return false;
    try {
        nodes_.resize(nodes_.size() + addedNodes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace kelm
