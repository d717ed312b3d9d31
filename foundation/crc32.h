// CRC-32 as zlib and PNG compute it: reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF.
#pragma once

#include <cstddef>

#include "platform/mac_types.h"

// The checksum of n bytes (0 for n = 0); false, crcOut untouched, for null data
// with n > 0.
bool ComputeCrc32(const void* data, size_t n, u32& crcOut);
// The checksum of a C string's bytes without its terminating zero.
bool ComputeStringCrc32(const char* text, u32& crcOut);
// The checksum of the bytes that `crc` is the checksum of (0 for none)
// followed by n more bytes, so that a stream is summed as it passes. Null
// data adds nothing.
u32 ContinueCrc32(u32 crc, const void* data, size_t n);
