/*
 * Turns native text into Java strings and lends a Java string's characters for a scope, giving
 * them back in the destructor if they were obtained.
 */
#include "bindings/jni/JavaStrings.h"

#include "core/jni/UnlessThrown.h"

namespace kelm::java {

jstring newString(JNIEnv* env, const char* text) {
    return text ? unlessThrown(env, env->NewStringUTF(text)) : nullptr;
}

StringChars::StringChars(JNIEnv* env, jstring string)
    : env_(env),
      string_(string),
      text_(string ? unlessThrown(env, env->GetStringUTFChars(string, nullptr)) : nullptr) {}

StringChars::~StringChars() {
    if (text_) env_->ReleaseStringUTFChars(string_, text_);
}

}  // namespace kelm::java
