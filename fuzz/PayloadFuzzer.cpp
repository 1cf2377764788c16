// The payload text of a barcode, which is the whole input up to its first zero byte. It is split into fields, and the
// canonical text of each form is built from them. A canonical text must split into fields that build it again.

#include <string>

#include "FuzzInput.h"
#include "core/Content.h"

namespace kelm::fuzz {
namespace {

constexpr ContentType kTypes[] = {ContentType::None, ContentType::Phone, ContentType::Sms,   ContentType::Link,
                                  ContentType::Geo,  ContentType::Wifi,  ContentType::Email, ContentType::Uri};

void requireStable(const std::string& built) {
    ContentFieldList fields;
    const ContentType type = core::parseContent(fields, built.c_str());
    ContentFieldList again;
    const std::string rebuilt = core::buildContent(fields, type);
    require(core::parseContent(again, rebuilt.c_str()) == type && again == fields,
            "a canonical text splits as it was built");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string text = input.restAsText();

    ContentFieldList fields;
    const ContentType type = core::parseContent(fields, text.c_str());
    for (const ContentType form : kTypes) {
        const std::string built = core::buildContent(fields, form);
        if (form == type) requireStable(built);
    }
    return 0;
}

}  // namespace kelm::fuzz
