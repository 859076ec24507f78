// LoaderInfo, ApplicationDomain, LoaderContext and DisplayObject.loaderInfo: what scripts learn
// of the files the player loaded, and where their definitions live.
#include <cmath>

#include "player/avm2/loader_classes.h"
#include "player/movie.h"

namespace gleam::avm2 {

// Implements the native side of LoaderInfo, ApplicationDomain, LoaderContext and JPEGLoaderContext
// plus the DisplayObject.loaderInfo getter, all registered by InstallLoaderClasses. Each
// LoaderInfo getter checks its receiver through ThisInfo and reads fields a LoadHost or
// NewMovieLoaderInfo filled in; getters that need the file header go through LoadedInfo and throw
// 2099 until the state is kLoaded. The parameters, sharedEvents and applicationDomain objects are
// made on first read and kept on the LoaderInfoObject, whose Trace marks them along with content
// and loader so the collector keeps them alive. An ApplicationDomain keeps only its parent, in a
// hidden dynamic property, and answers definition queries through the VM.
void LoaderInfoObject::Trace(Tracer& tracer) const {
  DisplayNode::Trace(tracer);
  tracer.Mark(content);
  tracer.Mark(loader);
  tracer.Mark(parameters);
  tracer.Mark(shared_events);
  tracer.Mark(domain);
}

namespace {

Object* AllocLoaderInfo(VM& vm, ClassObject*) {
  // Allocating the subclass lets ThisInfo's dynamic_cast accept instances made by scripts.
  return vm.heap().Make<LoaderInfoObject>();
}

LoaderInfoObject* ThisInfo(VM& vm, const Value& self) {
  // Any receiver that is not a LoaderInfoObject, including primitives, raises TypeError 1034 with
  // its class name.
  auto* info = self.IsObject() ? dynamic_cast<LoaderInfoObject*>(self.object) : nullptr;
  if (!info) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.display.LoaderInfo"});
  return info;
}

Value TextOrNull(VM& vm, const std::u16string& text) {
  // Empty text reads as null, the convention the header uses for url, loaderURL and contentType.
  return text.empty() ? Value::Null() : vm.Str(text);
}

// Properties that need the file's header: error 2099 until it has been read.
LoaderInfoObject* LoadedInfo(VM& vm, const Value& self) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  if (info->state != LoaderInfoObject::State::kLoaded) vm.ThrowError(ErrorType::kError, 2099);
  return info;
}

Value Url(VM& vm, Value self, Args) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  // url is null until the file is loaded, even if it was set earlier.
  return info->state == LoaderInfoObject::State::kLoaded ? TextOrNull(vm, info->url) : Value::Null();
}
Value LoaderUrl(VM& vm, Value self, Args) {
  // loaderURL is readable in any state.
  return TextOrNull(vm, ThisInfo(vm, self)->loader_url);
}
Value BytesLoaded(VM& vm, Value self, Args) {
  return Value::Number(ThisInfo(vm, self)->bytes_loaded);
}
Value BytesTotal(VM& vm, Value self, Args) {
  return Value::Number(ThisInfo(vm, self)->bytes_total);
}

Value Bytes(VM& vm, Value self, Args) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  // An empty LoaderInfo has no bytes; otherwise each read returns a new ByteArray, left empty
  // until bytes_loaded reaches bytes_total and then filled with a copy of the file.
  if (info->state == LoaderInfoObject::State::kEmpty) return Value::Null();
  Object* array = vm.ConstructClass(vm.FindClass(u"flash.utils.ByteArray"), {});
  // The bytes arrive with the file's last part.
  if (info->bytes && info->bytes_loaded >= info->bytes_total)
    if (ByteArrayView view = ByteArrayOf(Value::Obj(array)); view.bytes) *view.bytes = *info->bytes;
  return Value::Obj(array);
}

Value ContentType(VM& vm, Value self, Args) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  return info->state == LoaderInfoObject::State::kLoaded ? TextOrNull(vm, info->content_type) : Value::Null();
}
Value Content(VM& vm, Value self, Args) {
  return Value::Obj(ThisInfo(vm, self)->content);
}
Value LoaderOf(VM& vm, Value self, Args) {
  return Value::Obj(ThisInfo(vm, self)->loader);
}

Value Parameters(VM& vm, Value self, Args) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  // Made once and reused, so every read returns the same object; SetQueryParameters fills this
  // same object.
  if (!info->parameters) info->parameters = vm.NewObject();
  return Value::Obj(info->parameters);
}

Value SharedEvents(VM& vm, Value self, Args) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  // Made once and reused, so every read shares one dispatcher.
  if (!info->shared_events)
    info->shared_events = vm.ConstructClass(vm.FindClass(u"flash.events.EventDispatcher"), {});
  return Value::Obj(info->shared_events);
}

Value NewDomain(VM& vm, Object* parent) {
  // A null parent is passed on as null, which DomainCtor stores.
  const Value args[] = {parent ? Value::Obj(parent) : Value::Null()};
  return Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.system.ApplicationDomain"), args));
}

Value ApplicationDomainOf(VM& vm, Value self, Args) {
  LoaderInfoObject* info = ThisInfo(vm, self);
  if (info->state != LoaderInfoObject::State::kLoaded) return Value::Null();
  // A loaded file without a domain from its context gets one parentless domain, made on first read
  // and kept.
  if (!info->domain) info->domain = NewDomain(vm, nullptr).object;
  return Value::Obj(info->domain);
}

Value ActionScriptVersion(VM& vm, Value self, Args) {
  LoaderInfoObject* info = LoadedInfo(vm, self);
  // Pictures have no movie, so after the 2099 check this getter raises Error 2098 for them.
  if (!info->movie) vm.ThrowError(ErrorType::kError, 2098);
  // ActionScript 3 movies report 3, all others 2.
  return Value::Uint(info->movie->actionscript3() ? 3 : 2);
}
Value SwfVersion(VM& vm, Value self, Args) {
  LoaderInfoObject* info = LoadedInfo(vm, self);
  if (!info->movie) vm.ThrowError(ErrorType::kError, 2098);
  return Value::Uint(static_cast<std::uint32_t>(info->movie->header().version));
}
Value FrameRate(VM& vm, Value self, Args) {
  LoaderInfoObject* info = LoadedInfo(vm, self);
  if (!info->movie) vm.ThrowError(ErrorType::kError, 2098);
  return Value::Number(info->movie->header().frame_rate);
}
Value Width(VM& vm, Value self, Args) {
  return Value::Int(LoadedInfo(vm, self)->width);
}
Value Height(VM& vm, Value self, Args) {
  return Value::Int(LoadedInfo(vm, self)->height);
}
Value Allows(VM& vm, Value self, Args) {
  // The security getters answer true once loaded; the call is made only for its 2099 check.
  LoadedInfo(vm, self);
  return Value::Bool(true);
}
Value False(VM&, Value, Args) {
  return Value::Bool(false);
}

// --- DisplayObject.loaderInfo ---

Value DisplayLoaderInfo(VM& vm, Value self, Args) {
  // LoaderInfoOf finds the nearest LoaderInfo on the object's parent chain.
  return Value::Obj(LoaderInfoOf(vm, Node(vm, self)));
}

// --- ApplicationDomain ---

void DomainCtor(VM& vm, Object* domain, Args args) {
  const Value parent = Arg(args, 0);
  // The parent is kept under a key no identifier can spell; a non-object argument stores null.
  domain->dynamic().Set(vm.Intern(u" parent"), parent.IsObject() ? parent : Value::Null(), false);
}

Value CurrentDomain(VM& vm, Value, Args) {
  // Each read builds a new parentless domain, so two reads give different objects.
  return NewDomain(vm, nullptr);
}

Value ParentDomain(VM& vm, Value self, Args) {
  Object* domain = vm.ToObject(self);
  // A domain without dynamic properties or without the hidden key reports null.
  if (DynamicProperties* dynamic = domain->dynamic_if_any())
    if (Value* parent = dynamic->Find(vm.Intern(u" parent"))) return *parent;
  return Value::Null();
}

// "a.b::C" or "a.b.C" as a qualified name.
Multiname DefinitionName(VM& vm, const std::u16string& name, std::u16string* local) {
  std::u16string package;
  *local = name;
  // The last :: splits package from local name; without it the last dot does, and a plain name
  // falls in the empty package: a.b::C and a.b.C both give package a.b, local C.
  if (const std::size_t colons = name.rfind(u"::"); colons != std::u16string::npos) {
    package = name.substr(0, colons);
    *local = name.substr(colons + 2);
  } else if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos) {
    package = name.substr(0, dot);
    *local = name.substr(dot + 1);
  }
  return Multiname::Qualified(vm.GetNamespace(NamespaceKind::kPackage, package), vm.Intern(*local));
}

Value GetDefinition(VM& vm, Value, Args args) {
  const Value name = Arg(args, 0);
  // Null or undefined is TypeError 2007 naming the parameter; an unknown definition is
  // ReferenceError 1065 naming only the local part.
  if (name.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"name"});
  std::u16string local;
  const Multiname mn = DefinitionName(vm, vm.ToText(name), &local);
  // FindDefinition gives the object holding the definition, and the value is read from it under
  // the same qualified name.
  if (Object* holder = vm.FindDefinition(mn)) return vm.GetProperty(Value::Obj(holder), mn);
  vm.ThrowError(ErrorType::kReferenceError, 1065, {local});
}

Value HasDefinition(VM& vm, Value, Args args) {
  const Value name = Arg(args, 0);
  // Unlike getDefinition, null or undefined answers false instead of throwing.
  if (name.IsNullish()) return Value::Bool(false);
  std::u16string local;
  const Multiname mn = DefinitionName(vm, vm.ToText(name), &local);
  return Value::Bool(vm.FindDefinition(mn) != nullptr);
}

Value DefinitionNames(VM& vm, Value, Args) {
  // The result is a Vector.<String> filled with every name the VM reports.
  ClassObject* vector_class = vm.ApplyType(vm.vector_class, vm.string_class);
  Object* vector = vm.ConstructClass(vector_class, {});
  if (std::vector<Value>* values = VectorValuesOf(Value::Obj(vector)))
    for (const std::u16string& name : vm.DefinitionNames()) values->push_back(vm.Str(name));
  return Value::Obj(vector);
}

Value DomainMemory(VM&, Value, Args) {
  // The domainMemory getter always gives null, its setter discards its argument, and the minimum
  // length is fixed at 1024.
  return Value::Null();
}
Value SetDomainMemory(VM&, Value, Args) {
  return Value();
}
Value MinDomainMemory(VM&, Value, Args) {
  return Value::Uint(1024);
}

// --- LoaderContext ---

void LoaderContextCtor(VM& vm, Object* instance, Args args) {
  const Value self = Value::Obj(instance);
  // Each field becomes a public property: checkPolicyFile is converted to Boolean, and non-object
  // domains become null.
  vm.SetPublic(self, u"checkPolicyFile", Value::Bool(vm.ToBoolean(Arg(args, 0))));
  vm.SetPublic(self, u"applicationDomain", Arg(args, 1).IsObject() ? Arg(args, 1) : Value::Null());
  vm.SetPublic(self, u"securityDomain", Arg(args, 2).IsObject() ? Arg(args, 2) : Value::Null());
}

void JpegContextCtor(VM& vm, Object* instance, Args args) {
  const Value self = Value::Obj(instance);
  vm.SetPublic(self, u"deblockingFilter", Value::Number(args.empty() ? 0.0 : vm.ToNumber(args[0])));
  // The first argument is the deblocking filter, 0 when absent; the next three are passed on as
  // the LoaderContext arguments.
  const Value rest[] = {Arg(args, 1), Arg(args, 2), Arg(args, 3)};
  LoaderContextCtor(vm, instance, rest);
}

}  // namespace

LoaderInfoObject* NewLoaderInfo(VM& vm) {
  // The cast relies on the LoaderInfo class allocating LoaderInfoObject through AllocLoaderInfo.
  return static_cast<LoaderInfoObject*>(vm.ConstructClass(vm.FindClass(u"flash.display.LoaderInfo"), {}));
}

std::shared_ptr<const std::vector<std::uint8_t>> UncompressedImage(const player::Movie& movie) {
  auto image = std::make_shared<std::vector<std::uint8_t>>();
  const std::vector<std::uint8_t>& body = *movie.bytes();
  // The stored length counts the 8-byte header: a 100-byte body gives 108, written little-endian
  // as 108, 0, 0, 0 after the signature and version byte.
  const std::uint32_t length = static_cast<std::uint32_t>(body.size() + 8);
  *image = {'F', 'W', 'S', static_cast<std::uint8_t>(movie.header().version)};
  for (int shift = 0; shift < 32; shift += 8) image->push_back(static_cast<std::uint8_t>(length >> shift));
  image->insert(image->end(), body.begin(), body.end());
  return image;
}

void DescribeMovie(VM&, LoaderInfoObject* info, const player::Movie& movie) {
  info->movie = &movie;
  info->content_type = u"application/x-shockwave-flash";
  // Width and height are stored in pixels and read back by the width and height getters.
  info->width = movie.width_pixels();
  info->height = movie.height_pixels();
}

LoaderInfoObject* NewMovieLoaderInfo(VM& vm, const player::Movie& movie,
                                     std::shared_ptr<const std::vector<std::uint8_t>> bytes, double file_size,
                                     const std::u16string& url) {
  LoaderInfoObject* info = NewLoaderInfo(vm);
  DescribeMovie(vm, info, movie);
  // A movie already in memory is complete: loaded and total both equal file_size, and url and
  // loaderURL are the same text.
  info->state = LoaderInfoObject::State::kLoaded;
  info->bytes = std::move(bytes);
  info->bytes_loaded = info->bytes_total = file_size;
  info->url = info->loader_url = url;
  SetQueryParameters(vm, info, url);
  return info;
}

void SetQueryParameters(VM& vm, LoaderInfoObject* info, const std::u16string& url) {
  // parameters always exists afterwards, even when the URL has no query.
  if (!info->parameters) info->parameters = vm.NewObject();
  const std::size_t query = url.find(u'?');
  if (query == std::u16string::npos) return;
  std::size_t start = query + 1;
  while (start < url.size()) {
    std::size_t end = url.find(u'&', start);
    if (end == std::u16string::npos) end = url.size();
    const std::u16string pair = url.substr(start, end - start);
    const std::size_t equals = pair.find(u'=');
    // Empty pairs are skipped, a pair without = gets an empty value, and a repeated key keeps the
    // last value: ?a=1&b&a=2 gives a as 2 and b as empty. Nothing is URL-decoded.
    if (!pair.empty())
      vm.SetPublic(Value::Obj(info->parameters), pair.substr(0, equals),
                   vm.Str(equals == std::u16string::npos ? u"" : pair.substr(equals + 1)));
    start = end + 1;
  }
}

LoaderInfoObject* LoaderInfoOf(VM& vm, DisplayNode* node) {
  for (DisplayNode* n = node; n; n = n->parent) {
    // The walk stops at the stage unless the stage is the starting node, so objects on the stage
    // without a LoaderInfo of their own, or among their ancestors below it, get null.
    if (n == Display(vm).stage && n != node) break;
    if (n->loader_info) return static_cast<LoaderInfoObject*>(n->loader_info);
  }
  return nullptr;
}

void InstallLoaderClasses(VM& vm, ClassObject* dispatcher, ClassObject* display_object, ClassObject*) {
  // LoaderInfo instances are allocated as LoaderInfoObject, and every property below is a
  // read-only getter.
  ClassObject* info = vm.DefineClass(u"flash.display", u"LoaderInfo", dispatcher, AllocLoaderInfo);
  vm.DefineAccessor(info, u"url", Url, nullptr);
  vm.DefineAccessor(info, u"loaderURL", LoaderUrl, nullptr);
  vm.DefineAccessor(info, u"bytesLoaded", BytesLoaded, nullptr);
  vm.DefineAccessor(info, u"bytesTotal", BytesTotal, nullptr);
  vm.DefineAccessor(info, u"bytes", Bytes, nullptr);
  vm.DefineAccessor(info, u"contentType", ContentType, nullptr);
  vm.DefineAccessor(info, u"content", Content, nullptr);
  vm.DefineAccessor(info, u"loader", LoaderOf, nullptr);
  vm.DefineAccessor(info, u"parameters", Parameters, nullptr);
  vm.DefineAccessor(info, u"sharedEvents", SharedEvents, nullptr);
  vm.DefineAccessor(info, u"applicationDomain", ApplicationDomainOf, nullptr);
  vm.DefineAccessor(info, u"actionScriptVersion", ActionScriptVersion, nullptr);
  vm.DefineAccessor(info, u"swfVersion", SwfVersion, nullptr);
  vm.DefineAccessor(info, u"frameRate", FrameRate, nullptr);
  vm.DefineAccessor(info, u"width", Width, nullptr);
  vm.DefineAccessor(info, u"height", Height, nullptr);
  // The three security getters share one native getter.
  for (const char16_t* name : {u"childAllowsParent", u"parentAllowsChild", u"sameDomain"})
    vm.DefineAccessor(info, name, Allows, nullptr);
  vm.DefineAccessor(info, u"isURLInaccessible", False, nullptr);
  vm.DefineAccessor(display_object, u"loaderInfo", DisplayLoaderInfo, nullptr);

  ClassObject* domain = vm.DefineClass(u"flash.system", u"ApplicationDomain", vm.object_class);
  // ApplicationDomain is final and receives its parent in its native constructor; currentDomain
  // and MIN_DOMAIN_MEMORY_LENGTH are static.
  domain->is_final = true;
  domain->native_ctor = DomainCtor;
  vm.DefineAccessor(domain, u"currentDomain", CurrentDomain, nullptr, true);
  vm.DefineAccessor(domain, u"MIN_DOMAIN_MEMORY_LENGTH", MinDomainMemory, nullptr, true);
  vm.DefineAccessor(domain, u"parentDomain", ParentDomain, nullptr);
  vm.DefineAccessor(domain, u"domainMemory", DomainMemory, SetDomainMemory);
  vm.DefineProtoMethod(domain, u"getDefinition", GetDefinition, 1);
  vm.DefineProtoMethod(domain, u"hasDefinition", HasDefinition, 1);
  vm.DefineProtoMethod(domain, u"getQualifiedDefinitionNames", DefinitionNames, 0);

  ClassObject* context = vm.DefineClass(u"flash.system", u"LoaderContext", vm.object_class);
  // LoaderContext is unsealed, so scripts may add properties beyond those its constructor sets.
  context->is_sealed = false;
  context->native_ctor = LoaderContextCtor;
  // JPEGLoaderContext extends LoaderContext and forwards its trailing arguments to the same
  // constructor logic.
  ClassObject* jpeg = vm.DefineClass(u"flash.system", u"JPEGLoaderContext", context);
  jpeg->native_ctor = JpegContextCtor;
}

}  // namespace gleam::avm2
