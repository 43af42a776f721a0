// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// True in a build with AddressSanitizer: it reserves address space of its own and keeps
// freed blocks back, so limits on the address space and figures of memory mean nothing.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif
