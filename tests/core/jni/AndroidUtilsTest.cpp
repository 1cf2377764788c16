/*
 * Tests the bridge to a Java helper object against a fake runtime, whose function tables are
 * filled with lambdas. The fake counts global references, local references, borrowed strings and
 * attachments, and can fail at a chosen step. Each test hands the fake environment to `init`,
 * queries the bridge, and then checks the answer, the log and that nothing borrowed is left over.
 * The bridge keeps its state in statics that outlive a test, so the fixture releases it at the
 * end, and a cached answer may be produced in one test only.
 */
#include "core/jni/AndroidUtils.h"

#include <jni.h>

#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "core/FileUtils.h"
#include "support/LogCapture.h"

namespace kelm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The points at which the fake can fail. `Class`, `Method`, `Call` and `Characters` leave an
// exception pending, whereas `Result` makes the call return null without one.
enum class Step { None, Attach, Class, Method, Call, Result, Characters };

/// A Java runtime that keeps count of what is borrowed from it, and fails at one step when told to.
class FakeJava : public testing::Test {
protected:
    FakeJava() {
        self = this;
        fillReferenceFunctions();
        fillCallFunctions();
        fillVmFunctions();
    }

    ~FakeJava() override {
        // Releasing needs an attached thread, so a step left failing by the test is reset first.
        // It has to happen here, while the tables that the bridge still points to exist.
        failingStep = Step::None;
        AndroidUtils::release();
        EXPECT_EQ(globalRefs, 0);
    }

    void expectNothingLeftBehind() const {
        EXPECT_EQ(localRefs, 0);
        EXPECT_EQ(borrowedStrings, 0);
        EXPECT_FALSE(exceptionPending);
    }

    // The table entries are plain function pointers, so their lambdas cannot capture anything and
    // reach the current fixture through this pointer.
    static inline FakeJava* self = nullptr;
    // Attachment belongs to a thread, not to a test: a thread that was attached once stays so for
    // later fixtures.
    static inline thread_local bool attached = false;

    JNINativeInterface_ envFunctions{};
    JNIInvokeInterface_ vmFunctions{};
    JNIEnv env{&envFunctions};
    JavaVM vm{&vmFunctions};
    _jobject sysUtils;

    Step failingStep = Step::None;
    std::string answer;
    std::string lastMethod;
    bool exceptionPending = false;
    int localRefs = 0;
    int globalRefs = 0;
    int borrowedStrings = 0;
    int attachments = 0;
    int detachments = 0;
    test::LogCapture log;

private:
    /// Returns whether the step throws.
    bool reach(Step step) {
        // JNI forbids most calls while an exception is pending, so arriving here with one means
        // that the caller forgot to clear it. The functions that release things do not come
        // through here, since JNI permits them in that state.
        EXPECT_FALSE(exceptionPending);
        exceptionPending = step == failingStep;
        return exceptionPending;
    }

    template <typename Object>
    Object* newLocalRef(Object& object) {
        ++localRefs;
        return &object;
    }

    void fillReferenceFunctions() {
        // Hands back the same pointer, which lets the tests compare the bridge's object with
        // `&sysUtils`; only the count tells global from local references.
        envFunctions.NewGlobalRef = [](JNIEnv*, jobject object) {
            ++self->globalRefs;
            return object;
        };
        envFunctions.DeleteGlobalRef = [](JNIEnv*, jobject) { --self->globalRefs; };
        envFunctions.DeleteLocalRef = [](JNIEnv*, jobject) { --self->localRefs; };
        envFunctions.GetStringUTFChars = [](JNIEnv*, jstring, jboolean*) -> const char* {
            if (self->reach(Step::Characters)) return nullptr;
            ++self->borrowedStrings;
            return self->answer.c_str();
        };
        envFunctions.ReleaseStringUTFChars = [](JNIEnv*, jstring, const char*) { --self->borrowedStrings; };
    }

    void fillCallFunctions() {
        envFunctions.ExceptionCheck = [](JNIEnv*) -> jboolean { return self->exceptionPending; };
        envFunctions.ExceptionClear = [](JNIEnv*) { self->exceptionPending = false; };
        envFunctions.GetObjectClass = [](JNIEnv*, jobject) {
            return self->reach(Step::Class) ? nullptr : self->newLocalRef(self->class_);
        };
        envFunctions.GetMethodID = [](JNIEnv*, jclass, const char* name, const char* signature) {
            self->lastMethod = std::string(name) + signature;
            // The id is opaque to the caller, so a pointer that is not null will do.
            return self->reach(Step::Method) ? nullptr : reinterpret_cast<jmethodID>(self);
        };
        // The variadic `CallObjectMethod` of the C++ wrapper forwards to this entry, so filling
        // this one is enough.
        envFunctions.CallObjectMethodV = [](JNIEnv*, jobject, jmethodID, va_list) -> jobject {
            if (self->reach(Step::Call) || self->failingStep == Step::Result) return nullptr;
            return self->newLocalRef(self->result_);
        };
    }

    void fillVmFunctions() {
        envFunctions.GetJavaVM = [](JNIEnv*, JavaVM** result) {
            *result = &self->vm;
            return JNI_OK;
        };
        vmFunctions.GetEnv = [](JavaVM*, void** result, jint) {
            // A thread may be attached from earlier on. Reporting it as detached makes the caller
            // go on to AttachCurrentThread, where the failure is produced.
            if (!attached || self->failingStep == Step::Attach) return JNI_EDETACHED;
            *result = &self->env;
            return JNI_OK;
        };
        vmFunctions.AttachCurrentThread = [](JavaVM*, void** result, void*) {
            if (self->failingStep == Step::Attach) return JNI_ERR;
            attached = true;
            ++self->attachments;
            *result = &self->env;
            return JNI_OK;
        };
        vmFunctions.DetachCurrentThread = [](JavaVM*) {
            ++self->detachments;
            return JNI_OK;
        };
    }

    // Nothing reads these two objects; their addresses serve as the references that are handed
    // out.
    _jclass class_;
    _jstring result_;
};

using AndroidUtilsTest = FakeJava;

TEST_F(AndroidUtilsTest, HoldsOneGlobalReferenceFromInitToRelease) {
    AndroidUtils::init(&env, &sysUtils);
    // The second call must not leave a second global reference behind, so the count below stays at
    // 1.
    AndroidUtils::init(&env, &sysUtils);
    EXPECT_EQ(lastMethod, "assets()Ljava/lang/Object;");
    EXPECT_EQ(globalRefs, 1);
    EXPECT_THAT(log.errors(), IsEmpty());
    expectNothingLeftBehind();

    // Without an environment the global reference cannot be deleted. The bridge must then keep
    // both the VM and the object, so that a later release can finish the job.
    failingStep = Step::Attach;
    AndroidUtils::release();
    EXPECT_EQ(AndroidUtils::javaVM(), &vm);
    EXPECT_EQ(AndroidUtils::sysUtilsObject(), &sysUtils);

    failingStep = Step::None;
    AndroidUtils::release();
    EXPECT_EQ(AndroidUtils::javaVM(), nullptr);
    EXPECT_EQ(AndroidUtils::sysUtilsObject(), nullptr);
}

// Whatever goes wrong on the way to the assets, one line is logged and the object is kept, because
// the other queries do not need the assets.
TEST_F(AndroidUtilsTest, KeepsAnObjectThatHasNoAssets) {
    const std::pair<Step, const char*> failures[] = {
        {Step::Class, "Cant get SysUtils class.\n"},
        {Step::Method, "Error. Can't get assets method.\n"},
        {Step::Call, "Error. Can't get assets method.\n"},
        {Step::Result, "Error. Can't get assets method.\n"},
    };
    for (const auto& [step, message] : failures) {
        log.clear();
        failingStep = step;
        AndroidUtils::init(&env, &sysUtils);
        EXPECT_THAT(log.errors(), ElementsAre(message));
        EXPECT_EQ(AndroidUtils::sysUtilsObject(), &sysUtils);
        expectNothingLeftBehind();
    }
}

// An answer is kept for the life of the process, so only this test lets `applicationName` have one.
TEST_F(AndroidUtilsTest, AsksAgainAfterEachFailureAndKeepsTheFirstAnswer) {
    // A failed query gives no value, logs its reason once, and leaves no reference, string or
    // exception behind.
    const auto expectFailure = [&](const std::string& reason) {
        SCOPED_TRACE(reason);
        log.clear();
        EXPECT_EQ(AndroidUtils::applicationName(), std::nullopt);
        EXPECT_THAT(log.errors(), ElementsAre("AndroidUtils::applicationName() error. " + reason + ".\n"));
        expectNothingLeftBehind();
    };
    expectFailure("JavaVM or SysUtils java object not initialized");

    AndroidUtils::init(&env, &sysUtils);
    answer = "Scanner";
    const std::pair<Step, const char*> failures[] = {
        {Step::Attach, "Cant AttachCurrentThread"},   {Step::Class, "Cant get SysUtils class"},
        {Step::Method, "Cant get getAppName method"}, {Step::Call, "Cant get application name"},
        {Step::Result, "Cant get application name"},  {Step::Characters, "Cant get application name"},
    };
    // These run in the order in which the query takes its steps. A failure must not be remembered,
    // or the success below could not follow.
    for (const auto& [step, reason] : failures) {
        failingStep = step;
        expectFailure(reason);
    }

    failingStep = Step::None;
    EXPECT_EQ(AndroidUtils::applicationName(), "Scanner");
    EXPECT_EQ(lastMethod, "getAppName()Ljava/lang/String;");
    expectNothingLeftBehind();

    // Java's answer changes, but the first one has been kept.
    answer = "Another";
    EXPECT_EQ(AndroidUtils::applicationName(), "Scanner");
    EXPECT_EQ(AndroidUtils::logTag(), "Core ");
}

// Likewise the only test that lets `tempPath` have an answer.
TEST_F(AndroidUtilsTest, NamesTheTemporaryDirectoryOnceJavaDoes) {
    EXPECT_EQ(core::tempDirectory(), "/sdcard/");
    EXPECT_THAT(log.errors(),
                ElementsAre("AndroidUtils::tempPath() error. JavaVM or SysUtils java object not initialized.\n"));

    AndroidUtils::init(&env, &sysUtils);
    // No answer has been set yet, so Java returns an empty path. That neither replaces the
    // fallback nor is kept, which is why the real path is found below.
    EXPECT_EQ(core::tempDirectory(), "/sdcard/");
    EXPECT_EQ(lastMethod, "getTempPath()Ljava/lang/String;");

    answer = "/data/cache";
    EXPECT_EQ(core::tempDirectory(), "/data/cache");
}

TEST_F(AndroidUtilsTest, DetachesOnlyTheThreadsThatItAttachedAndOnlyWhenTheyEnd) {
    for (const bool startedByJava : {true, false}) {
        // A thread of its own is needed because detaching happens when the thread ends; `join`
        // makes sure that this is over before the counts are compared.
        std::thread([&] {
            attached = startedByJava;
            // The second round finds the thread attached already, so two rounds still make one
            // attachment.
            for (int round = 0; round < 2; ++round) {
                AndroidUtils::init(&env, &sysUtils);
                AndroidUtils::release();
            }
            EXPECT_EQ(detachments, 0);
        }).join();
        EXPECT_EQ(attachments, startedByJava ? 0 : 1);
        EXPECT_EQ(detachments, attachments);
    }
}

}  // namespace
}  // namespace kelm
