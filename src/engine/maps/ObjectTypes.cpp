/*
 * Numbers objects by a key made from their identifying fields, so that payloads which differ
 * elsewhere share one number. `add` and `setText` key a name without such fields by its whole
 * text. `texts_` is indexed by the number and `objectInfoIds_` leads from the key back to it, so
 * both must change together: the key of `texts_[type]` has to be the one that maps to `type`.
 */
#include "engine/maps/ObjectTypes.h"

#include "core/Content.h"
#include "core/Timer.h"

namespace kelm {
namespace {

ContentFieldList fieldsOf(const std::string& info) {
    ContentFieldList fields;
    core::parseContent(fields, info.c_str());
    return fields;
}

/// The fields that identify an object, in their canonical text; nothing without a "name".
std::optional<std::string> buildObjectInfo(const std::string& info) {
    const ContentFieldList fields = fieldsOf(info);
    if (fields.valueOf("name").empty()) return std::nullopt;

    ContentFieldList identity = {{"scheme", "objectInfo"}};
    for (const char* key : {"name", "type", "object"}) identity.add(key, fields.valueOf(key));
    return core::buildContent(identity, ContentType::Uri);
}

std::string keyOf(const std::string& info) {
    return buildObjectInfo(info).value_or(info);
}

}  // namespace

void ObjectTypes::clear() {
    texts_.clear();
    objectInfoIds_.clear();
}

int ObjectTypes::add(const std::string& name) {
    // `count()` is read before the text is appended, so a new key gets the next index of `texts_`:
    // with two types known, the third gets 2.
    const auto [entry, isNew] = objectInfoIds_.try_emplace(keyOf(name), count());
    if (isNew) texts_.push_back(entry->first);
    return entry->second;
}

std::string ObjectTypes::newCaptureName() const {
    const std::string prefix = "Capture " + core::dateTimeText() + ' ';
    int64_t number = core::currentTimeMs();
    while (objectInfoIds_.contains(prefix + std::to_string(number))) ++number;
    return prefix + std::to_string(number);
}

int ObjectTypes::find(const std::string& info) const {
    // Does not fall back on the whole text as `keyOf` does, so even a plain name that `add` has
    // numbered gives -1.
    const std::optional<std::string> key = buildObjectInfo(info);
    const auto entry = key ? objectInfoIds_.find(*key) : objectInfoIds_.end();
    return entry == objectInfoIds_.end() ? -1 : entry->second;
}

const std::string* ObjectTypes::text(int type) const {
    return type >= 0 && type < count() ? &texts_[type] : nullptr;
}

bool ObjectTypes::setText(int type, const std::string& info) {
    const auto [entry, isNew] = objectInfoIds_.try_emplace(keyOf(info), type);
    if (entry->second != type) return false;

    // The old key is worked out from the old text, so this must come before the text is
    // overwritten.
    if (isNew) objectInfoIds_.erase(keyOf(texts_[type]));
    texts_[type] = info;
    return true;
}

std::optional<std::string> withObjectField(const std::string& info, std::string_view key, std::string_view value) {
    const ContentFieldList fields = fieldsOf(info);
    if (fields.valueOf(key) == value) return info;
    if (fields.find("scheme") == fields.end()) return std::nullopt;

    const auto replaced = fields.find(key);
    ContentFieldList changed;
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        // Compares positions, not keys, so the other fields keep their values and order.
        changed.add(field->key, field == replaced ? value : std::string_view(field->value));
    }
    if (replaced == fields.end()) changed.add(key, value);
    return core::buildContent(changed, ContentType::Uri);
}

}  // namespace kelm
