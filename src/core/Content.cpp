#include "core/Content.h"

#include <algorithm>

#include "core/PercentEncoding.h"

namespace kelm {
namespace {

constexpr size_t kNowhere = std::string_view::npos;

/// Removes `prefix` when the text starts with it.
bool takePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// Removes and returns what stands before `position`: the whole text when that is `kNowhere`.
std::string_view takeUpTo(std::string_view& text, size_t position) {
    const std::string_view head = text.substr(0, position);
    text.remove_prefix(head.size());
    return head;
}

/// Removes the first token with the separator that ends it, and returns the token.
std::string_view takeToken(std::string_view& text, std::string_view separator) {
    const std::string_view token = takeUpTo(text, text.find(separator));
    takePrefix(text, separator);
    return token;
}

ContentType parsePhone(std::string_view text, ContentFieldList& fields) {
    fields.add("phone", text);
    return ContentType::Phone;
}

ContentType parseEmail(std::string_view text, ContentFieldList& fields) {
    fields.add("address", text);
    return ContentType::Email;
}

ContentType parseSms(std::string_view text, ContentFieldList& fields) {
    const std::string_view separator = text.find("?body=") != kNowhere ? "?body=" : ":";
    fields.add("sms", takeUpTo(text, text.find(separator)));
    if (takePrefix(text, separator)) fields.add("body", text);
    return ContentType::Sms;
}

ContentType parseGeo(std::string_view text, ContentFieldList& fields) {
    for (const char* key : {"latitude", "longtitude", "altitude"}) fields.add(key, takeToken(text, ","));
    return ContentType::Geo;
}

ContentType parseWifi(std::string_view text, ContentFieldList& fields) {
    while (!text.empty()) {
        std::string_view token = takeToken(text, ";");
        const std::string_view label = takeUpTo(token, 2);
        if (label.starts_with('T')) fields.add("security", token);
        if (label.starts_with('S')) fields.add("ssid", token);
        if (label.starts_with('P')) fields.add("password", token);
        if (label.starts_with('H')) fields.add("hidden", token);
    }
    return ContentType::Wifi;
}

ContentType parseLink(std::string_view text, ContentFieldList& fields) {
    fields.add("protocol", text.substr(0, text.find("://")));
    fields.add("link", text);
    return ContentType::Link;
}

/// Reads "key=value&key=value#fragment". A key without "=" is dropped.
void parseQuery(std::string_view query, ContentFieldList& fields) {
    // The first key is never empty: the query's first character belongs to it, whatever it is.
    std::string_view key = takeUpTo(query, query.find_first_of("=#", 1));
    while (takePrefix(query, "=")) {
        const std::string_view value = takeUpTo(query, query.find_first_of("&#"));
        fields.add(core::percentDecode(key), core::percentDecode(value));
        takePrefix(query, "&");
        key = takeUpTo(query, query.find_first_of("=#"));
    }
    if (takePrefix(query, "#")) fields.add("fragment", core::percentDecode(query));
}

ContentType parseUri(std::string_view text, ContentFieldList& fields) {
    std::string_view rest = text;
    const std::string_view scheme = takeUpTo(rest, rest.find(':'));
    if (!takePrefix(rest, ":")) return ContentType::None;

    if (rest.find('=') == kNowhere) {
        fields.add(scheme, rest);
        return ContentType::Uri;
    }

    fields.add("scheme", scheme);
    if (const size_t question = text.find('?'); question != kNowhere) {
        const size_t pathLength = question < scheme.size() ? kNowhere : rest.find('?');
        fields.add("path", core::percentDecode(rest.substr(0, pathLength)));
        rest = text.substr(question + 1);
    }
    parseQuery(rest, fields);
    return ContentType::Uri;
}

std::string firstValue(const ContentFieldList& fields) {
    return fields.empty() ? std::string() : fields.begin()->value;
}

std::string lastValueOf(const ContentFieldList& fields, std::string_view key) {
    std::string value;
    for (const ContentField& field : fields) {
        if (field.key == key) value = field.value;
    }
    return value;
}

std::string buildSms(const ContentFieldList& fields) {
    return "sms:" + lastValueOf(fields, "sms") + "?body=" + lastValueOf(fields, "body");
}

std::string buildGeo(const ContentFieldList& fields) {
    return "geo:" + lastValueOf(fields, "latitude") + ',' + lastValueOf(fields, "longtitude") + ',' +
           lastValueOf(fields, "altitude");
}

std::string buildWifi(const ContentFieldList& fields) {
    const auto optionalToken = [&](const char* label, std::string_view key) {
        const std::string value = lastValueOf(fields, key);
        return value.empty() ? value : label + value;
    };
    return "WIFI:T:" + lastValueOf(fields, "security") + ";S:" + lastValueOf(fields, "ssid") + ';' +
           optionalToken("P:", "password") + ';' + optionalToken("H:", "hidden") + ';';
}

std::string buildUri(const ContentFieldList& fields) {
    if (fields.empty()) return {};

    const auto scheme = fields.find("scheme");
    if (scheme == fields.end()) return fields.begin()->key + ':' + fields.begin()->value;

    const auto path = fields.find("path");
    const auto fragment = fields.find("fragment");
    std::string text = scheme->value + ':';
    if (path != fields.end()) text += core::percentEncode(path->value);

    char separator = '?';
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (field == scheme || field == path || field == fragment) continue;
        text += std::exchange(separator, '&');
        text += core::percentEncode(field->key) + '=' + core::percentEncode(field->value);
    }

    if (fragment != fields.end()) text += '#' + core::percentEncode(fragment->value);
    return text;
}

}  // namespace

ContentFieldList::const_iterator ContentFieldList::find(std::string_view key) const {
    return std::find_if(begin(), end(), [key](const ContentField& field) { return field.key == key; });
}

std::string ContentFieldList::valueOf(std::string_view key) const {
    const auto field = find(key);
    return field == end() ? std::string() : field->value;
}

ContentType core::parseContent(ContentFieldList& fields, const char* text) {
    // Copied first, because the text may be the value of one of the fields.
    const std::string copy = text != nullptr ? text : "";
    fields.clear();

    std::string_view rest = copy;
    if (takePrefix(rest, "tel:")) return parsePhone(rest, fields);
    if (takePrefix(rest, "sms:") || takePrefix(rest, "smsto:")) return parseSms(rest, fields);
    if (takePrefix(rest, "geo:")) return parseGeo(rest, fields);
    if (takePrefix(rest, "mailto:")) return parseEmail(rest, fields);
    if (takePrefix(rest, "WIFI:")) return parseWifi(rest, fields);
    if (rest.find("://") != kNowhere) return parseLink(rest, fields);
    return parseUri(rest, fields);
}

std::string core::buildContent(const ContentFieldList& fields, ContentType type) {
    switch (type) {
        case ContentType::None: return "ERROR!";
        case ContentType::Phone: return "tel:" + firstValue(fields);
        case ContentType::Sms: return buildSms(fields);
        case ContentType::Link: return fields.valueOf("link");
        case ContentType::Geo: return buildGeo(fields);
        case ContentType::Wifi: return buildWifi(fields);
        case ContentType::Email: return "mailto:" + firstValue(fields);
        case ContentType::Uri: return buildUri(fields);
    }
    return {};
}

}  // namespace kelm
