// The bulk of a base64 piece, 32 symbols at a time where the processor has AVX2.
#pragma once

#include <cstdint>

namespace telmi::update {

// Decodes whole blocks of 32 symbols of the standard alphabet from `at`, each into 24 bytes at
// `write`, while a whole block remains before `end` and 32 bytes of room before `write_end`
// (a block's store runs 8 bytes past its output). Stops, without reading further, at the first
// block that holds anything else (padding, white space, a byte outside the alphabet), which the
// caller then reads symbol by symbol. Both pointers are left just past what was decoded; with
// no AVX2, nothing is.
void decode_wide_blocks(const unsigned char*& at, const unsigned char* end, std::uint8_t*& write,
                        const std::uint8_t* write_end);

}  // namespace telmi::update
