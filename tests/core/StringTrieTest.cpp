/*
 * Compares a trie with a plain map and then tests its limits. Each proper prefix of an inserted
 * key is found too, with the value 0 unless it was inserted itself. Keys may not be empty or hold
 * a NUL, and a refused insertion leaves the trie as it was.
 */
#include "core/StringTrie.h"

#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace kelm {
namespace {

using namespace std::string_view_literals;

TEST(StringTrie, AgreesWithAMapOfAllPrefixes) {
    std::mt19937 random(1);
    // Three characters and at most seven per key make shared prefixes and repeated keys frequent.
    // \xe9 is negative where char is signed.
    const auto randomKey = [&] {
        std::string key(1 + random() % 7, ' ');
        for (char& character : key) character = "aA\xe9"[random() % 3];
        return key;
    };

    StringTrie trie;
    std::map<std::string, uint64_t> model;
    for (uint64_t value = 1; value < 600; ++value) {
        const std::string key = randomKey();
        // The shift puts the value in the upper half, so a trie that kept only 32 bits would
        // return 0.
        ASSERT_TRUE(trie.insert(key, value << 32));
        // try_emplace leaves a prefix alone that already has a value of its own.
        for (size_t length = 1; length < key.size(); ++length) model.try_emplace(key.substr(0, length), 0);
        model[key] = value << 32;

        const std::string probe = randomKey();
        ASSERT_EQ(trie.find(probe), model.contains(probe) ? std::optional(model[probe]) : std::nullopt) << probe;
    }
    for (const auto& [key, value] : model) ASSERT_EQ(trie.find(key), value) << key;
}

TEST(StringTrie, HasNoEmptyKeyAndNoneWithANul) {
    StringTrie trie = {{"ab", 1}};
    for (const std::string_view key : {""sv, "ab\0"sv, "ab\0c"sv}) {
        EXPECT_FALSE(trie.insert(key, 2));
        EXPECT_EQ(trie.find(key), std::nullopt);
    }
    EXPECT_EQ(trie.find("ab"), 1u);
}

TEST(StringTrie, StaysIntactWhenFullAndEmptiesOnClear) {
    const std::string longKey(65531, 'x');
    StringTrie trie = {{longKey, 1}};
    // The long key leaves room for two more characters. "abc" needs three and is refused before
    // any is added, as the failed search for "a" shows. "ab" then fits, and "a" needs no new room.
    EXPECT_FALSE(trie.insert("abc", 2));
    EXPECT_EQ(trie.find("a"), std::nullopt);
    EXPECT_TRUE(trie.insert("ab", 3));
    EXPECT_TRUE(trie.insert("a", 4));
    EXPECT_EQ(trie.find("ab"), 3u);
    EXPECT_EQ(trie.find(longKey), 1u);

    trie.clear();
    EXPECT_EQ(trie.find("ab"), std::nullopt);
    EXPECT_TRUE(trie.insert("abc", 2));
}

}  // namespace
}  // namespace kelm
