// flash.net.FileReference and FileReferenceList: with no one to answer a file dialog, a
// browse or download whose arguments Flash Player accepts returns true and its dialog is
// cancelled at the end of the frame (onCancel to the listeners); refused arguments give
// false. No file is chosen, so the properties of a file stay undefined.
#include "player/avm1/array_object.h"
#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/service_classes.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

// Delivered at the end of the frame: target.broadcastMessage("onCancel", target).
Value DeliverCancel(Engine& engine, Object*, const Args& args) {
  Object* target = args.empty() ? nullptr : args[0].AsObjectOrNull();
  if (!target) return Value();
  const Value broadcast = engine.GetMember(target, engine.Intern("broadcastMessage"));
  const Value message[] = {Value(engine.Intern("onCancel")), Value(target)};
  engine.CallFromHost(broadcast, target, Args(message, 2));
  return Value();
}

void CancelLater(Engine& engine, Object* target) {
  const Value deliver(static_cast<Object*>(engine.NewNative(DeliverCancel)));
  if (!engine.display().CallAtFrameEnd(deliver, {Value(target)}))
    engine.AddTimer(deliver, nullptr, 0, {Value(target)}, false);
}

// A filter's own text field: present, read without a failing getter, and not empty. The
// conversion to text may throw (that reaches the script).
bool FilterText(Engine& engine, Object* filter, const char* name) {
  String* key = engine.Intern(name);
  if (!filter->FindOwn(engine.Key(key))) return false;
  Value value;
  try {
    value = engine.GetMember(filter, key);
  } catch (const ScriptThrow&) {
    return false;
  }
  return !engine.ToText(value).empty();
}

// The type list of browse: absent, or a non-empty array of filter objects each with a
// description and an extension (macType, when there, is converted too).
bool FiltersAccepted(Engine& engine, const Args& args) {
  if (args.empty()) return true;
  auto* list = dynamic_cast<ArrayObject*>(args[0].AsObjectOrNull());
  if (!list || list->length() == 0) return false;
  bool accepted = true;
  for (std::int32_t i = 0; i < std::min(list->length(), kMaxArrayWalk); ++i) {
    Object* filter = GetIndex(engine, list, i).AsObjectOrNull();
    if (!filter) return false;
    accepted = FilterText(engine, filter, "description") && accepted;
    accepted = FilterText(engine, filter, "extension") && accepted;
    String* mac = engine.Intern("macType");
    if (filter->FindOwn(engine.Key(mac))) engine.ToText(engine.GetMember(filter, mac));
    if (!accepted) return false;
  }
  return accepted;
}

Value Browse(Engine& engine, Object* self, const Args& args) {
  if (!self || !FiltersAccepted(engine, args)) return Value(false);
  CancelLater(engine, self);
  return Value(true);
}

// download(url[, name]): a URL with a scheme and a host; the save dialog is cancelled.
Value Download(Engine& engine, Object* self, const Args& args) {
  if (!self || args.empty() || args[0].IsNullish()) return Value(false);
  const std::u16string url = engine.ToText(args[0]);
  const auto scheme = url.find(u"://");
  if (scheme == std::u16string::npos || scheme == 0 || scheme + 3 >= url.size()) return Value(false);
  CancelLater(engine, self);
  return Value(true);
}

// upload needs a chosen file, and none ever is.
Value Upload(Engine&, Object*, const Args&) {
  return Value(false);
}

Value Nothing(Engine&, Object*, const Args&) {
  return Value();
}

Value Construct(Engine& engine, Object* self, const Args&) {
  if (self) engine.Define(self, "_listeners", Value(engine.NewArray({})), kDontEnum);
  return Value();
}

}  // namespace

void InstallFileReferenceClasses(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* package = PackageObject(engine, "flash.net");
  Object* file = engine.NewObject();
  DefineBroadcasterMethods(engine, file);
  DefineMethods(engine, file,
                {{"browse", Browse}, {"download", Download}, {"upload", Upload}, {"cancel", Nothing}});
  DefineClass(engine, package, "FileReference", Nothing, Construct, file);
  Object* list = engine.NewObject();
  DefineBroadcasterMethods(engine, list);
  DefineMethods(engine, list, {{"browse", Browse}});
  DefineClass(engine, package, "FileReferenceList", Nothing, Construct, list);
}

}  // namespace gleam::avm1
