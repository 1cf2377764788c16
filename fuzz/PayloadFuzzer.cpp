// The payload text of a barcode, which is the whole input up to its first zero byte. It is split into fields, and the
// canonical text of each form is built from them. The canonical text of the payload's own form must split into fields
// that build it again.

#include <algorithm>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "core/Content.h"

namespace kelm::fuzz {
namespace {

constexpr ContentType kTypes[] = {ContentType::None, ContentType::Phone, ContentType::Sms,   ContentType::Link,
                                  ContentType::Geo,  ContentType::Wifi,  ContentType::Email, ContentType::Uri};
constexpr std::string_view kUriParts[] = {"scheme", "path", "fragment"};

/// Whether the canonical text can keep its fields apart: neither the number of an SMS nor the scheme of a URI, which
/// are written as they stand, may hold what separates the fields after them, and a URI's pairs may not take the names
/// of its parts or be without a name. Nor may a field hold a zero byte, which ends the text for the parser.
bool separable(std::string_view text, const ContentFieldList& fields, ContentType type) {
    const auto holdsZero = [](const ContentField& field) {
        return field.key.find('\0') != std::string::npos || field.value.find('\0') != std::string::npos;
    };
    if (fields.empty() || std::ranges::any_of(fields, holdsZero)) return false;
    if (type == ContentType::Sms) return fields.valueOf("sms").find("?body=") == std::string::npos;
    if (type != ContentType::Uri) return true;

    // A URI whose scheme is called "scheme" cannot be told from the fields of another.
    const std::string scheme = fields.valueOf("scheme");
    if (scheme.find_first_of("?=&#") != std::string::npos || text.starts_with("scheme:")) return false;
    // A query's first key takes its first character, so a pair without a key cannot lead.
    if (std::ranges::count(fields, std::string(), &ContentField::key) > 0) return false;
    return std::ranges::none_of(
        kUriParts, [&](std::string_view part) { return std::ranges::count(fields, part, &ContentField::key) > 1; });
}

/// The canonical text of a payload is a payload whose canonical text it is.
void requireStable(const std::string& built, ContentType type) {
    ContentFieldList fields;
    require(core::parseContent(fields, built.c_str()) == type, "a canonical text has the form it was built for");
    require(core::buildContent(fields, type) == built, "a canonical text is built from its own fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string text = input.restAsText();

    ContentFieldList fields;
    const ContentType type = core::parseContent(fields, text.c_str());
    for (const ContentType form : kTypes) {
        const std::string built = core::buildContent(fields, form);
        if (form == type && type != ContentType::None && separable(text, fields, type)) requireStable(built, type);
    }
    return 0;
}

}  // namespace kelm::fuzz
