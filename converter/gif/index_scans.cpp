/*
 * Four byte-wise scans over index buffers. Each has a portable loop and, on x86-64 GCC-style
 * builds, an AVX-512 VBMI version chosen at run time by HasVbmi. The vector versions handle 64
 * bytes per step and pass the remaining tail to the plain loop. MarkRepeats compares translated
 * indices with an earlier buffer and writes a 0xFF/0 mask, which ReplaceMasked uses to overwrite
 * the marked positions with one value.
 */
#include "converter/gif/index_scans.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GLEAM_INDEX_SCANS_VBMI 1
#endif

namespace gleam::gif {
namespace {

bool MarkRepeatsPlain(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                      const IndexTranslation& translation, std::uint8_t* mask) {
  std::uint8_t any = 0;
  for (std::size_t k = 0; k < span; ++k) {
    // A position is marked 0xFF when its translated index equals the earlier byte; e.g.
    // translation[5] = 2 with an earlier 2 marks it.
    const std::uint8_t repeat = translation[own[k]] == earlier[k] ? 0xFF : 0;
    mask[k] = repeat;
    any |= repeat;
  }
  // Reports only whether any position matched; a span of 0 returns false.
  return any != 0;
}

void TranslatePlain(std::uint8_t* indices, std::size_t size, const IndexTranslation& translation) {
  for (std::size_t k = 0; k < size; ++k) indices[k] = translation[indices[k]];
}

void ReplacePlain(std::uint8_t* indices, const std::uint8_t* mask, std::size_t size, std::uint8_t value) {
  // Branch-free select for masks of 0 or 0xFF, as MarkRepeats writes them: 0xFF takes `value`, 0
  // keeps the index.
  for (std::size_t k = 0; k < size; ++k) indices[k] = static_cast<std::uint8_t>((mask[k] & value) | (~mask[k] & indices[k]));
}

std::uint8_t HighestPlain(const std::uint8_t* indices, std::size_t size) {
  // An empty buffer gives 0.
  std::uint8_t highest = 0;
  for (std::size_t k = 0; k < size; ++k) highest = std::max(highest, indices[k]);
  return highest;
}

#ifdef GLEAM_INDEX_SCANS_VBMI
#define GLEAM_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A 256-entry byte table in four registers; Lookup translates 64 indices at once.
struct WideTable {
  // part[p] holds table entries 64p to 64p+63.
  __m512i part[4];

  GLEAM_VBMI explicit WideTable(const IndexTranslation& translation) {
    for (int p = 0; p < 4; ++p) part[p] = _mm512_loadu_si512(translation.data() + 64 * p);
  }
  GLEAM_VBMI __m512i Lookup(__m512i index) const {
    // Each index's low 7 bits pick one of the 128 bytes held by the two registers.
    const __m512i low = _mm512_permutex2var_epi8(part[0], index, part[1]);   // entries 0..127
    const __m512i high = _mm512_permutex2var_epi8(part[2], index, part[3]);  // entries 128..255
    // The top bit of each index selects the high half; e.g. index 200 takes byte 72 of parts 2 and
    // 3, which is table entry 200.
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
  }
};

GLEAM_VBMI bool MarkRepeatsVbmi(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                                const IndexTranslation& translation, std::uint8_t* mask) {
  const WideTable table(translation);
  __mmask64 any = 0;
  std::size_t k = 0;
  for (; k + 64 <= span; k += 64) {
    const __m512i translated = table.Lookup(_mm512_loadu_si512(own + k));
    const __mmask64 repeats = _mm512_cmpeq_epi8_mask(translated, _mm512_loadu_si512(earlier + k));
    // Each match bit widens to a 0xFF byte, the same mask format as the plain loop.
    _mm512_storeu_si512(mask + k, _mm512_movm_epi8(repeats));
    any |= repeats;
  }
  // The tail of fewer than 64 bytes goes through the plain loop, and its result is combined.
  const bool rest = MarkRepeatsPlain(own + k, earlier + k, span - k, translation, mask + k);
  return any != 0 || rest;
}

GLEAM_VBMI void TranslateVbmi(std::uint8_t* indices, std::size_t size, const IndexTranslation& translation) {
  const WideTable table(translation);
  std::size_t k = 0;
  for (; k + 64 <= size; k += 64) {
    _mm512_storeu_si512(indices + k, table.Lookup(_mm512_loadu_si512(indices + k)));
  }
  TranslatePlain(indices + k, size - k, translation);
}

GLEAM_VBMI void ReplaceVbmi(std::uint8_t* indices, const std::uint8_t* mask, std::size_t size, std::uint8_t value) {
  const __m512i values = _mm512_set1_epi8(static_cast<char>(value));
  std::size_t k = 0;
  for (; k + 64 <= size; k += 64) {
    // Only bytes whose mask has the top bit set are stored; all other bytes stay.
    _mm512_mask_storeu_epi8(indices + k, _mm512_movepi8_mask(_mm512_loadu_si512(mask + k)), values);
  }
  ReplacePlain(indices + k, mask + k, size - k, value);
}

GLEAM_VBMI std::uint8_t HighestVbmi(const std::uint8_t* indices, std::size_t size) {
  __m512i highest = _mm512_setzero_si512();
  std::size_t k = 0;
  for (; k + 64 <= size; k += 64) highest = _mm512_max_epu8(highest, _mm512_loadu_si512(indices + k));
  // The aligned store below requires 64-byte alignment.
  alignas(64) std::uint8_t lanes[64];
  _mm512_store_si512(lanes, highest);
  // With fewer than 64 bytes the lanes stay zero, so only the tail decides the result.
  return std::max(HighestPlain(lanes, 64), HighestPlain(indices + k, size - k));
}

bool HasVbmi() {
  // Queried once; the static keeps the answer for later calls.
  static const bool has = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

}  // namespace

bool MarkRepeats(const std::uint8_t* own, const std::uint8_t* earlier, std::size_t span,
                 const IndexTranslation& translation, std::uint8_t* mask) {
#ifdef GLEAM_INDEX_SCANS_VBMI
  // The choice is made at run time, so the same build also runs on CPUs without AVX-512.
  if (HasVbmi()) return MarkRepeatsVbmi(own, earlier, span, translation, mask);
#endif
  return MarkRepeatsPlain(own, earlier, span, translation, mask);
}

void TranslateIndices(std::uint8_t* indices, std::size_t size, const IndexTranslation& translation) {
#ifdef GLEAM_INDEX_SCANS_VBMI
  if (HasVbmi()) return TranslateVbmi(indices, size, translation);
#endif
  TranslatePlain(indices, size, translation);
}

void ReplaceMasked(std::uint8_t* indices, const std::uint8_t* mask, std::size_t size, std::uint8_t value) {
#ifdef GLEAM_INDEX_SCANS_VBMI
  if (HasVbmi()) return ReplaceVbmi(indices, mask, size, value);
#endif
  ReplacePlain(indices, mask, size, value);
}

std::uint8_t HighestIndex(const std::uint8_t* indices, std::size_t size) {
#ifdef GLEAM_INDEX_SCANS_VBMI
  if (HasVbmi()) return HighestVbmi(indices, size);
#endif
  return HighestPlain(indices, size);
}

}  // namespace gleam::gif
