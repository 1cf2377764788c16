/*
 * Keeps one process-wide record of the Java VM, a global reference to the host's object and the
 * texts fetched from it. Initialising fills the first two and passes the object's assets on. The
 * text queries share one helper, which attaches the calling thread, calls the Java method and
 * stores its answer. Nothing locks the record, so calls must not overlap.
 */
#include "core/jni/AndroidUtils.h"

#include "core/EmbeddedResourceReader.h"
#include "core/Log.h"
#include "core/jni/JavaCalls.h"

namespace kelm {
namespace {

struct State {
    JavaVM* vm = nullptr;
    jobject sysUtils = nullptr;
    std::string tempPath;
    std::string applicationName;
    std::string logTag = "Core ";
};

State& state() {
    // Built at first use, so it is ready even for a call made while other static objects are still
    // being initialised.
    static State instance;
    return instance;
}

/// Fills an empty cache with the answer of a method of `SysUtils`. Returns what went wrong, calling the answer
/// `subject`, or nothing.
std::optional<std::string> fillCache(std::string& cache, const std::string& method, const std::string& subject) {
    // This comes before the check for a VM, so a text once kept is still served after release. An
    // empty string from Java counts as success but leaves the cache empty, so the next query calls
    // Java again.
    if (!cache.empty()) return std::nullopt;
    if (state().vm == nullptr || state().sysUtils == nullptr) return "JavaVM or SysUtils java object not initialized";

    JNIEnv* env = java::attachCurrentThread(state().vm);
    if (env == nullptr) return "Cant AttachCurrentThread";

    switch (java::callStringMethod(env, state().sysUtils, method.c_str(), cache)) {
        case java::CallStatus::NoClass: return "Cant get SysUtils class";
        case java::CallStatus::NoMethod: return "Cant get " + method + " method";
        case java::CallStatus::NoValue: return "Cant get " + subject;
        case java::CallStatus::Done: break;
    }
    return std::nullopt;
}

}  // namespace

void AndroidUtils::init(JNIEnv* env, jobject sysUtils) {
    // Has to come first: release needs the old VM to delete the old global reference, which would
    // leak if it were simply overwritten below.
    release();
    state().vm = java::vmOf(env);
    if (state().vm == nullptr) return;
    // A local reference ends with the native call that received it; the global one stays valid for
    // later calls and on other threads.
    state().sysUtils = java::newGlobalRef(env, sysUtils);

    const java::CallStatus status = java::callObjectMethod(env, state().sysUtils, "assets", core::setAssetManager);
    if (status == java::CallStatus::NoClass) {
        KELM_LOG(Error, Core, "Cant get SysUtils class.\n");
    } else if (status != java::CallStatus::Done) {
        KELM_LOG(Error, Core, "Error. Can't get assets method.\n");
    }
}

void AndroidUtils::release() {
    if (state().vm == nullptr) return;
    JNIEnv* env = java::attachCurrentThread(state().vm);
    if (env == nullptr || state().sysUtils == nullptr) return;

    // A global reference may be deleted from any attached thread, so this need not be the thread
    // that called init.
    java::deleteGlobalRef(env, state().sysUtils);
    state().sysUtils = nullptr;
    state().vm = nullptr;
}

JavaVM* AndroidUtils::javaVM() {
    return state().vm;
}

jobject AndroidUtils::sysUtilsObject() {
    return state().sysUtils;
}

std::optional<std::string> AndroidUtils::tempPath() {
    const auto error = fillCache(state().tempPath, "getTempPath", "temporary path");
    if (!error) return state().tempPath;
    KELM_LOG(Error, Core, "AndroidUtils::tempPath() error. %s.\n", error->c_str());
    return std::nullopt;
}

std::optional<std::string> AndroidUtils::applicationName() {
    const auto error = fillCache(state().applicationName, "getAppName", "application name");
    if (!error) return state().applicationName;
    KELM_LOG(Error, Core, "AndroidUtils::applicationName() error. %s.\n", error->c_str());
    return std::nullopt;
}

std::optional<std::string> AndroidUtils::logTag() {
    const auto error = fillCache(state().logTag, "getLogTag", "log tag string");
    if (!error) return state().logTag;
    KELM_LOG(Error, Core, "AndroidUtils::logTag() error. %s.\n", error->c_str());
    return std::nullopt;
}

}  // namespace kelm
