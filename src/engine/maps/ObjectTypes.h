#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

/// Numbers the objects that the names of reference views describe, from 0 in the order of their first appearance.
///
/// A name that is a payload with a "name" field, such as "objectInfo:?name=Tower&type=building", stands for its fields
/// "name", "type" and "object", whatever else it holds. Any other name stands for itself.
class ObjectTypes {
public:
    [[nodiscard]] int count() const { return static_cast<int>(texts_.size()); }
    void clear();

    /// The type of the object that `name` describes, which is added if it is new.
    int add(const std::string& name);

    /// "Capture", the date, the time and a number that no type has yet.
    [[nodiscard]] std::string newCaptureName() const;

    /// -1 if `info` has no "name" field or describes no known object.
    [[nodiscard]] int find(const std::string& info) const;

    /// Null for a number that is no type's.
    [[nodiscard]] const std::string* text(int type) const;

    /// Gives an existing type another text. False, with nothing changed, if that describes another type's object.
    [[nodiscard]] bool setText(int type, const std::string& info);

private:
    std::vector<std::string> texts_;
    std::map<std::string, int> objectInfoIds_;
};

/// `info` with a field replaced or, unless `value` is empty, appended; as it is if there is nothing to change.
/// Nothing if it would have to change but has no "scheme", without which it cannot hold fields.
[[nodiscard]] std::optional<std::string> withObjectField(const std::string& info, std::string_view key,
                                                         std::string_view value);

}  // namespace kelm
