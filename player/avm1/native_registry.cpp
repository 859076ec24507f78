// ASnative and the functions that hang registered natives on objects by their numbers
// (ASSetNative, ASSetNativeAccessor), and ASnew, which tells a function whether `new` runs it.
#include <string>
#include <vector>

#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

Value AsNative(Engine& engine, Object*, const Args& args) {
  if (args.size() != 2) return Value();
  Function* f = engine.FindNative(engine.ToInt32(args[0]), engine.ToInt32(args[1]));
  return f ? Value(f) : Value();
}

Value AsNew(Engine& engine, Object*, const Args&) {
  return Value(engine.constructing());
}

struct NativeName {
  std::u16string name;
  std::uint16_t flags = 0;
};

// A comma-separated list of names; a leading digit gives the version a name needs ("6f"
// exists for SWF 6 and later, "10j" for SWF 10). Empty names keep their place in the count.
std::vector<NativeName> SplitNativeNames(const std::u16string& list) {
  std::vector<NativeName> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(u',', start);
    if (comma == std::u16string::npos) comma = list.size();
    std::u16string name = list.substr(start, comma - start);
    NativeName entry;
    if (!name.empty() && name[0] >= u'6' && name[0] <= u'9') {
      static constexpr std::uint16_t kByDigit[] = {kVersion6, kVersion7, kVersion8, kVersion9};
      entry.flags = kByDigit[name[0] - u'6'];
      name.erase(0, 1);
    } else if (!name.empty() && name[0] == u'1') {
      name.erase(0, 1);
      if (!name.empty() && name[0] == u'0') {
        entry.flags = kVersion10;
        name.erase(0, 1);
      }
    }
    entry.name = std::move(name);
    names.push_back(std::move(entry));
    start = comma + 1;
  }
  return names;
}

// ASSetNative(object, a, "name,name,...", first): each name becomes ASnative(a, first + i).
Value AsSetNative(Engine& engine, Object*, const Args& args) {
  Object* target = args[0].AsObjectOrNull();
  if (target == nullptr || args.size() < 3) return Value();
  const std::int32_t table = engine.ToInt32(args[1]);
  const std::vector<NativeName> names = SplitNativeNames(engine.ToText(args[2]));
  std::int32_t index = args.size() > 3 ? engine.ToInt32(args[3]) : 0;
  for (const NativeName& n : names) {
    Function* f = engine.FindNative(table, index++);
    if (n.name.empty()) continue;
    String* atom = engine.heap().Intern(n.name);
    const Value value = f ? Value(f) : Value();
    // A property already there takes the function and keeps its attributes.
    if (Property* own = target->FindOwn(engine.Key(atom)); own && !own->is_accessor)
      own->value = value;
    else
      target->Put(engine.Key(atom), atom, value, n.flags);
  }
  return Value();
}

// ASSetNativeAccessor(object, a, "name,...", first): each name becomes a property whose
// getter is ASnative(a, first + 2i) and setter ASnative(a, first + 2i + 1).
Value AsSetNativeAccessor(Engine& engine, Object*, const Args& args) {
  Object* target = args[0].AsObjectOrNull();
  if (target == nullptr || args.size() < 3) return Value();
  const std::int32_t table = engine.ToInt32(args[1]);
  const std::vector<NativeName> names = SplitNativeNames(engine.ToText(args[2]));
  std::int32_t index = args.size() > 3 ? engine.ToInt32(args[3]) : 0;
  for (const NativeName& n : names) {
    Function* getter = engine.FindNative(table, index);
    Function* setter = engine.FindNative(table, index + 1);
    index += 2;
    if (n.name.empty()) continue;
    String* atom = engine.heap().Intern(n.name);
    Property& p = target->Put(engine.Key(atom), atom, Value(), n.flags);
    p.is_accessor = true;
    p.getter = getter;
    p.setter = setter;
  }
  return Value();
}

}  // namespace

void InstallNativeRegistry(Engine& engine) {
  DefineMethods(
      engine, engine.global(),
      {{"ASnative", AsNative}, {"ASSetNative", AsSetNative}, {"ASSetNativeAccessor", AsSetNativeAccessor}});
  engine.RegisterNative(2, 0, engine.NewNative(AsNew));
}

}  // namespace gleam::avm1
