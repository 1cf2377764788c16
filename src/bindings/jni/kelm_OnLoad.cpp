#include <jni.h>

#include "bindings/Guarded.h"
#include "core/AndroidLogHandler.h"
#include "core/EmbeddedResourceReader.h"
#include "core/NeverDestroyed.h"

using namespace kelm;

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    return guarded(JNI_ERR, [] {
        // One for the process, however many class loaders load the library.
        static const NeverDestroyed<AndroidLogHandler> kLogHandler;

        core::registerEmbeddedResource("_binary_jni___________dask_resource");
        return JNI_VERSION_1_4;
    });
}
