#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "player/bitmap_character.h"
#include "player/geometry.h"
#include "player/morph_shape.h"
#include "player/shape.h"
#include "player/text.h"
#include "player/timeline.h"

namespace gleam::player {

struct SpriteCharacter {
  Timeline timeline;
  std::optional<TwipsRect> scaling_grid;  // DefineScalingGrid's centre, in the sprite's space
};

// Everything a character id can name. New kinds of characters are new alternatives here.
using Character = std::variant<Shape, BitmapCharacter, SpriteCharacter, FontCharacter, TextCharacter,
                               EditTextCharacter, MorphShapeCharacter>;

struct MovieHeader {
  char compression = 'F';  // 'F' none, 'C' zlib, 'Z' LZMA
  int version = 0;
  std::uint32_t file_length = 0;
  TwipsRect frame_rect;
  double frame_rate = 0.0;  // as stored (8.8); 0 is allowed
  std::uint16_t frame_count = 0;
};

// Limits on hostile input.
inline constexpr std::uint32_t kMaxMovieBytes = 256u * 1024u * 1024u;  // decompressed size
inline constexpr int kMaxStageSide = 20000 * 20;                       // twips

// A parsed movie: header, background colour, root timeline and character dictionary.
class Movie {
 public:
  // Parses a whole SWF file image (FWS, CWS or ZWS). Throws SwfError on anything that does
  // not make a usable movie.
  static std::unique_ptr<Movie> Parse(const std::vector<std::uint8_t>& file_bytes);

  const MovieHeader& header() const { return header_; }
  Rgba background() const { return background_; }
  const Timeline& root() const { return root_; }
  const Character* Find(std::uint16_t id) const {
    const auto it = characters_.find(id);
    return it == characters_.end() ? nullptr : it->second.get();
  }
  // For tags that complete an earlier definition (font information, button colours).
  Character* FindMutable(std::uint16_t id) {
    const auto it = characters_.find(id);
    return it == characters_.end() ? nullptr : it->second.get();
  }
  int width_pixels() const;
  int height_pixels() const;

  // Used by the tag readers while the movie is parsed.
  MovieHeader& mutable_header() { return header_; }
  void set_background(Rgba colour) {
    background_ = colour;
    has_background_ = true;
  }
  bool has_background() const { return has_background_; }
  Timeline& mutable_root() { return root_; }
  void Define(std::uint16_t id, Character character);
  std::vector<std::uint8_t>& jpeg_tables() { return jpeg_tables_; }

 private:
  MovieHeader header_;
  Rgba background_{255, 255, 255, 255};
  bool has_background_ = false;
  Timeline root_;
  std::unordered_map<std::uint16_t, std::shared_ptr<Character>> characters_;
  std::vector<std::uint8_t> jpeg_tables_;
};

}  // namespace gleam::player
