#pragma once

#include <jni.h>

namespace kelm::java {

// Texts are in the runtime's modified UTF-8, and no exception is ever left pending.

/// Null for a null `text`, and when the Java heap has no room.
[[nodiscard]] jstring newString(JNIEnv* env, const char* text);

/// Reads a string for as long as it lives.
class StringChars {
public:
    StringChars(JNIEnv* env, jstring string);
    ~StringChars();

    StringChars(const StringChars&) = delete;
    StringChars& operator=(const StringChars&) = delete;

    /// Zero-terminated; null if the string is null or the runtime did not lend its characters.
    [[nodiscard]] const char* text() const { return text_; }

private:
    JNIEnv* env_;
    jstring string_;
    const char* text_;
};

}  // namespace kelm::java
