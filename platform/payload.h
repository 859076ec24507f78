#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gleam::platform {

// Files embedded in a program at link time (the stand-in for custom resources of an
// executable). A program registers its embedded items once at start-up; code that needs
// an item looks it up by resource type and name ("1A", "A1").
struct PayloadItem {
  std::string type;
  std::string name;
  std::span<const std::byte> bytes;
};

// Replaces the program's table of embedded items.
void RegisterPayloadItems(std::vector<PayloadItem> items);

// The bytes of the item; throws PlatformError when the program holds no such item.
std::span<const std::byte> OpenPayloadItem(std::string_view type, std::string_view name);

}  // namespace gleam::platform
