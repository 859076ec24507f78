// flash.utils.Timer and flash.events.TimerEvent: a Timer ticks on the VM's timers, which run
// on movie time between frames, dispatching "timer" each tick and "timerComplete" after its
// repeat count.
#include <cmath>

#include "player/avm2/display.h"

namespace gleam::avm2 {
namespace {

// Timer state. While a VM timer is scheduled for the object, timer_id is nonzero, and every other
// function tests running through that field.
class TimerObject : public DisplayNode {
 public:
  // Always finite and not negative, because both the constructor and the setter go through Delay.
  double delay = 0;
  // A repeat_count of 0 or less means unlimited, since Tick checks repeat_count > 0. current_count
  // goes up once per tick, and only Reset sets it back to 0.
  std::int32_t repeat_count = 0, current_count = 0;
  int timer_id = 0;  // the VM timer while running, else 0
};

Object* AllocTimer(VM& vm, ClassObject*) {
  return vm.heap().Make<TimerObject>();
}

// The receiver must really be a TimerObject; anything else goes to ThrowError as a TypeError.
TimerObject* ThisTimer(VM& vm, const Value& self) {
  auto* timer = self.IsObject() ? dynamic_cast<TimerObject*>(self.object) : nullptr;
  if (!timer) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.utils.Timer"});
  return timer;
}

// Rejects NaN, the infinities and negative values with a RangeError: -1 fails and 250 passes.
double Delay(VM& vm, const Value& value) {
  const double delay = vm.ToNumber(value);
  if (!std::isfinite(delay) || delay < 0) vm.ThrowError(ErrorType::kRangeError, 2066);
  return delay;
}

// Builds a TimerEvent from the class registered by name, passing the type string as its only
// argument. It then calls the timer's public dispatchEvent, so listeners run inside this call.
void Dispatch(VM& vm, TimerObject* timer, const char16_t* type) {
  ClassObject* event_class = vm.FindClass(u"flash.events.TimerEvent");
  const Value args[] = {vm.Str(type)};
  const Value event = Value::Obj(vm.ConstructClass(event_class, args));
  const Value dispatch_args[] = {event};
  vm.CallPublic(Value::Obj(timer), u"dispatchEvent", dispatch_args);
}

// Calling this on a stopped timer just writes 0 again.
void Halt(VM& vm, TimerObject* timer) {
  if (timer->timer_id) vm.ClearTimer(timer->timer_id);
  timer->timer_id = 0;
}

// The timer arrives as argument 0, bound by Run, rather than as this. A tick that is still pending
// after Stop returns at once. With repeat_count 3, ticks 1 and 2 dispatch "timer"; tick 3
// dispatches "timer", then halts and dispatches "timerComplete".
Value Tick(VM& vm, Value, Args args) {
  TimerObject* timer = ThisTimer(vm, Arg(args, 0));
  if (!timer->timer_id) return Value();
  ++timer->current_count;
  Dispatch(vm, timer, u"timer");
  // The count is checked after the listeners ran: they may have changed it or stopped the timer.
  if (timer->timer_id && timer->repeat_count > 0 && timer->current_count >= timer->repeat_count) {
    // Halting before "timerComplete" makes running read false inside its listeners.
    Halt(vm, timer);
    Dispatch(vm, timer, u"timerComplete");
  }
  return Value();
}

// Halting first keeps one VM timer per object. Each run makes a fresh native function, passing the
// timer as its bound argument. current_count is left unchanged.
void Run(VM& vm, TimerObject* timer) {
  Halt(vm, timer);
  const Value function = Value::Obj(vm.NewFunction(Tick, u"tick", 1));
  timer->timer_id = vm.AddTimer(function, timer->delay, true, {Value::Obj(timer)});
}

// repeatCount is optional and defaults to 0, which means unlimited.
void TimerCtor(VM& vm, Object* instance, Args args) {
  auto* timer = static_cast<TimerObject*>(instance);
  timer->delay = Delay(vm, Arg(args, 0));
  timer->repeat_count = args.size() > 1 ? vm.ToInt32(args[1]) : 0;
}

Value Start(VM& vm, Value self, Args) {
  TimerObject* timer = ThisTimer(vm, self);
  // Starting a running timer does nothing, so its schedule is not restarted.
  if (!timer->timer_id) Run(vm, timer);
  return Value();
}
Value Stop(VM& vm, Value self, Args) {
  Halt(vm, ThisTimer(vm, self));
  return Value();
}
Value Reset(VM& vm, Value self, Args) {
  TimerObject* timer = ThisTimer(vm, self);
  Halt(vm, timer);
  // Unlike Stop, the next start counts from 1 again.
  timer->current_count = 0;
  return Value();
}
Value Running(VM& vm, Value self, Args) {
  return Value::Bool(ThisTimer(vm, self)->timer_id != 0);
}
Value CurrentCount(VM& vm, Value self, Args) {
  return Value::Int(ThisTimer(vm, self)->current_count);
}
Value GetDelay(VM& vm, Value self, Args) {
  return Value::Numeric(ThisTimer(vm, self)->delay);
}
// A running timer starts its new delay from now.
Value SetDelay(VM& vm, Value self, Args args) {
  TimerObject* timer = ThisTimer(vm, self);
  timer->delay = Delay(vm, Arg(args, 0));
  // Run replaces the VM timer, so the next tick comes one full new delay from now.
  if (timer->timer_id) Run(vm, timer);
  return Value();
}
Value GetRepeatCount(VM& vm, Value self, Args) {
  return Value::Int(ThisTimer(vm, self)->repeat_count);
}
Value SetRepeatCount(VM& vm, Value self, Args args) {
  TimerObject* timer = ThisTimer(vm, self);
  timer->repeat_count = vm.ToInt32(Arg(args, 0));
  // Lowering the limit to the current count or below stops the timer without "timerComplete". With
  // a count of 5, setting the limit to 3 halts it.
  if (timer->repeat_count > 0 && timer->current_count >= timer->repeat_count) Halt(vm, timer);
  return Value();
}

// Used as updateAfterEvent; it does nothing and returns undefined.
Value Ignore(VM&, Value, Args) {
  return Value();
}

}  // namespace

// Timer extends dispatcher, which gives the object the dispatchEvent that Dispatch calls.
// TimerEvent extends event with no allocator of its own. Dispatch finds TimerEvent by name at tick
// time.
void InstallTimerClasses(VM& vm, ClassObject* dispatcher, ClassObject* event) {
  ClassObject* timer = vm.DefineClass(u"flash.utils", u"Timer", dispatcher, AllocTimer);
  timer->native_ctor = TimerCtor;
  vm.DefineProtoMethod(timer, u"start", Start, 0);
  vm.DefineProtoMethod(timer, u"stop", Stop, 0);
  vm.DefineProtoMethod(timer, u"reset", Reset, 0);
  // A null setter makes running and currentCount read-only.
  vm.DefineAccessor(timer, u"running", Running, nullptr);
  vm.DefineAccessor(timer, u"currentCount", CurrentCount, nullptr);
  vm.DefineAccessor(timer, u"delay", GetDelay, SetDelay);
  vm.DefineAccessor(timer, u"repeatCount", GetRepeatCount, SetRepeatCount);

  ClassObject* timer_event = vm.DefineClass(u"flash.events", u"TimerEvent", event);
  // These match the type strings that Tick dispatches.
  vm.DefineConstant(timer_event, u"TIMER", vm.Str(u"timer"));
  vm.DefineConstant(timer_event, u"TIMER_COMPLETE", vm.Str(u"timerComplete"));
  vm.DefineProtoMethod(timer_event, u"updateAfterEvent", Ignore, 0);
}

}  // namespace gleam::avm2
