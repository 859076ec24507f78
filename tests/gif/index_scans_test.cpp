#include "converter/gif/index_scans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace gleam::gif {
namespace {

// Row lengths around the 64-byte blocks of the wide path, with translations that send
// indices to both halves of the table and to a value no earlier index has.
TEST(MarkRepeats, AgreesWithThePixelByPixelRuleForEveryRowLength) {
  std::mt19937 random(7);
  IndexTranslation translation;
  for (int i = 0; i < 256; ++i) translation[i] = static_cast<std::uint8_t>((i * 37 + 11) % 200);
  for (const std::size_t span : {0u, 1u, 63u, 64u, 65u, 128u, 200u, 1031u}) {
    std::vector<std::uint8_t> own(span), earlier(span), mask(span, 0x55);
    for (std::size_t k = 0; k < span; ++k) {
      own[k] = static_cast<std::uint8_t>(random());
      // About half of the pixels repeat.
      earlier[k] = random() % 2 ? translation[own[k]] : static_cast<std::uint8_t>(random() % 256);
    }
    bool any_expected = false;
    const bool any = MarkRepeats(own.data(), earlier.data(), span, translation, mask.data());
    for (std::size_t k = 0; k < span; ++k) {
      const bool repeat = translation[own[k]] == earlier[k];
      any_expected = any_expected || repeat;
      ASSERT_EQ(mask[k], repeat ? 0xFF : 0x00) << "span " << span << " pixel " << k;
    }
    EXPECT_EQ(any, any_expected) << "span " << span;
  }
}

TEST(MarkRepeats, NoRepeatWhenNoTranslationMatches) {
  IndexTranslation translation;
  translation.fill(250);
  std::vector<std::uint8_t> own(100, 3), earlier(100, 4), mask(100, 1);
  EXPECT_FALSE(MarkRepeats(own.data(), earlier.data(), own.size(), translation, mask.data()));
  EXPECT_EQ(mask, std::vector<std::uint8_t>(100, 0));
}

// Translation, masked replacement and the highest index over the same lengths, against the plain definitions.
TEST(IndexScans, TranslateReplaceAndHighestAgreeWithThePlainRuleForEveryLength) {
  std::mt19937 random(11);
  IndexTranslation translation;
  for (int i = 0; i < 256; ++i) translation[i] = static_cast<std::uint8_t>(255 - (i * 7) % 256);
  for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 130u, 1031u}) {
    std::vector<std::uint8_t> indices(size);
    for (auto& index : indices) index = static_cast<std::uint8_t>(random() % 200);
    if (size > 40) indices[size - 3] = 201;  // the highest sits in the unrolled tail or a block
    std::uint8_t highest = 0;
    for (const auto index : indices) highest = std::max(highest, index);
    EXPECT_EQ(HighestIndex(indices.data(), size), highest) << "size " << size;
    std::vector<std::uint8_t> expected(size);
    for (std::size_t k = 0; k < size; ++k) expected[k] = translation[indices[k]];
    TranslateIndices(indices.data(), size, translation);
    EXPECT_EQ(indices, expected) << "size " << size;

    std::vector<std::uint8_t> mask(size);
    for (std::size_t k = 0; k < size; ++k) {
      mask[k] = random() % 3 == 0 ? 0xFF : 0;
      if (mask[k]) expected[k] = 77;
    }
    ReplaceMasked(indices.data(), mask.data(), size, 77);
    EXPECT_EQ(indices, expected) << "size " << size;
  }
}

}  // namespace
}  // namespace gleam::gif
