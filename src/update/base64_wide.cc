/*
 * Turns base64 text into bytes, 32 symbols to 24 bytes per round, with AVX2 instructions.
 * decode_wide_blocks asks the processor once whether it has them and then hands its arguments to
 * the loop in decode_blocks_avx2. Both pointers are references that move only after a block has
 * been checked and stored, so the caller can carry on from them whatever ended the loop.
 */
#include "base64_wide.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace telmi::update {

#if defined(__x86_64__)

namespace {

// Classifies each symbol by its two nibbles (a symbol is in the alphabet exactly when the two
// lookups share no bit), then maps it to its 6-bit value by an offset per range, then packs
// four 6-bit values into three bytes, in order.
__attribute__((target("avx2"))) void decode_blocks_avx2(const unsigned char*& at, const unsigned char* end,
                                                          std::uint8_t*& write, const std::uint8_t* write_end) {
  const __m256i lut_lo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                          0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                          0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i lut_hi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                          0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                          0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  // Offsets: "+" +19, "/" +16, digits +4, capitals -65, small letters -71.
  const __m256i lut_roll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                            -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  // The byte shuffle uses bit 7 and the low four bits of an index, so clearing bit 7 is what
  // matters and a leftover bit 5 does no harm. The same value is the code of "/", which the
  // comparison in the loop needs.
  const __m256i mask_2f = _mm256_set1_epi8(0x2f);
  const __m256i pair_weights = _mm256_set1_epi32(0x01400140);
  const __m256i quad_weights = _mm256_set1_epi32(0x00011000);
  const __m256i pack_bytes = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5,
                                              4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i pack_lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  while (end - at >= 32 && write_end - write >= 32) {
    const __m256i symbols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hi_nibbles = _mm256_and_si256(_mm256_srli_epi32(symbols, 4), mask_2f);
    const __m256i lo_nibbles = _mm256_and_si256(symbols, mask_2f);
    const __m256i lo = _mm256_shuffle_epi8(lut_lo, lo_nibbles);
    const __m256i hi = _mm256_shuffle_epi8(lut_hi, hi_nibbles);
    if (!_mm256_testz_si256(lo, hi)) return;
    const __m256i is_slash = _mm256_cmpeq_epi8(symbols, mask_2f);
    // "/" and "+" share the high nibble 2; the comparison gives -1 for "/", which moves its index
    // to 1 and so to its own offset.
    const __m256i roll = _mm256_shuffle_epi8(lut_roll, _mm256_add_epi8(is_slash, hi_nibbles));
    const __m256i values = _mm256_add_epi8(symbols, roll);
    // For "TWFu" the values 19, 22, 5, 46 become the pairs 1238 and 366, then 1238 * 4096 + 366 =
    // 0x4D616E. That lies low byte first in memory, so pack_bytes reverses it to 4D 61 6E.
    const __m256i pairs = _mm256_maddubs_epi16(values, pair_weights);
    const __m256i quads = _mm256_madd_epi16(pairs, quad_weights);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, pack_bytes), pack_lanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(write), packed);
    at += 32;
    write += 24;
  }
}

}  // namespace

void decode_wide_blocks(const unsigned char*& at, const unsigned char* end, std::uint8_t*& write,
                        const std::uint8_t* write_end) {
  // Must be asked before the call, as a processor without AVX2 would fault on those instructions.
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  if (has_avx2) decode_blocks_avx2(at, end, write, write_end);
}

#else

void decode_wide_blocks(const unsigned char*&, const unsigned char*, std::uint8_t*&, const std::uint8_t*) {}

#endif

}  // namespace telmi::update
