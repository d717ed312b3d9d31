/*
 * Wraps zlib's crc32 so that a buffer of any size_t length can be summed: ComputeCrc32 and
 * ComputeStringCrc32 start from 0 and hand on to ContinueCrc32, which feeds zlib in pieces.
 */
#include "foundation/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

bool ComputeCrc32(const void* data, size_t n, u32& crcOut) {
  if (!data && n > 0) return false;
  crcOut = ContinueCrc32(0, data, n);
  return true;
}

bool ComputeStringCrc32(const char* text, u32& crcOut) {
  if (!text) return false;
  return ComputeCrc32(text, std::strlen(text), crcOut);
}

u32 ContinueCrc32(u32 crc, const void* data, size_t n) {
  if (!data) return crc;
  const Bytef* bytes = static_cast<const Bytef*>(data);
  // zlib takes its lengths in pieces of an unsigned int.
  uLong sum = crc;
  while (n > 0) {
    // Each piece fits zlib's uInt length, so n = 3 × 2^30 bytes goes in as three pieces, each
    // continuing the previous sum.
    const size_t piece = std::min<size_t>(n, 1u << 30);
    sum = crc32(sum, bytes, uInt(piece));
    bytes += piece;
    n -= piece;
  }
  return u32(sum);
}
