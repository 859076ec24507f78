#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/avm2/vm.h"

namespace gleam::avm2 {

// Action Message Format, as ByteArray's writeObject and readObject use it: version 0 or 3.
// Writing appends at `*position` (growing `bytes`); reading past the end throws EOFError.
// `owner` is the ByteArray the bytes belong to, handed to IExternalizable's methods.
void WriteAmf(VM& vm, Value owner, std::vector<std::uint8_t>& bytes, std::size_t& position,
              const Value& value, int version);
Value ReadAmf(VM& vm, Value owner, std::vector<std::uint8_t>& bytes, std::size_t& position, int version);

// flash.net's registerClassAlias and getClassByAlias, and the aliases they keep.
void InstallClassAliases(VM& vm);

}  // namespace gleam::avm2
