#include "core/jni/JavaCalls.h"

// Takes the place of JavaCalls.cpp when there is no <jni.h> to build with.
namespace kelm::java {

JavaVM* vmOf(JNIEnv*) {
    return nullptr;
}

JNIEnv* attachCurrentThread(JavaVM*) {
    return nullptr;
}

jobject newGlobalRef(JNIEnv*, jobject) {
    return nullptr;
}

void deleteGlobalRef(JNIEnv*, jobject) {}

CallStatus callObjectMethod(JNIEnv*, jobject, const char*, void (*)(JNIEnv*, jobject)) {
    return CallStatus::NoClass;
}

CallStatus callStringMethod(JNIEnv*, jobject, const char*, std::string&) {
    return CallStatus::NoClass;
}

}  // namespace kelm::java
