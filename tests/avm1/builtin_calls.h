/*
 * Helpers that append AVM1 actions to an ActionAssembler and return it, so calls can chain.
 * Argument and item lists are pushed last to first and followed by their count, so InitArray,
 * CallMethod and NewObject pop the first one first. Objects are reached through GetVariable on a
 * name, so that variable has to be set earlier in the same script. SetArray and SetNew push the
 * variable name first, so the closing SetVariable finds it under the new value.
 */
#pragma once

// Shorthands for the core library's tests: scripts that build arrays and call methods,
// written with the action assembler.

#include <string>
#include <vector>

#include "tests/support/action_assembler.h"

namespace gleam::avm1::testing {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;

// Pushes an Array of the items.
inline ActionAssembler& PushArray(ActionAssembler& code, std::vector<PushValue> items) {
  // For {1, 2} this pushes 2, then 1, then the count 2, and InitArray builds [1, 2].
  std::vector<PushValue> pushes(items.rbegin(), items.rend());
  pushes.emplace_back(static_cast<int>(items.size()));
  return code.Push(pushes).Do(Op::kInitArray);
}

// var name = [items];
inline ActionAssembler& SetArray(ActionAssembler& code, const std::string& name,
                                 std::vector<PushValue> items) {
  // The name goes under the array so SetVariable pops the array as the value and the name beneath
  // it.
  code.Push({name});
  PushArray(code, std::move(items));
  return code.Do(Op::kSetVariable);
}

// Pushes the result of name.method(args).
inline ActionAssembler& PushCall(ActionAssembler& code, const std::string& name, const std::string& method,
                                 std::vector<PushValue> args) {
  // PushCall(code, "o", "f", {x, y}) pushes y, x, 2 and "o". GetVariable then replaces "o" with
  // the object before the method name goes on top.
  std::vector<PushValue> pushes(args.rbegin(), args.rend());
  pushes.emplace_back(static_cast<int>(args.size()));
  pushes.emplace_back(name);
  return code.Push(pushes).Do(Op::kGetVariable).Push({method}).Do(Op::kCallMethod);
}

// trace(name.method(args));
inline ActionAssembler& TraceCall(ActionAssembler& code, const std::string& name, const std::string& method,
                                  std::vector<PushValue> args) {
  return PushCall(code, name, method, std::move(args)).Do(Op::kTrace);
}

// trace(name.member);
inline ActionAssembler& TraceMember(ActionAssembler& code, const std::string& name,
                                    const std::string& member) {
  return code.Push({name}).Do(Op::kGetVariable).Push({member}).Do(Op::kGetMember).Do(Op::kTrace);
}

// name.member = value;
inline ActionAssembler& SetMember(ActionAssembler& code, const std::string& name, const std::string& member,
                                  PushValue value) {
  // The object is fetched first, then the member name and the value are pushed; SetMember pops
  // them in the reverse order.
  return code.Push({name}).Do(Op::kGetVariable).Push({member, std::move(value)}).Do(Op::kSetMember);
}

// var name = new Class(args);
inline ActionAssembler& SetNew(ActionAssembler& code, const std::string& name, const std::string& class_name,
                               std::vector<PushValue> args) {
  // The variable name goes in first, so it stays under everything NewObject consumes and is there
  // for SetVariable.
  std::vector<PushValue> pushes{name};
  pushes.insert(pushes.end(), args.rbegin(), args.rend());
  pushes.emplace_back(static_cast<int>(args.size()));
  pushes.emplace_back(class_name);
  return code.Push(pushes).Do(Op::kNewObject).Do(Op::kSetVariable);
}

}  // namespace gleam::avm1::testing
