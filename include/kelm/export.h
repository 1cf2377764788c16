#pragma once

/// Marks the functions that libkelm.so exports, and gives them C linkage.
#ifdef __cplusplus
#define KELM_API extern "C" __attribute__((visibility("default")))
#else
#define KELM_API __attribute__((visibility("default")))
#endif
