#include "core/jni/JavaCalls.h"

#include <jni.h>
#include <pthread.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "core/jni/UnlessThrown.h"

namespace kelm::java {
namespace {

struct LocalRefDeleter {
    JNIEnv* env;
    void operator()(jobject object) const { env->DeleteLocalRef(object); }
};

template <typename Reference>
using LocalRef = std::unique_ptr<std::remove_pointer_t<Reference>, LocalRefDeleter>;

/// Calls a method without arguments and lends its result to `use`, which tells whether it was of use.
template <typename Use>
CallStatus callMethod(JNIEnv* env, jobject object, const char* name, const char* signature, Use use) {
    if (object == nullptr) return CallStatus::NoClass;
    const LocalRef<jclass> type(unlessThrown(env, env->GetObjectClass(object)), {env});
    if (!type) return CallStatus::NoClass;

    jmethodID method = unlessThrown(env, env->GetMethodID(type.get(), name, signature));
    if (method == nullptr) return CallStatus::NoMethod;

    const LocalRef<jobject> result(unlessThrown(env, env->CallObjectMethod(object, method)), {env});
    return result && use(result.get()) ? CallStatus::Done : CallStatus::NoValue;
}

/// A thread that ends while it is attached aborts the VM, or blocks its shutdown. This uses a key's destructor rather
/// than a `thread_local` object, whose destructor would also run in `exit`, when the VM may be gone.
void detachAtThreadExit(JavaVM* vm) {
    static const auto kKey = []() -> std::optional<pthread_key_t> {
        const auto detach = [](void* attachedTo) { static_cast<JavaVM*>(attachedTo)->DetachCurrentThread(); };
        pthread_key_t key{};
        if (pthread_key_create(&key, detach) != 0) return std::nullopt;
        return key;
    }();
    if (kKey) pthread_setspecific(*kKey, vm);
}

}  // namespace

JavaVM* vmOf(JNIEnv* env) {
    JavaVM* vm = nullptr;
    return env != nullptr && env->GetJavaVM(&vm) == JNI_OK ? vm : nullptr;
}

JNIEnv* attachCurrentThread(JavaVM* vm) {
    if (void* env = nullptr; vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) return static_cast<JNIEnv*>(env);

#ifdef __ANDROID__  // Android's header and the JDK's give the first parameter different types.
    JNIEnv* env = nullptr;
#else
    void* env = nullptr;
#endif
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
    detachAtThreadExit(vm);
    return static_cast<JNIEnv*>(env);
}

jobject newGlobalRef(JNIEnv* env, jobject object) {
    return unlessThrown(env, env->NewGlobalRef(object));
}

void deleteGlobalRef(JNIEnv* env, jobject object) {
    env->DeleteGlobalRef(object);
}

CallStatus callObjectMethod(JNIEnv* env, jobject object, const char* method, void (*receiver)(JNIEnv*, jobject)) {
    return callMethod(env, object, method, "()Ljava/lang/Object;", [&](jobject result) {
        receiver(env, result);
        return true;
    });
}

CallStatus callStringMethod(JNIEnv* env, jobject object, const char* method, std::string& text) {
    return callMethod(env, object, method, "()Ljava/lang/String;", [&](jobject result) {
        auto* string = static_cast<jstring>(result);
        const char* characters = unlessThrown(env, env->GetStringUTFChars(string, nullptr));
        if (characters == nullptr) return false;
        text = characters;
        env->ReleaseStringUTFChars(string, characters);
        return true;
    });
}

}  // namespace kelm::java
