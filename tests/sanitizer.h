// Whether this test binary runs under AddressSanitizer, which keeps freed
// memory in quarantine: resident memory then says nothing about what the
// bench holds, so memory bounds are measured without it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
