#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm {

/// Keys and values are byte strings in no particular character set.
struct ContentField {
    std::string key;
    std::string value;

    bool operator==(const ContentField&) const = default;
};

/// The fields of a payload text in the order in which they were found or added. Keys may repeat.
class ContentFieldList {
public:
    using value_type = ContentField;
    using const_iterator = std::vector<ContentField>::const_iterator;

    ContentFieldList() = default;
    ContentFieldList(std::initializer_list<ContentField> fields) : fields_(fields) {}

    void add(std::string_view key, std::string_view value) {
        fields_.push_back({std::string(key), std::string(value)});
    }
    void clear() { fields_.clear(); }

    [[nodiscard]] bool empty() const { return fields_.empty(); }
    [[nodiscard]] size_t size() const { return fields_.size(); }
    [[nodiscard]] const_iterator begin() const { return fields_.begin(); }
    [[nodiscard]] const_iterator end() const { return fields_.end(); }

    /// The first field with exactly this key, or `end()`.
    [[nodiscard]] const_iterator find(std::string_view key) const;

    /// The value of the first field with this key; empty when there is none.
    [[nodiscard]] std::string valueOf(std::string_view key) const;

    bool operator==(const ContentFieldList&) const = default;

private:
    std::vector<ContentField> fields_;
};

/// The forms of a payload text, each with the keys of its fields.
enum class ContentType {
    None = -1,
    Phone = 0,  ///< "tel:" - phone
    Sms = 1,    ///< "sms:" or "smsto:" - sms, and body when there is one
    Link = 2,   ///< Any other text with "://" in it - protocol, link
    Geo = 3,    ///< "geo:" - latitude, longtitude (spelt so), altitude
    Wifi = 4,   ///< "WIFI:" - security, ssid, password and hidden, as they occur
    Email = 5,  ///< "mailto:" - address
    /// "scheme:path?key=value&key=value#fragment" - scheme, path, the pairs, fragment. A text with no "=" after its
    /// first colon is the single field "key:value".
    Uri = 6,
};

namespace core {

/// Replaces `fields` with those of `text`, which may be null, and returns its form. Values are not validated.
ContentType parseContent(ContentFieldList& fields, const char* text);

/// The canonical text of a form; missing fields count as empty. Only the path, pairs and fragment of a URI are
/// escaped. `ContentType::None` gives "ERROR!", and a code that names no form the empty text.
[[nodiscard]] std::string buildContent(const ContentFieldList& fields, ContentType type);

}  // namespace core
}  // namespace kelm
