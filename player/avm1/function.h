#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "player/avm1/object.h"

namespace gleam::avm1 {

// The arguments of a call; reading past the end gives undefined.
class Args {
 public:
  Args() = default;
  Args(const Value* data, std::size_t size) : data_(data), size_(size) {}
  Args(const std::vector<Value>& values) : data_(values.data()), size_(values.size()) {}  // NOLINT
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Value& operator[](std::size_t i) const { return i < size_ ? data_[i] : undefined_; }
  const Value* begin() const { return data_; }
  const Value* end() const { return data_ + size_; }

 private:
  const Value* data_ = nullptr;
  std::size_t size_ = 0;
  Value undefined_;
};

// A function written in C++. `self` is the object the function was called on (null when
// there is none). For a constructor, `self` is the new object, already linked to the
// prototype; returning an object replaces it.
using NativeFunction = Value (*)(Engine& engine, Object* self, const Args& args);

// Thrown by a native constructor whose arguments make no instance: `new` then gives
// undefined (as `new BitmapData()` does).
struct ConstructRefused {};

// Action bytes shared by the functions defined in them.
using CodeBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// DefineFunction2 flags.
enum FunctionFlag : std::uint16_t {
  kPreloadThis = 0x01,
  kSuppressThis = 0x02,
  kPreloadArguments = 0x04,
  kSuppressArguments = 0x08,
  kPreloadSuper = 0x10,
  kSuppressSuper = 0x20,
  kPreloadRoot = 0x40,
  kPreloadParent = 0x80,
  kPreloadGlobal = 0x100,
};

struct FunctionParam {
  std::uint8_t register_index = 0;  // 0: a named local
  String* name = nullptr;
};

// A script function: either native, or the body of a DefineFunction(2) with the scope
// chain and constant pool it closes over.
class Function : public Object {
 public:
  Function(Object* proto, NativeFunction call, NativeFunction construct)
      : Object(proto), call_(call), construct_(construct) {}
  Function(Object* proto, CodeBytes code, std::size_t begin, std::size_t end)
      : Object(proto), code_(std::move(code)), begin_(begin), end_(end) {}

  std::string_view TypeOf() const override { return "function"; }
  Function* AsFunction() override { return this; }
  void Trace(Tracer& tracer) override;

  bool is_native() const { return call_ != nullptr || construct_ != nullptr || !code_; }
  NativeFunction native_call() const { return call_; }
  NativeFunction native_construct() const { return construct_; }

  // Bytecode functions.
  const CodeBytes& code() const { return code_; }
  std::size_t begin() const { return begin_; }
  std::size_t end() const { return end_; }

  String* name = nullptr;
  std::vector<FunctionParam> params;
  bool is_function2 = false;
  std::uint8_t register_count = 0;
  std::uint16_t flags = 0;
  int swf_version = 0;
  Scope* scope = nullptr;
  ConstantPool* pool = nullptr;
  Object* base_clip = nullptr;  // the timeline the function was defined on

 private:
  NativeFunction call_ = nullptr;
  NativeFunction construct_ = nullptr;
  CodeBytes code_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace gleam::avm1
