// The flash.events and flash.display classes movies need to start: EventDispatcher, Event,
// DisplayObject and its containers, Sprite, MovieClip and Stage.
#include "player/avm2/display.h"

#include <algorithm>
#include <cmath>

#include "player/avm2/bitmap_classes.h"
#include "player/avm2/geom.h"
#include "player/avm2/loader_classes.h"
#include "player/avm2/media_classes.h"
#include "player/avm2/scenes.h"
#include "player/avm2/text_classes.h"
#include "player/stage.h"
#include "player/timeline.h"

namespace gleam::avm2 {

// When a node with a nonzero stage_id is destroyed and a released list is attached, the id is
// appended to that list.
DisplayNode::~DisplayNode() {
  if (released && stage_id) released->push_back(stage_id);
}

// Marks every heap reference the node holds. A new Value or object pointer field must be marked
// here too, or the collector will not reach it.
void DisplayNode::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  for (const Listener& listener : listeners) {
    tracer.Mark(listener.type);
    TraceValue(tracer, listener.function);
  }
  tracer.Mark(parent);
  for (DisplayNode* child : children) tracer.Mark(child);
  tracer.Mark(name);
  tracer.Mark(graphics);
  tracer.Mark(mask);
  tracer.Mark(loader_info);
  for (const auto& [frame, script] : frame_scripts) TraceValue(tracer, script);
}

// The receiver check used by all dispatcher and display natives. Any value that is not a kDisplay
// object throws a TypeError naming EventDispatcher.
DisplayNode* Node(VM& vm, const Value& self) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kDisplay)
    return static_cast<DisplayNode*>(self.object);
  vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.events.EventDispatcher"});
}

// Null when there is no host or the node has stage_id 0.
player::DisplayObject* StageObjectOf(VM& vm, const DisplayNode* node) {
  DisplayHost* host = Display(vm).host;
  return host && node->stage_id ? host->StageObject(node) : nullptr;
}

// A node is on the stage when its parent chain reaches Display(vm).stage. With no stage, this is
// always false.
bool OnStage(VM& vm, const DisplayNode* node) {
  const DisplayNode* stage = Display(vm).stage;
  for (const DisplayNode* n = node; n; n = n->parent)
    if (n == stage) return true;
  return false;
}

// Creates the DisplayState the first time it is needed and keeps it in vm.display_state, so every
// later call for this VM returns the same state.
DisplayState& Display(VM& vm) {
  if (!vm.display_state) vm.display_state = std::make_shared<DisplayState>();
  return *static_cast<DisplayState*>(vm.display_state.get());
}

namespace {

// Native state behind an Event. DispatchEvent sets phase to 1 for capture, 2 at the target and 3
// while bubbling. `stopped` stops at the next node, and `stopped_now` also skips the remaining
// listeners on the current node.
class EventObject : public Object {
 public:
  EventObject() : Object(ObjectKind::kPlain) {}
  String* type = nullptr;
  bool bubbles = false, cancelable = false, default_prevented = false, stopped = false, stopped_now = false;
  int phase = 2;
  Value target, current_target;
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    tracer.Mark(type);
    TraceValue(tracer, target);
    TraceValue(tracer, current_target);
  }
};

ClassObject* g_event_class_marker = nullptr;  // only compared, never dereferenced

// dynamic_cast is needed because an EventObject reports ObjectKind::kPlain, so its kind cannot
// tell it apart from a plain object.
EventObject* AsEvent(const Value& v) {
  if (!v.IsObject()) return nullptr;
  return dynamic_cast<EventObject*>(v.object);
}

// Takes the pending timeline from DisplayState. next_timeline is cleared once used, so only the
// first node allocated after it was set receives it, along with next_total_frames.
Object* AllocNode(VM& vm, ClassObject*) {
  DisplayNode* node = vm.heap().Make<DisplayNode>();
  DisplayState& state = Display(vm);
  if (state.next_timeline) {
    node->timeline = state.next_timeline;
    node->total_frames = state.next_total_frames;
    state.next_timeline = nullptr;
  }
  return node;
}

// Every display-class instance is flagged is_display. Instances allocated for a plain
// EventDispatcher are DisplayNodes too, but without the flag.
Object* AllocDisplay(VM& vm, ClassObject* klass) {
  DisplayNode* node = static_cast<DisplayNode*>(AllocNode(vm, klass));
  node->is_display = true;
  return node;
}

Object* AllocEvent(VM& vm, ClassObject*) {
  return vm.heap().Make<EventObject>();
}

// Used as the allocator for classes that cannot be constructed. It always throws an ArgumentError
// naming the class with "$" appended.
Object* Abstract(VM& vm, ClassObject* klass) {
  vm.ThrowError(ErrorType::kArgumentError, 2012, {klass->qname.name->text() + u"$"});
}

// The stage's running timeline behind a clip node, or null for a clip that lives in scripts only.
player::SpriteInstance* StageClip(VM& vm, const DisplayNode* node) {
  // Also null when the stage object exists but has no sprite.
  DisplayHost* host = Display(vm).host;
  if (!host || !node->stage_id) return nullptr;
  player::DisplayObject* object = host->StageObject(node);
  return object ? object->sprite.get() : nullptr;
}

// A stage clip's current_frame is 0-based, so 1 is added. A script-only node already keeps a
// 1-based frame. For example, a stage clip at index 0 reports frame 1.
int ClipCurrentFrame(VM& vm, const DisplayNode* node) {
  const player::SpriteInstance* clip = StageClip(vm, node);
  return clip ? clip->current_frame + 1 : node->current_frame;
}

int ClipTotalFrames(VM& vm, const DisplayNode* node) {
  const player::SpriteInstance* clip = StageClip(vm, node);
  return clip ? static_cast<int>(clip->timeline->frames.size()) : node->total_frames;
}

const player::Timeline* ClipTimeline(VM& vm, const DisplayNode* node) {
  const player::SpriteInstance* clip = StageClip(vm, node);
  return clip ? clip->timeline : node->timeline;
}

// --- EventDispatcher ---

// Whether two listener functions are the same: a method taken twice from one object is the
// same listener.
bool SameFunction(VM& vm, const Value& a, const Value& b) {
  // Besides strict equality, two MethodClosures match when both are bound, share the method and
  // have strictly equal bound_this, even when the closure objects themselves differ.
  if (vm.StrictEquals(a, b)) return true;
  const auto* x = a.IsObject() ? dynamic_cast<const MethodClosure*>(a.object) : nullptr;
  const auto* y = b.IsObject() ? dynamic_cast<const MethodClosure*>(b.object) : nullptr;
  return x && y && x->bound && y->bound && x->method == y->method &&
         vm.StrictEquals(x->bound_this, y->bound_this);
}

// The type is interned, so later matching compares pointers. A non-object listener throws. A
// repeat of the same type, capture flag and function is ignored, and the first registration's
// priority stays.
Value AddEventListener(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  Listener listener;
  listener.type = vm.Intern(vm.ToString(Arg(args, 0)));
  listener.function = Arg(args, 1);
  if (!listener.function.IsObject()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"listener"});
  listener.capture = vm.ToBoolean(Arg(args, 2));
  listener.priority = vm.ToInt32(Arg(args, 3));
  for (const Listener& existing : node->listeners)
    if (existing.type == listener.type && existing.capture == listener.capture &&
        SameFunction(vm, existing.function, listener.function))
      return Value();
  node->listeners.push_back(listener);
  const std::u16string& type = listener.type->text();
  // Nodes listening for any of these four frame types are recorded once each in
  // enter_frame_listeners.
  if (type == u"enterFrame" || type == u"exitFrame" || type == u"frameConstructed" || type == u"render") {
    auto& list = Display(vm).enter_frame_listeners;
    if (std::find(list.begin(), list.end(), node) == list.end()) list.push_back(node);
  }
  return Value();
}

// A listener is removed only if type, capture flag and function all match. Registrations with the
// other capture flag stay, and no match does nothing.
Value RemoveEventListener(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  String* type = vm.Intern(vm.ToString(Arg(args, 0)));
  const Value function = Arg(args, 1);
  const bool capture = vm.ToBoolean(Arg(args, 2));
  auto& list = node->listeners;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Listener& l) {
                              return l.type == type && l.capture == capture &&
                                     SameFunction(vm, l.function, function);
                            }),
             list.end());
  return Value();
}

// Looks at this node only and ignores the capture flag. willTrigger shares this function, so it
// does not look at ancestors either.
Value HasEventListener(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  String* type = vm.Intern(vm.ToString(Arg(args, 0)));
  for (const Listener& l : node->listeners)
    if (l.type == type) return Value::Bool(true);
  return Value::Bool(false);
}

void Deliver(VM& vm, DisplayNode* node, EventObject* event, const Value& event_value, bool capture) {
  // The matching listeners are copied before any call, so listeners added or removed during
  // delivery do not change this round.
  std::vector<Listener> matching;
  for (const Listener& l : node->listeners)
    if (l.type == event->type && l.capture == capture) matching.push_back(l);
  // Higher priority runs first, and the stable sort keeps registration order among equals. For
  // example, priorities 0, 5, 0 run as 5, then the two 0s in the order they were added.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const Listener& a, const Listener& b) { return a.priority > b.priority; });
  event->current_target = Value::Obj(node);
  for (const Listener& l : matching) {
    if (event->stopped_now) break;
    const Value arg[] = {event_value};
    // Each listener is called with a null this and the event as its only argument.
    vm.Call(l.function, Value::Null(), arg);
  }
}

// The ancestor path is collected before any listener runs, so reparenting during dispatch does not
// change it. Capture runs from the outermost ancestor inward, then the target's own non-capture
// listeners, then bubbling outward if `bubbles`. `stopped` is checked between nodes. The result is
// true unless preventDefault took effect.
Value DispatchEvent(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  Value event_value = Arg(args, 0);
  EventObject* event = AsEvent(event_value);
  if (!event) vm.ThrowError(ErrorType::kTypeError, 2007, {u"event"});
  // A target already set means the event was dispatched before. It is then replaced by its public
  // clone, which must itself be an Event.
  if (!event->target.IsUndefined() && !event->target.IsNull()) {
    event_value = vm.CallPublic(event_value, u"clone", {});
    event = AsEvent(event_value);
    if (!event) vm.ThrowError(ErrorType::kTypeError, 1034, {u"Object", u"flash.events.Event"});
  }
  event->target = Value::Obj(node);
  std::vector<DisplayNode*> ancestors;
  for (DisplayNode* p = node->parent; p; p = p->parent) ancestors.push_back(p);
  event->phase = 1;
  for (auto it = ancestors.rbegin(); it != ancestors.rend() && !event->stopped; ++it)
    Deliver(vm, *it, event, event_value, true);
  event->phase = 2;
  // Capture listeners on the target itself are never called; only those registered with capture
  // false run here.
  if (!event->stopped) Deliver(vm, node, event, event_value, false);
  if (event->bubbles) {
    event->phase = 3;
    for (DisplayNode* p : ancestors) {
      if (event->stopped) break;
      Deliver(vm, p, event, event_value, false);
    }
  }
  // target stays set after dispatch, so dispatching the same event again sends a clone.
  event->current_target = Value::Null();
  return Value::Bool(!event->default_prevented);
}

void EventDispatcherCtor(VM&, Object*, Args) {}

// A display object a script makes gets its object on the stage, off the display list.
void DisplayObjectCtor(VM& vm, Object* instance, Args) {
  // Without a host, no stage object is made.
  if (DisplayHost* host = Display(vm).host) host->MakeStageObject(static_cast<DisplayNode*>(instance));
}

// A container's constructor builds the children its timeline placed before it ran.
void ContainerCtor(VM& vm, Object* instance, Args args) {
  DisplayObjectCtor(vm, instance, args);
  // The node's own stage object is made before its timeline children are constructed.
  if (DisplayHost* host = Display(vm).host) host->ConstructChildren(static_cast<DisplayNode*>(instance));
}

// --- Event ---

void EventCtor(VM& vm, Object* instance, Args args) {
  auto* event = static_cast<EventObject*>(instance);
  // Interned so that Deliver can match listener types by pointer.
  event->type = vm.Intern(vm.ToString(Arg(args, 0)));
  event->bubbles = vm.ToBoolean(Arg(args, 1));
  event->cancelable = vm.ToBoolean(Arg(args, 2));
  // A null target marks a fresh event for DispatchEvent's clone check.
  event->target = Value::Null();
  event->current_target = Value::Null();
}

EventObject* ThisEvent(VM& vm, const Value& self) {
  EventObject* event = AsEvent(self);
  if (!event) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.events.Event"});
  return event;
}

Value EventType(VM& vm, Value self, Args) {
  return Value::Str(ThisEvent(vm, self)->type);
}
Value EventBubbles(VM& vm, Value self, Args) {
  return Value::Bool(ThisEvent(vm, self)->bubbles);
}
Value EventCancelable(VM& vm, Value self, Args) {
  return Value::Bool(ThisEvent(vm, self)->cancelable);
}
Value EventTarget(VM& vm, Value self, Args) {
  return ThisEvent(vm, self)->target;
}
Value EventCurrentTarget(VM& vm, Value self, Args) {
  return ThisEvent(vm, self)->current_target;
}
Value EventPhase(VM& vm, Value self, Args) {
  return Value::Int(ThisEvent(vm, self)->phase);
}
Value StopPropagation(VM& vm, Value self, Args) {
  ThisEvent(vm, self)->stopped = true;
  return Value();
}
Value StopImmediatePropagation(VM& vm, Value self, Args) {
  EventObject* event = ThisEvent(vm, self);
  event->stopped = event->stopped_now = true;
  return Value();
}
Value PreventDefault(VM& vm, Value self, Args) {
  EventObject* event = ThisEvent(vm, self);
  // Ignored on events that are not cancelable.
  if (event->cancelable) event->default_prevented = true;
  return Value();
}
Value IsDefaultPrevented(VM& vm, Value self, Args) {
  return Value::Bool(ThisEvent(vm, self)->default_prevented);
}

// Builds a new instance of the receiver's own class from type, bubbles and cancelable only. The
// copy has a null target, so it can be dispatched as a fresh event.
Value EventClone(VM& vm, Value self, Args) {
  EventObject* event = ThisEvent(vm, self);
  const Value args[] = {Value::Str(event->type), Value::Bool(event->bubbles), Value::Bool(event->cancelable)};
  return Value::Obj(vm.ConstructClass(self.object->klass(), args));
}

// The first argument is the class name, and each later argument names a property read with
// GetPublic, with string values quoted. For example, ("MyEvent", "type", "x") with type "a" and x
// 3 gives [MyEvent type="a" x=3].
Value FormatToString(VM& vm, Value self, Args args) {
  std::u16string out = u"[" + vm.ToText(Arg(args, 0));
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::u16string name = vm.ToText(args[i]);
    const Value v = vm.GetPublic(self, name);
    out += u" " + name + u"=" + (v.IsString() ? u"\"" + vm.ToText(v) + u"\"" : vm.ToText(v));
  }
  return vm.Str(out + u"]");
}

Value EventToString(VM& vm, Value self, Args) {
  EventObject* event = ThisEvent(vm, self);
  // Uses the class's short name, or "Event" when the object has no class.
  const std::u16string name = self.object->klass() ? self.object->klass()->qname.name->text() : u"Event";
  return vm.Str(u"[" + name + u" type=\"" + event->type->text() + u"\" bubbles=" +
                (event->bubbles ? u"true" : u"false") + u" cancelable=" +
                (event->cancelable ? u"true" : u"false") + u" eventPhase=" + NumberToString(event->phase) +
                u"]");
}

// --- DisplayObject ---

Value GetParent(VM& vm, Value self, Args) {
  return Value::Obj(Node(vm, self)->parent);
}
// Returns state.root only when it is this node or one of its ancestors, and null otherwise.
Value GetRoot(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  DisplayState& state = Display(vm);
  for (DisplayNode* n = node; n; n = n->parent)
    if (n == state.root) return Value::Obj(n);
  return Value::Null();
}
Value GetStage(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  DisplayState& state = Display(vm);
  for (DisplayNode* n = node; n; n = n->parent)
    if (n == state.stage) return Value::Obj(n);
  return Value::Null();
}

// --- DisplayObjectContainer ---

Value NumChildren(VM& vm, Value self, Args) {
  return Value::Int(static_cast<std::int32_t>(Node(vm, self)->children.size()));
}

// Only unlinks the child from the sibling vector and clears its parent. It sends no events and
// does not tell the host.
void Detach(DisplayNode* child) {
  if (!child->parent) return;
  auto& siblings = child->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
  child->parent = nullptr;
}

DisplayNode* ChildArgument(VM& vm, const Value& value) {
  // null or undefined throw a TypeError here, and other non-display values throw one through Node.
  if (value.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"child"});
  return Node(vm, value);
}

// Takes `child` out of its container, with the events Flash Player sends first.
void RemoveFromParent(VM& vm, DisplayNode* child) {
  // The parent is saved before listeners run. "removed" and "removedFromStage" are both sent while
  // the child is still attached, so listeners still see its parent.
  DisplayNode* parent = child->parent;
  if (!parent) return;
  DispatchSimpleEvent(vm, child, u"removed");
  if (OnStage(vm, child)) DispatchToSubtree(vm, child, u"removedFromStage");
  if (child->parent != parent) return;  // a listener moved it already
  ForgetFocusWithin(vm, child);
  Detach(child);
  if (DisplayHost* host = Display(vm).host) host->TakeOffList(child);
}

void InsertChild(VM& vm, DisplayNode* container, DisplayNode* child, int index) {
  for (DisplayNode* p = container; p; p = p->parent)
    if (p == child) vm.ThrowError(ErrorType::kArgumentError, p == container ? 2024 : 2150);
  const bool same_parent = child->parent == container;
  // A child already in this container is left out of the count, because it is taken out before
  // insertion. With 3 children including it, valid indices are 0 to 2; otherwise they are 0 to 3.
  const int count = static_cast<int>(container->children.size()) - (same_parent ? 1 : 0);
  if (index < 0 || index > count) vm.ThrowError(ErrorType::kRangeError, 2006);
  // Listeners in RemoveFromParent may reparent the child, so Detach runs anyway. The index is
  // clamped because the children vector can shrink during those listeners.
  if (!same_parent) RemoveFromParent(vm, child);
  Detach(child);
  index = std::min(index, static_cast<int>(container->children.size()));
  container->children.insert(container->children.begin() + index, child);
  child->parent = container;
  // The host rearranges before any "added" events are sent.
  if (DisplayHost* host = Display(vm).host) host->Arrange(container);
  // Reordering within the same parent sends no events.
  if (same_parent) return;
  DispatchSimpleEvent(vm, child, u"added");
  if (OnStage(vm, child)) DispatchToSubtree(vm, child, u"addedToStage");
}

Value AddChildAt(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const Value child_value = Arg(args, 0);
  InsertChild(vm, node, ChildArgument(vm, child_value), vm.ToInt32(Arg(args, 1)));
  return child_value;
}

Value AddChild(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const Value child_value = Arg(args, 0);
  DisplayNode* child = ChildArgument(vm, child_value);
  // The last slot, so a child already here moves to the top. For example, 3 children including it
  // gives index 2.
  const int end = static_cast<int>(node->children.size()) - (child->parent == node ? 1 : 0);
  InsertChild(vm, node, child, end);
  return child_value;
}

Value RemoveChild(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const Value child_value = Arg(args, 0);
  DisplayNode* child = ChildArgument(vm, child_value);
  if (child->parent != node) vm.ThrowError(ErrorType::kArgumentError, 2025);
  RemoveFromParent(vm, child);
  return child_value;
}

DisplayNode* ChildAt(VM& vm, DisplayNode* node, const Value& index_value) {
  const int index = vm.ToInt32(index_value);
  if (index < 0 || index >= static_cast<int>(node->children.size()))
    vm.ThrowError(ErrorType::kRangeError, 2006);
  return node->children[static_cast<std::size_t>(index)];
}

Value RemoveChildAt(VM& vm, Value self, Args args) {
  DisplayNode* child = ChildAt(vm, Node(vm, self), Arg(args, 0));
  RemoveFromParent(vm, child);
  return Value::Obj(child);
}

// The missing `last` becomes 0x7fffffff and is then capped to count - 1. `first` must lie in 0 to
// max(count - 1, 0) and `last` must not be below it. The range is copied before removal, and each
// child is removed only if it still belongs here after earlier listeners. For example, 5 children
// with (1, 3) removes indices 1, 2 and 3.
Value RemoveChildren(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const int count = static_cast<int>(node->children.size());
  const int first = vm.ToInt32(Arg(args, 0));
  const int last = args.size() > 1 ? vm.ToInt32(args[1]) : 0x7fffffff;
  const int end = std::min(last, count - 1);
  if (first < 0 || first > std::max(count - 1, 0) || last < first)
    vm.ThrowError(ErrorType::kRangeError, 2006);
  // An empty container passes the check with first 0, and nothing is removed.
  if (count == 0) return Value();
  std::vector<DisplayNode*> leaving(node->children.begin() + first, node->children.begin() + end + 1);
  for (DisplayNode* child : leaving)
    if (child->parent == node) RemoveFromParent(vm, child);
  return Value();
}

Value SetChildIndex(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  DisplayNode* child = ChildArgument(vm, Arg(args, 0));
  if (child->parent != node) vm.ThrowError(ErrorType::kArgumentError, 2025);
  // The child is already here, so the valid index runs from 0 to numChildren - 1 and no events are
  // sent.
  InsertChild(vm, node, child, vm.ToInt32(Arg(args, 1)));
  return Value();
}

// Both nodes must be direct children. Swapping a child with itself leaves the order as it was.
void SwapNodes(VM& vm, DisplayNode* node, DisplayNode* a, DisplayNode* b) {
  if (a->parent != node || b->parent != node) vm.ThrowError(ErrorType::kArgumentError, 2025);
  auto& children = node->children;
  std::iter_swap(std::find(children.begin(), children.end(), a),
                 std::find(children.begin(), children.end(), b));
  if (DisplayHost* host = Display(vm).host) host->Arrange(node);
}

Value SwapChildren(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  SwapNodes(vm, node, ChildArgument(vm, Arg(args, 0)), ChildArgument(vm, Arg(args, 1)));
  return Value();
}

Value SwapChildrenAt(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  DisplayNode* a = ChildAt(vm, node, Arg(args, 0));
  DisplayNode* b = ChildAt(vm, node, Arg(args, 1));
  SwapNodes(vm, node, a, b);
  return Value();
}

Value GetChildAt(VM& vm, Value self, Args args) {
  return Value::Obj(ChildAt(vm, Node(vm, self), Arg(args, 0)));
}

Value GetChildByName(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const std::u16string name = vm.ToText(Arg(args, 0));
  for (DisplayNode* child : node->children)
    if (child->name && child->name->text() == name) return Value::Obj(child);
  return Value::Null();
}

Value GetChildIndex(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  DisplayNode* child = Node(vm, Arg(args, 0));
  for (std::size_t i = 0; i < node->children.size(); ++i)
    if (node->children[i] == child) return Value::Int(static_cast<std::int32_t>(i));
  vm.ThrowError(ErrorType::kArgumentError, 2025);
}

// True for this node and every descendant. Values that are not display objects give false instead
// of throwing.
Value Contains(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const Value v = Arg(args, 0);
  if (!v.IsObject() || v.object->kind() != ObjectKind::kDisplay) return Value::Bool(false);
  for (DisplayNode* n = static_cast<DisplayNode*>(v.object); n; n = n->parent)
    if (n == node) return Value::Bool(true);
  return Value::Bool(false);
}

// --- MovieClip ---

Value CurrentFrame(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  // A clip a script made from MovieClip itself has no timeline to stand on.
  const player::DisplayObject* object = StageObjectOf(vm, node);
  // A stage object that has a parent and character_id 0 reports frame 0.
  if (object && object->parent && object->character_id == 0) return Value::Int(0);
  const int frame = ClipCurrentFrame(vm, node);
  // The frame counts from the start of its scene, which is a 0-based index. For example, a scene
  // starting at index 10 with the playhead on overall frame 12 reports 2.
  return Value::Int(frame - SceneAt(vm, node, frame - 1).start);
}
Value TotalFrames(VM& vm, Value self, Args) {
  return Value::Int(ClipTotalFrames(vm, Node(vm, self)));
}
Value IsPlaying(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  const player::SpriteInstance* clip = StageClip(vm, node);
  return Value::Bool(clip ? clip->playing : node->playing);
}

// The label of the current frame, or (`inherit`) of the last labelled frame before it.
Value LabelOfCurrent(VM& vm, const Value& self, bool inherit) {
  DisplayNode* node = Node(vm, self);
  const int frame = ClipCurrentFrame(vm, node) - 1;
  Value found = Value::Null();
  for (const FrameLabelAt& label : LabelsOf(vm, node))
    if (label.frame == frame || (inherit && label.frame < frame)) found = vm.Str(label.name);
  return found;
}

Value CurrentLabel(VM& vm, Value self, Args) {
  return LabelOfCurrent(vm, self, true);
}

Value CurrentFrameLabel(VM& vm, Value self, Args) {
  return LabelOfCurrent(vm, self, false);
}

// Arguments come in (0-based frame, function) pairs, and a trailing odd argument is ignored.
// Frames outside the timeline are skipped, though frame 0 is accepted even with no frames. A null
// or undefined function removes that frame's script.
Value AddFrameScript(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const int frame = vm.ToInt32(args[i]);
    if (frame < 0 || frame >= std::max(ClipTotalFrames(vm, node), 1)) continue;
    if (args[i + 1].IsNullish())
      node->frame_scripts.erase(frame);
    else
      node->frame_scripts[frame] = args[i + 1];
  }
  return Value();
}

// The node's own flag is always set; the host is told only for a clip that has a stage timeline.
void SetPlaying(VM& vm, DisplayNode* node, bool playing) {
  node->playing = playing;
  if (StageClip(vm, node)) Display(vm).host->SetPlaying(node, playing);
}

Value Stop(VM& vm, Value self, Args) {
  SetPlaying(vm, Node(vm, self), false);
  return Value();
}
Value Play(VM& vm, Value self, Args) {
  SetPlaying(vm, Node(vm, self), true);
  return Value();
}

// The 1-based frame of the whole timeline a go-to names: a label, or a frame number counted
// in `scene_value`'s scene (the current scene when it is absent).
int FrameArgument(VM& vm, DisplayNode* node, const Value& v, const Value& scene_value) {
  SceneSpan scene = SceneAt(vm, node, ClipCurrentFrame(vm, node) - 1);
  const bool named_scene = !scene_value.IsNullish();
  if (named_scene) {
    const std::u16string name = vm.ToText(scene_value);
    bool found = false;
    for (const SceneSpan& s : ScenesOf(vm, node))
      if (!found && s.name == name) scene = s, found = true;
    if (!found) vm.ThrowError(ErrorType::kArgumentError, 2108, {name});
  }
  // Without a scene name, a label from any scene matches. Label frames are 0-based, hence the + 1.
  // A numeric string such as "5" counts within the scene, like a number.
  if (v.IsString()) {
    const std::u16string& text = v.string->text();
    for (const FrameLabelAt& label : LabelsOf(vm, node))
      if (label.name == text &&
          (!named_scene || (label.frame >= scene.start && label.frame < scene.start + scene.frames)))
        return label.frame + 1;
    const double d = StringToNumber(text);
    if (!std::isnan(d)) return scene.start + static_cast<int>(d);
    vm.ThrowError(ErrorType::kArgumentError, 2109, {text, named_scene ? scene.name : u""});
  }
  // For example, gotoAndStop(3) in a scene starting at index 10 gives frame 13, which is index 12.
  return scene.start + vm.ToInt32(v);
}

Value GotoAndStop(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  GotoFrame(vm, node, FrameArgument(vm, node, Arg(args, 0), Arg(args, 1)), false);
  return Value();
}
Value GotoAndPlay(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  GotoFrame(vm, node, FrameArgument(vm, node, Arg(args, 0), Arg(args, 1)), true);
  return Value();
}
Value NextFrame(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  // Stepping past either end is clamped by GotoFrame, so the playhead stays on the first or last
  // frame.
  GotoFrame(vm, node, ClipCurrentFrame(vm, node) + 1, false);
  return Value();
}
Value PrevFrame(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  GotoFrame(vm, node, ClipCurrentFrame(vm, node) - 1, false);
  return Value();
}

// --- Stage ---

Value StageWidth(VM& vm, Value, Args) {
  return Value::Int(Display(vm).stage_width);
}
Value StageHeight(VM& vm, Value, Args) {
  return Value::Int(Display(vm).stage_height);
}
Value FrameRate(VM& vm, Value, Args) {
  return Value::Numeric(Display(vm).frame_rate);
}
Value SetFrameRate(VM& vm, Value, Args args) {
  // Flash Player keeps the rate between 0.01 and 1000 frames a second.
  const double rate = vm.ToNumber(Arg(args, 0));
  // NaN leaves the current rate unchanged.
  Display(vm).frame_rate = std::isnan(rate) ? Display(vm).frame_rate : std::clamp(rate, 0.01, 1000.0);
  return Value();
}

}  // namespace

ClassObject* EventClass(VM& vm) {
  return vm.FindClass(u"flash.events.Event");
}

// Clamps the frame to 1 to max(totalFrames, 1). Stage clips are handed to the host as a 0-based
// index. A script-only clip records `playing`, and a go-to to its current frame changes nothing
// else, so no script runs again.
void GotoFrame(VM& vm, DisplayNode* node, int frame, bool play) {
  frame = std::clamp(frame, 1, std::max(ClipTotalFrames(vm, node), 1));
  if (StageClip(vm, node)) {
    Display(vm).host->Goto(node, frame - 1, play);
    return;
  }
  node->playing = play;
  if (frame == node->current_frame) return;
  node->current_frame = frame;
  // The flag is set before RunFrameScript, which runs the script only while the flag is set.
  node->frame_script_pending = true;
  RunFrameScript(vm, node);
}

// Returns the 1-based frame of the first frame whose labels include `label`, compared in UTF-8.
// Returns 0 when there is no match or no timeline.
int FrameOfLabel(VM& vm, const DisplayNode* clip, const std::u16string& label) {
  const player::Timeline* timeline = ClipTimeline(vm, clip);
  if (!timeline) return 0;
  const std::string utf8 = Utf16ToUtf8(label);
  const auto& frames = timeline->frames;
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (const std::string& l : frames[i].labels)
      if (l == utf8) return static_cast<int>(i) + 1;
  return 0;
}

// No event is built unless the target or one of its ancestors has a listener for the type, under
// either capture flag. "added" and "removed" bubble, and the other types do not.
void DispatchSimpleEvent(VM& vm, DisplayNode* target, const std::u16string& type) {
  bool any = false;
  for (DisplayNode* n = target; n && !any; n = n->parent)
    for (const Listener& l : n->listeners)
      if (l.type->text() == type) any = true;
  if (!any) return;
  ClassObject* event_class = EventClass(vm);
  const Value args[] = {vm.Str(type), Value::Bool(type == u"added" || type == u"removed")};
  const Value event = Value::Obj(vm.ConstructClass(event_class, args));
  const Value dispatch_args[] = {event};
  DispatchEvent(vm, Value::Obj(target), dispatch_args);
}

// Sends to the parent before its children. The child list is copied, so listeners that edit it do
// not disturb the walk.
void DispatchToSubtree(VM& vm, DisplayNode* node, const std::u16string& type) {
  DispatchSimpleEvent(vm, node, type);
  const std::vector<DisplayNode*> children = node->children;
  for (DisplayNode* child : children) DispatchToSubtree(vm, child, type);
}

void RunFrameScript(VM& vm, DisplayNode* clip) {
  // A script that moves the playhead runs the new frame's script; a chain of gotos stops
  // after a bounded number of steps.
  for (int guard = 0; guard < 64 && clip->frame_script_pending; ++guard) {
    // Cleared before the call, so a go-to made inside the script can set it again.
    clip->frame_script_pending = false;
    const auto it = clip->frame_scripts.find(clip->current_frame - 1);
    if (it == clip->frame_scripts.end()) return;
    // The script runs with the clip as this and no arguments.
    vm.Call(it->second, Value::Obj(clip), {});
  }
}

// Bases are defined before their subclasses, and Event and Stage exist before InstallCommonClasses
// uses them. InheritLateDefinitions runs last, after every class here is defined.
void InstallDisplayStubs(VM& vm) {
  InstallGeomClasses(vm);
  ClassObject* dispatcher = vm.DefineClass(u"flash.events", u"EventDispatcher", vm.object_class, AllocNode);
  dispatcher->native_ctor = EventDispatcherCtor;
  vm.DefineProtoMethod(dispatcher, u"addEventListener", AddEventListener, 2);
  vm.DefineProtoMethod(dispatcher, u"removeEventListener", RemoveEventListener, 2);
  vm.DefineProtoMethod(dispatcher, u"hasEventListener", HasEventListener, 1);
  vm.DefineProtoMethod(dispatcher, u"willTrigger", HasEventListener, 1);
  vm.DefineProtoMethod(dispatcher, u"dispatchEvent", DispatchEvent, 1);

  ClassObject* event = vm.DefineClass(u"flash.events", u"Event", vm.object_class, AllocEvent);
  g_event_class_marker = event;
  event->native_ctor = EventCtor;
  vm.DefineAccessor(event, u"type", EventType, nullptr);
  vm.DefineAccessor(event, u"bubbles", EventBubbles, nullptr);
  vm.DefineAccessor(event, u"cancelable", EventCancelable, nullptr);
  vm.DefineAccessor(event, u"target", EventTarget, nullptr);
  vm.DefineAccessor(event, u"currentTarget", EventCurrentTarget, nullptr);
  vm.DefineAccessor(event, u"eventPhase", EventPhase, nullptr);
  vm.DefineProtoMethod(event, u"stopPropagation", StopPropagation, 0);
  vm.DefineProtoMethod(event, u"stopImmediatePropagation", StopImmediatePropagation, 0);
  vm.DefineProtoMethod(event, u"preventDefault", PreventDefault, 0);
  vm.DefineProtoMethod(event, u"isDefaultPrevented", IsDefaultPrevented, 0);
  vm.DefineProtoMethod(event, u"clone", EventClone, 0);
  vm.DefineProtoMethod(event, u"toString", EventToString, 0);
  vm.DefineProtoMethod(event, u"formatToString", FormatToString, 1);
  const std::pair<const char16_t*, const char16_t*> types[] = {
      {u"ENTER_FRAME", u"enterFrame"},
      {u"EXIT_FRAME", u"exitFrame"},
      {u"FRAME_CONSTRUCTED", u"frameConstructed"},
      {u"ADDED", u"added"},
      {u"ADDED_TO_STAGE", u"addedToStage"},
      {u"REMOVED", u"removed"},
      {u"REMOVED_FROM_STAGE", u"removedFromStage"},
      {u"COMPLETE", u"complete"},
      {u"INIT", u"init"},
      {u"CHANGE", u"change"},
      {u"RENDER", u"render"},
      {u"RESIZE", u"resize"},
      {u"OPEN", u"open"},
      {u"CLOSE", u"close"},
      {u"ACTIVATE", u"activate"},
      {u"DEACTIVATE", u"deactivate"},
      {u"CANCEL", u"cancel"},
      {u"SELECT", u"select"},
      {u"UNLOAD", u"unload"},
      {u"SOUND_COMPLETE", u"soundComplete"},
      {u"SCROLL", u"scroll"},
      {u"CONNECT", u"connect"},
      {u"TAB_CHILDREN_CHANGE", u"tabChildrenChange"},
  };
  for (const auto& [name, value] : types) vm.DefineConstant(event, name, vm.Str(value));
  InstallTimerClasses(vm, dispatcher, event);
  InstallMediaClasses(vm, dispatcher);

  ClassObject* display_object = vm.DefineClass(u"flash.display", u"DisplayObject", dispatcher, AllocDisplay);
  display_object->native_ctor = DisplayObjectCtor;
  vm.DefineAccessor(display_object, u"parent", GetParent, nullptr);
  vm.DefineAccessor(display_object, u"root", GetRoot, nullptr);
  vm.DefineAccessor(display_object, u"stage", GetStage, nullptr);
  InstallDisplayProperties(vm, display_object);
  InstallAppearanceProperties(vm, display_object);
  ClassObject* interactive = vm.DefineClass(u"flash.display", u"InteractiveObject", display_object);
  ClassObject* container = vm.DefineClass(u"flash.display", u"DisplayObjectContainer", interactive);
  vm.DefineAccessor(container, u"numChildren", NumChildren, nullptr);
  vm.DefineProtoMethod(container, u"addChild", AddChild, 1);
  vm.DefineProtoMethod(container, u"addChildAt", AddChildAt, 2);
  vm.DefineProtoMethod(container, u"removeChild", RemoveChild, 1);
  vm.DefineProtoMethod(container, u"removeChildAt", RemoveChildAt, 1);
  vm.DefineProtoMethod(container, u"getChildAt", GetChildAt, 1);
  vm.DefineProtoMethod(container, u"getChildByName", GetChildByName, 1);
  vm.DefineProtoMethod(container, u"getChildIndex", GetChildIndex, 1);
  vm.DefineProtoMethod(container, u"contains", Contains, 1);
  vm.DefineProtoMethod(container, u"removeChildren", RemoveChildren, 0);
  vm.DefineProtoMethod(container, u"setChildIndex", SetChildIndex, 2);
  vm.DefineProtoMethod(container, u"swapChildren", SwapChildren, 2);
  vm.DefineProtoMethod(container, u"swapChildrenAt", SwapChildrenAt, 2);
  ClassObject* sprite = vm.DefineClass(u"flash.display", u"Sprite", container);
  container->native_ctor = ContainerCtor;
  InstallDisplaySettings(vm, display_object, interactive, container, sprite);
  ClassObject* clip = vm.DefineClass(u"flash.display", u"MovieClip", sprite);
  clip->is_sealed = false;
  vm.DefineAccessor(clip, u"currentFrame", CurrentFrame, nullptr);
  vm.DefineAccessor(clip, u"totalFrames", TotalFrames, nullptr);
  // framesLoaded shares TotalFrames, so every frame always reads as loaded.
  vm.DefineAccessor(clip, u"framesLoaded", TotalFrames, nullptr);
  vm.DefineAccessor(clip, u"isPlaying", IsPlaying, nullptr);
  vm.DefineAccessor(clip, u"currentLabel", CurrentLabel, nullptr);
  vm.DefineAccessor(clip, u"currentFrameLabel", CurrentFrameLabel, nullptr);
  vm.DefineProtoMethod(clip, u"addFrameScript", AddFrameScript, 2);
  vm.DefineProtoMethod(clip, u"stop", Stop, 0);
  vm.DefineProtoMethod(clip, u"play", Play, 0);
  vm.DefineProtoMethod(clip, u"gotoAndStop", GotoAndStop, 1);
  vm.DefineProtoMethod(clip, u"gotoAndPlay", GotoAndPlay, 1);
  vm.DefineProtoMethod(clip, u"nextFrame", NextFrame, 0);
  vm.DefineProtoMethod(clip, u"prevFrame", PrevFrame, 0);
  InstallSceneClasses(vm, clip);
  ClassObject* stage = vm.DefineClass(u"flash.display", u"Stage", container);
  vm.DefineAccessor(stage, u"stageWidth", StageWidth, nullptr);
  vm.DefineAccessor(stage, u"stageHeight", StageHeight, nullptr);
  vm.DefineAccessor(stage, u"frameRate", FrameRate, SetFrameRate);
  InstallCommonClasses(vm, event, stage);
  InstallStageFocus(vm, stage);
  InstallStageSettings(vm, stage);
  InstallSystemClasses(vm);
  ClassObject* shape = vm.DefineClass(u"flash.display", u"Shape", display_object);
  InstallGraphicsClass(vm, sprite, shape);
  vm.DefineClass(u"flash.display", u"MorphShape", display_object);
  vm.DefineClass(u"flash.display", u"SimpleButton", interactive);
  InstallTextClasses(vm, display_object, interactive);
  InstallBitmapClasses(vm, display_object);
  InstallLoaderClasses(vm, dispatcher, display_object, container);
  // AVM1Movie gets the Abstract allocator, so constructing it always throws.
  for (const char16_t* abstract : {u"AVM1Movie"})
    vm.DefineClass(u"flash.display", abstract, display_object, Abstract);
  InheritLateDefinitions(vm);
}

}  // namespace gleam::avm2
