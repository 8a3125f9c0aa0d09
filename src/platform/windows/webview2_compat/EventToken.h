#pragma once

// The WebView2 headers expect the Windows SDK's EventToken.h, which mingw-w64 lacks. Its one
// record, as the SDK defines it.

#include <cstdint>

typedef struct EventRegistrationToken {
    int64_t value;
} EventRegistrationToken;
