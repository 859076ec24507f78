#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "player/action_block.h"
#include "player/bitmap_character.h"
#include "player/geometry.h"
#include "player/morph_shape.h"
#include "player/shape.h"
#include "player/sound.h"
#include "player/text.h"
#include "player/timeline.h"
#include "player/video.h"

namespace gleam::player {

// A character of a button record: shown in the states its flags name.
struct ButtonRecord {
  std::uint8_t states = 0;  // kButtonStateUp | ...
  std::uint16_t character = 0;
  std::uint16_t depth = 0;
  Matrix matrix;
  ColorTransform cxform;
  std::vector<Filter> filters;
  std::uint8_t blend_mode = 0;
};

inline constexpr std::uint8_t kButtonStateUp = 0x01;
inline constexpr std::uint8_t kButtonStateOver = 0x02;
inline constexpr std::uint8_t kButtonStateDown = 0x04;
inline constexpr std::uint8_t kButtonStateHitTest = 0x08;

// What DefineButton/DefineButton2 say beyond the up state: every record and the actions.
struct ButtonData {
  bool track_as_menu = false;
  std::vector<ButtonRecord> records;
  std::vector<ButtonAction> actions;
};

struct SpriteCharacter {
  Timeline timeline;
  std::optional<TwipsRect> scaling_grid;     // DefineScalingGrid's centre, in the sprite's space
  std::shared_ptr<const ButtonData> button;  // set for buttons, whose timeline shows the up state
};

// Everything a character id can name. New kinds of characters are new alternatives here.
using Character = std::variant<Shape, BitmapCharacter, SpriteCharacter, FontCharacter, TextCharacter,
                               EditTextCharacter, MorphShapeCharacter, SoundCharacter, VideoCharacter>;

struct MovieHeader {
  char compression = 'F';  // 'F' none, 'C' zlib, 'Z' LZMA
  int version = 0;
  std::uint32_t file_length = 0;
  TwipsRect frame_rect;
  double frame_rate = 0.0;  // as stored (8.8); 0 is allowed
  std::uint16_t frame_count = 0;
};

// FileAttributes flags.
inline constexpr std::uint32_t kFileUseNetwork = 0x01;
inline constexpr std::uint32_t kFileActionScript3 = 0x08;
inline constexpr std::uint32_t kFileHasMetadata = 0x10;

// ScriptLimits, or Flash Player's defaults when the movie has none.
struct ScriptLimits {
  int max_recursion_depth = 256;
  int timeout_seconds = 15;
};

// How much of a movie that ends before its End tag or its declared length could be read.
struct CutShort {
  std::uint64_t read_bytes = 0;      // the file's first 8 bytes and the (decompressed) body
  std::uint64_t declared_bytes = 0;  // the length in the header, or read_bytes when it says less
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
  // Every character by id, in no particular order.
  const std::unordered_map<std::uint16_t, std::shared_ptr<Character>>& characters() const {
    return characters_;
  }
  int width_pixels() const;
  int height_pixels() const;

  // Set when the movie ends before its End tag or its declared length; it plays what it has.
  const std::optional<CutShort>& cut_short() const { return cut_short_; }
  // The root frames whose ShowFrame was read; later frames of a cut movie hold nothing.
  int frames_with_data() const { return frames_with_data_; }

  // The decompressed movie, into which every action block points.
  const MovieBytes& bytes() const { return bytes_; }
  std::uint32_t file_attributes() const { return file_attributes_; }
  bool actionscript3() const { return (file_attributes_ & kFileActionScript3) != 0; }
  const ScriptLimits& script_limits() const { return script_limits_; }
  // ExportAssets: the character a linkage name names (attachMovie), or 0. Names as exported.
  std::uint16_t FindExport(const std::string& name) const {
    const auto it = exports_.find(name);
    return it == exports_.end() ? 0 : it->second;
  }
  const std::map<std::string, std::uint16_t>& exports() const { return exports_; }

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
  void set_file_attributes(std::uint32_t flags) { file_attributes_ = flags; }
  void set_script_limits(const ScriptLimits& limits) { script_limits_ = limits; }
  void Export(const std::string& name, std::uint16_t id) { exports_.try_emplace(name, id); }
  const SceneAndFrameLabels& scene_labels() const { return scene_labels_; }
  void set_scene_labels(SceneAndFrameLabels labels) { scene_labels_ = std::move(labels); }
  std::size_t abc_block_count() const { return abc_block_count_; }
  void count_abc_block() { ++abc_block_count_; }
  const MovieSoundTables& sound_tables() const { return sound_tables_; }
  MovieSoundTables& mutable_sound_tables() { return sound_tables_; }

 private:
  MovieHeader header_;
  Rgba background_{255, 255, 255, 255};
  bool has_background_ = false;
  Timeline root_;
  std::unordered_map<std::uint16_t, std::shared_ptr<Character>> characters_;
  std::vector<std::uint8_t> jpeg_tables_;
  std::optional<CutShort> cut_short_;
  int frames_with_data_ = 0;
  MovieBytes bytes_;
  std::uint32_t file_attributes_ = 0;
  ScriptLimits script_limits_;
  std::map<std::string, std::uint16_t> exports_;
  SceneAndFrameLabels scene_labels_;
  std::size_t abc_block_count_ = 0;
  MovieSoundTables sound_tables_;
};

}  // namespace gleam::player
