#pragma once

#include "player/avm1/object.h"

namespace gleam::avm1 {

// A built-in constructor whose instances are a native kind (Array, Date, XML) returns a new
// object in place of the one `new` made; this gives the new object the placeholder's
// prototype link and the properties `new` put on it (__constructor__, constructor).
template <typename Kind>
Kind* ReplaceConstructed(Engine& engine, Object* placeholder, Kind* replacement) {
  if (placeholder == nullptr) return replacement;
  replacement->set_proto(placeholder->proto());
  for (const Property& p : placeholder->properties()) replacement->Put(p.key, p.name, p.value, p.flags);
  (void)engine;
  return replacement;
}

}  // namespace gleam::avm1
