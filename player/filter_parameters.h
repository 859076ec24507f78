#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/display_effects.h"

namespace gleam::player {

// A filter object's parameters as the script classes name them (blurX, color, matrix, type,
// ...), read through the engine that holds the object.
struct FilterParameters {
  std::function<double(std::string_view name)> number;
  std::function<bool(std::string_view name)> flag;
  std::function<std::string(std::string_view name)> text;
  // An array parameter's numbers, up to `limit` of them (empty when it is no array).
  std::function<std::vector<double>(std::string_view name, std::size_t limit)> numbers;
};

// The renderer's filter for a filter class of flash.filters ("BlurFilter", ...), or none for
// classes the renderer has no filter for (the displacement map, shaders).
std::optional<Filter> FilterFromParameters(std::string_view class_name, const FilterParameters& p);

}  // namespace gleam::player
