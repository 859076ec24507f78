// Proxy is not implemented yet: proxied calls behave as they do for other objects.
#include "player/avm2/builtins.h"

namespace gleam::avm2 {

Value ProxyCall(VM&, Object*, const Multiname&, Args) {
  return Value();
}

}  // namespace gleam::avm2
