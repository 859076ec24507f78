/*
 * Keeps the embedded items in one function-local static table. Registration replaces the table
 * wholesale, and lookups scan it in order and return the first item whose type and name match
 * exactly, letter case included.
 */
#include "platform/payload.h"

#include "platform/platform_error.h"

namespace gleam::platform {

namespace {

std::vector<PayloadItem>& Table() {
  static std::vector<PayloadItem> items;
  return items;
}

}  // namespace

void RegisterPayloadItems(std::vector<PayloadItem> items) {
  Table() = std::move(items);
}

std::span<const std::byte> OpenPayloadItem(std::string_view type, std::string_view name) {
  for (const PayloadItem& item : Table()) {
    if (item.type == type && item.name == name) return item.bytes;
  }
  throw PlatformError("The program holds no embedded item " + std::string(type) + "/" + std::string(name));
}

}  // namespace gleam::platform
