#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gleam::player {

class SwfReader;
struct TagContext;

// ActionScript 3 code of a frame: one DoABC tag (with or without flags and name).
struct AbcBlock {
  std::uint32_t flags = 0;  // 1: load lazily (scripts run when first referenced)
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// SymbolClass: a character (0 = the root movie, the document class) bound to a class.
struct SymbolClassEntry {
  std::uint16_t character = 0;
  std::string class_name;
};

// DefineSceneAndFrameLabelData: scenes and frame labels of the root, 0-based frames.
struct SceneLabel {
  std::uint32_t frame = 0;
  std::string name;
};
struct SceneAndFrameLabels {
  std::vector<SceneLabel> scenes;
  std::vector<SceneLabel> frame_labels;
};

enum ScriptTagCode : std::uint16_t {
  kDoAbc1 = 72,
  kSymbolClass = 76,
  kDoAbc = 82,
  kDefineSceneAndFrameLabelData = 86,
};

// Limits on hostile input.
inline constexpr std::size_t kMaxAbcBlocksPerMovie = 4096;
inline constexpr std::size_t kMaxSymbolClasses = 65536;
inline constexpr std::size_t kMaxSceneLabels = 65536;

void DoAbc1(TagContext& context, SwfReader& reader);
void DoAbc(TagContext& context, SwfReader& reader);
void SymbolClass(TagContext& context, SwfReader& reader);
void DefineSceneAndFrameLabelData(TagContext& context, SwfReader& reader);

}  // namespace gleam::player
