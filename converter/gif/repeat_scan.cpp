/*
 * Marks, for one row, where a frame's pixel mapped through a 256-entry translation equals the
 * earlier frame's pixel at the same position, writing 0xFF or 0 per byte, and reports whether any
 * pixel matched. MarkRepeats chooses at run time between a byte-by-byte loop and an AVX-512 VBMI
 * loop. The VBMI loop is compiled only when __x86_64__ and __GNUC__ are defined. It handles 64
 * bytes per step and hands the remaining span % 64 bytes to the plain loop, so both paths fill the
 * same mask.
 */
#include "converter/gif/repeat_scan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GLEAM_REPEAT_SCAN_VBMI 1
#endif

namespace gleam::gif {
namespace {

bool MarkRepeatsPlain(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                      const std::array<std::uint8_t, 256>& translation, std::uint8_t* mask) {
  // OR of every mask byte written, so it is nonzero exactly when some pixel repeats; with span 0
  // the result is false.
  std::uint8_t any = 0;
  for (std::size_t k = 0; k < span; ++k) {
    const std::uint8_t repeat = translation[own[k]] == earlier[k] ? 0xFF : 0;
    mask[k] = repeat;
    any |= repeat;
  }
  return any != 0;
}

#ifdef GLEAM_REPEAT_SCAN_VBMI
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) bool MarkRepeatsVbmi(
    const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
    const std::array<std::uint8_t, 256>& translation, std::uint8_t* mask) {
  // Four 64-byte loads hold all 256 translation entries in registers for the whole row.
  const __m512i table0 = _mm512_loadu_si512(translation.data());
  const __m512i table1 = _mm512_loadu_si512(translation.data() + 64);
  const __m512i table2 = _mm512_loadu_si512(translation.data() + 128);
  const __m512i table3 = _mm512_loadu_si512(translation.data() + 192);
  __mmask64 any = 0;
  std::size_t k = 0;
  for (; k + 64 <= span; k += 64) {
    const __m512i index = _mm512_loadu_si512(own + k);
    // Each index byte's low 7 bits pick one of 128 bytes across two tables: for index 200 (low
    // bits 72), bit 6 picks table3 and bits 0..5 pick byte 8, which is entry 192 + 8 = 200.
    const __m512i low = _mm512_permutex2var_epi8(table0, index, table1);   // entries 0..127
    const __m512i high = _mm512_permutex2var_epi8(table2, index, table3);  // entries 128..255
    // Bit 7 of each index, set for 128..255, chooses the high lookup over the low one.
    const __m512i translated = _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
    const __mmask64 repeats = _mm512_cmpeq_epi8_mask(translated, _mm512_loadu_si512(earlier + k));
    // Expands the one-bit-per-byte compare result into 0xFF or 0x00 bytes, matching what the plain
    // loop writes.
    _mm512_storeu_si512(mask + k, _mm512_movm_epi8(repeats));
    any |= repeats;
  }
  // Runs on the last 0..63 bytes, or on the whole row when span is below 64.
  const bool rest = MarkRepeatsPlain(own + k, earlier + k, span - k, translation, mask + k);
  return any != 0 || rest;
}

bool HasVbmi() {
  // The static is initialised once, so the CPU query runs only on the first call.
  static const bool has = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

}  // namespace

bool MarkRepeats(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                 const std::array<std::uint8_t, 256>& translation, std::uint8_t* mask) {
#ifdef GLEAM_REPEAT_SCAN_VBMI
  if (HasVbmi()) return MarkRepeatsVbmi(own, earlier, span, translation, mask);
#endif
  return MarkRepeatsPlain(own, earlier, span, translation, mask);
}

}  // namespace gleam::gif
