#pragma once

namespace kelm {

/// The priorities of the Android log that the library uses.
enum class SystemLogPriority { Debug = 3, Info = 4, Error = 6 };

/// Writes one entry to the Android log. On other systems errors go to standard error, and so do the lower priorities
/// when the environment has KELM_LOG=1. Safe from any thread.
void writeSystemLog(SystemLogPriority priority, const char* tag, const char* text);

}  // namespace kelm
