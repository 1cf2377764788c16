#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

/// A configuration: value texts under the names "group/section/key", where an empty group or section is left out.
///
/// Operations that name no group work in the current one, which is empty at first. An empty key is never found and
/// cannot be set. Numbers are read and written in the classic locale.
class Settings {
public:
    using Entries = std::map<std::string, std::string>;

    [[nodiscard]] std::optional<std::string> getValue(std::string_view section, std::string_view key) const;

    /// Return whether the entry exists. `value` changes only if the entry also starts with a number that fits.
    bool getInt(std::string_view section, std::string_view key, int& value) const;
    bool getFloat(std::string_view section, std::string_view key, float& value) const;

    /// The entry's number, or `fallback` when it is missing or holds none.
    [[nodiscard]] int intOr(std::string_view section, std::string_view key, int fallback) const;
    [[nodiscard]] float floatOr(std::string_view section, std::string_view key, float fallback) const;

    /// The words of the value; none for a missing entry.
    [[nodiscard]] std::vector<std::string> getTokens(std::string_view section, std::string_view key) const;

    /// Appends a number to `values` for each word of the value, 0 for a word that is none.
    void getFloatList(std::string_view section, std::string_view key, std::vector<float>& values) const;

    /// Reads a value of exactly three words. Any other, or none, logs an error and leaves the outputs alone.
    void read_3_floats(float& x, float& y, float& z, std::string_view section, std::string_view key) const;

    /// Add or replace an entry; false for an empty key. Floats keep six significant digits.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool setInt(std::string_view section, std::string_view key, int value);
    bool setFloat(std::string_view section, std::string_view key, float value);

    /// As the getters above, in `group`. Finding the entry makes that group the current one.
    std::optional<std::string> getGroupValue(std::string_view group, std::string_view section, std::string_view key);
    bool getGroupInt(std::string_view group, std::string_view section, std::string_view key, int& value);
    bool getGroupFloat(std::string_view group, std::string_view section, std::string_view key, float& value);

    /// As the setters above, in `group`. The current group stays.
    bool setGroupValue(std::string_view group, std::string_view section, std::string_view key, std::string_view value);
    bool setGroupInt(std::string_view group, std::string_view section, std::string_view key, int value);
    bool setGroupFloat(std::string_view group, std::string_view section, std::string_view key, float value);

    [[nodiscard]] const std::string& group() const { return group_; }
    [[nodiscard]] const Entries& entries() const { return entries_; }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

    /// Removes every entry. The current group stays.
    void clear() { entries_.clear(); }

    /// Replaces the entries by those of a text, which ends at a NUL at the latest:
    ///
    ///     key = value    # a comment
    ///     [ Section ]
    ///     key = another value
    ///
    /// A value runs to the end of its line or to "#", trailing blanks included. Of a key given twice the first counts.
    /// False for a stream that is not good, and at a syntax error, with the entries that came before it kept.
    [[nodiscard]] bool read(std::istream& stream);
    [[nodiscard]] bool read(std::string_view text);

    /// Writes the entries as text, those outside any section first. Nothing is escaped, and a group becomes the start
    /// of the section's name.
    std::ostream& write(std::ostream& stream) const;

    /// If `character`, the last one read, opens a comment, reads on and returns the LF or EOF that ends it.
    /// Otherwise returns `character`.
    [[nodiscard]] static int skipComment(std::istream& stream, int character);

    /// Returns the first character from `character` on that is no blank, line end or part of a comment, or EOF.
    [[nodiscard]] static int skipBlanks(std::istream& stream, int character);

private:
    [[nodiscard]] std::optional<std::string> find(std::string_view group, std::string_view section,
                                                  std::string_view key) const;

    Entries entries_;
    std::string group_;
};

}  // namespace kelm
