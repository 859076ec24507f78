/*
 * Marks the cells a Function holds beyond its Object part (name, parameter names, scope, pool,
 * base clip).
 */
#include "player/avm1/function.h"

namespace gleam::avm1 {

void Function::Trace(Tracer& tracer) {
  Object::Trace(tracer);
  tracer.Mark(name);
  for (const FunctionParam& p : params) tracer.Mark(p.name);
  tracer.Mark(scope);
  tracer.Mark(pool);
  tracer.Mark(base_clip);
}

}  // namespace gleam::avm1
