/*
 * Parses a whole SWF file into a Movie. The container is opened and decompressed, the header
 * fields after it are read, and ReadTags fills the root timeline and the character dictionary. The
 * root's frame list is then matched to the header's frame count, and cut-short movies are
 * recorded.
 */
#include "player/movie.h"

#include <algorithm>

#include "player/container.h"
#include "player/swf_reader.h"
#include "player/tag_reader.h"

namespace gleam::player {

std::unique_ptr<Movie> Movie::Parse(const std::vector<std::uint8_t>& file_bytes) {
  MovieContainer container = OpenContainer(file_bytes);
  auto movie = std::make_unique<Movie>();
  auto body = std::make_shared<const std::vector<std::uint8_t>>(std::move(container.body));
  movie->bytes_ = body;
  MovieHeader& header = movie->header_;
  header.compression = container.compression;
  header.version = container.version;
  header.file_length = container.file_length;

  // Starts at offset 8, so positions are file offsets: the body follows the signature, version and
  // length bytes.
  SwfReader reader(body->data(), body->size(), 8);
  try {
    header.frame_rect = reader.Rect();
    // The rate is 8.8 fixed point: 0x1800 gives 24.0.
    header.frame_rate = reader.U16() / 256.0;
    header.frame_count = reader.U16();
  } catch (const SwfError&) {
    throw SwfError("The movie header is cut short");
  }
  const TwipsRect& r = header.frame_rect;
  // 64-bit differences cannot overflow; an inverted rectangle gives a negative size and passes as
  // empty.
  const std::int64_t width = std::int64_t{r.xmax} - r.xmin, height = std::int64_t{r.ymax} - r.ymin;
  // An empty stage loads (it shows only its background); a huge one is corrupt data.
  if (width > kMaxStageSide || height > kMaxStageSide) throw SwfError("The movie's stage is too large");

  TagContext context{*movie, movie->root_, {}, false};
  const bool ended = ReadTags(context, reader);
  movie->frames_with_data_ = static_cast<int>(movie->root_.frames.size());
  // Example: a header length of 1000 and a 900-byte body give 908 bytes read and a CutShort of 908
  // of 1000.
  const std::uint64_t read_bytes = 8 + std::uint64_t{body->size()};
  if (!ended || read_bytes < header.file_length) {
    movie->cut_short_ = CutShort{read_bytes, std::max<std::uint64_t>(read_bytes, header.file_length)};
  }
  // Tags after the last ShowFrame form one more frame so their content is kept.
  const bool trailing = !context.pending.commands.empty() || !context.pending.labels.empty() ||
                        !context.pending.abc_blocks.empty() || !context.pending.symbol_classes.empty();
  if (trailing) movie->root_.frames.push_back(std::move(context.pending));
  Timeline& root = movie->root_;
  root.loaded_frames = std::max<std::size_t>(root.frames.size(), 1);
  // The list takes the declared count, at least one frame: frames past what was read stay empty,
  // and frames read beyond the count are dropped.
  root.frames.resize(std::max<std::size_t>(header.frame_count, 1));
  // A movie loops only when its End tag was reached, nothing trailed, and every declared frame was
  // read.
  root.loops = ended && !trailing && root.loaded_frames >= root.frames.size();
  return movie;
}

int Movie::width_pixels() const {
  return static_cast<int>(
      std::max<std::int64_t>(0, (std::int64_t{header_.frame_rect.xmax} - header_.frame_rect.xmin) / 20));
}
int Movie::height_pixels() const {
  return static_cast<int>(
      std::max<std::int64_t>(0, (std::int64_t{header_.frame_rect.ymax} - header_.frame_rect.ymin) / 20));
}

void Movie::Define(std::uint16_t id, Character character) {
  // A second definition of an id is ignored, as players do.
  characters_.try_emplace(id, std::make_shared<Character>(std::move(character)));
}

}  // namespace gleam::player
