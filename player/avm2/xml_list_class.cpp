// The XMLList class: construction and the methods of lists.
#include "player/avm2/xml.h"

namespace gleam::avm2 {

// Name and function pairs that InstallXmlListClass registers on the XMLList prototype before it
// registers the list's own methods.
const std::vector<std::pair<const char16_t*, NativeFn>>& XmlNodeMethods();

namespace {

// Allocator for the class: returns an empty list from the VM heap, and XmlListCtor then fills it
// in.
Object* AllocXmlList(VM& vm, ClassObject*) {
  return vm.heap().Make<XmlListObject>();
}

// The constructor copies the item vector when the argument is a list. The new list holds the same
// XML nodes, but adding or removing items on one list leaves the other unchanged. Any other
// argument goes through ToXmlList. Instances are marked non-dynamic.
void XmlListCtor(VM& vm, Object* instance, Args args) {
  auto* list = static_cast<XmlListObject*>(instance);
  list->set_dynamic(false);
  const Value v = Arg(args, 0);
  if (XmlListObject* other = AsXmlList(v)) {
    list->items = other->items;
    return;
  }
  list->items = ToXmlList(vm, v)->items;
}

// Calling XMLList as a function differs from the constructor: a list argument comes back as the
// same object, because ToXmlList returns lists unchanged.
Value XmlListCall(VM& vm, ClassObject*, Args args) {
  return Value::Obj(ToXmlList(vm, Arg(args, 0)));
}

// Receiver check for the list methods: a receiver that is not a list raises TypeError 1034 with
// the receiver's class name and "XMLList".
XmlListObject* This(VM& vm, const Value& self) {
  if (XmlListObject* list = AsXmlList(self)) return list;
  vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"XMLList"});
}

// Calls XML's method `name` on each element of the list and joins the lists they give.
Value MapElements(VM& vm, const Value& self, const char16_t* name, Args args) {
  // The result's target is the source list. The XML method is looked up on the XML prototype's
  // dynamic properties, and an undefined Value is used if none is found. Only element items are
  // visited, so text and comment items add nothing. Example: [<a/>, text, <b/>].child("c") joins
  // the two element results.
  XmlListObject* list = This(vm, self);
  XmlListObject* out = NewXmlList(vm);
  out->target = list;
  const Value method = vm.xml_class->prototype->dynamic().Find(vm.Intern(name))
                           ? *vm.xml_class->prototype->dynamic().Find(vm.Intern(name))
                           : Value();
  for (XmlObject* item : list->items)
    if (item->node == XmlKind::kElement) Append(out, vm.Call(method, Value::Obj(item), args));
  return Value::Obj(out);
}

Value Attribute(VM& vm, Value self, Args args) {
  // The name is built with the attribute flag set, so a plain "x" matches the attribute x on every
  // item of the list.
  return XmlGet(vm, This(vm, self), XmlNameFromValue(vm, Arg(args, 0), true));
}

Value Attributes(VM& vm, Value self, Args) {
  // "*" as an attribute name has no local part and matches any uri, so this returns every
  // attribute of every item.
  return XmlGet(vm, This(vm, self), XmlNameFromValue(vm, vm.Str(u"*"), true));
}

Value Child(VM& vm, Value self, Args args) {
  return MapElements(vm, self, u"child", args);
}

Value Children(VM& vm, Value self, Args) {
  // "*" as a non-attribute name leaves elements_only false, so it matches every non-attribute
  // child, including text, comments and processing instructions.
  return XmlGet(vm, This(vm, self), XmlNameFromValue(vm, vm.Str(u"*"), false));
}

Value Comments(VM& vm, Value self, Args args) {
  return MapElements(vm, self, u"comments", args);
}

Value Descendants(VM& vm, Value self, Args args) {
  return MapElements(vm, self, u"descendants", args);
}

Value Elements(VM& vm, Value self, Args args) {
  return MapElements(vm, self, u"elements", args);
}

Value ProcessingInstructions(VM& vm, Value self, Args args) {
  return MapElements(vm, self, u"processingInstructions", args);
}

Value Text(VM& vm, Value self, Args args) {
  return MapElements(vm, self, u"text", args);
}

Value Contains(VM& vm, Value self, Args args) {
  // Each item is compared with loose equality and the first match returns true. An empty list
  // gives false.
  for (XmlObject* item : This(vm, self)->items)
    if (vm.LooseEquals(Value::Obj(item), Arg(args, 0))) return Value::Bool(true);
  return Value::Bool(false);
}

Value Copy(VM& vm, Value self, Args) {
  XmlListObject* list = This(vm, self);
  XmlListObject* out = NewXmlList(vm);
  // Each item is deep-copied with a null parent argument. The new list has no target.
  for (XmlObject* item : list->items) out->items.push_back(DeepCopy(vm, item, nullptr));
  return Value::Obj(out);
}

Value HasComplexContent(VM& vm, Value self, Args) {
  XmlListObject* list = This(vm, self);
  // A single item answers for itself: true only for an element that has at least one element
  // child.
  if (list->items.size() == 1) {
    XmlObject* item = list->items[0];
    if (item->node != XmlKind::kElement) return Value::Bool(false);
    for (XmlObject* c : item->children)
      if (c->node == XmlKind::kElement) return Value::Bool(true);
    return Value::Bool(false);
  }
  // With zero or several items, any element makes the content complex. An empty list gives false.
  for (XmlObject* item : list->items)
    if (item->node == XmlKind::kElement) return Value::Bool(true);
  return Value::Bool(false);
}

Value HasSimpleContentMethod(VM& vm, Value self, Args) {
  XmlListObject* list = This(vm, self);
  // A single item is delegated to HasSimpleContent. Otherwise any element item gives false, so an
  // empty list, or a list of only text and comments, gives true.
  if (list->items.size() == 1) return Value::Bool(HasSimpleContent(list->items[0]));
  for (XmlObject* item : list->items)
    if (item->node == XmlKind::kElement) return Value::Bool(false);
  return Value::Bool(true);
}

Value HasOwnPropertyMethod(VM& vm, Value self, Args args) {
  // Unlike the other methods, a receiver that is not a list gives false instead of throwing. The
  // name is built as non-attribute, but an "@x" string still becomes an attribute name in
  // NameFromText.
  XmlListObject* list = AsXmlList(self);
  if (!list) return Value::Bool(false);
  return Value::Bool(XmlHas(vm, list, XmlNameFromValue(vm, Arg(args, 0), false)));
}

Value PropertyIsEnumerable(VM& vm, Value self, Args args) {
  XmlListObject* list = This(vm, self);
  const double index = vm.ToNumber(Arg(args, 0));
  // True only for a numeric index in [0, length). NaN fails both comparisons. A fraction such as
  // 1.5 on a list of 3 counts as true.
  return Value::Bool(index >= 0 && index < static_cast<double>(list->items.size()));
}

Value Length(VM& vm, Value self, Args) {
  return Value::Int(static_cast<std::int32_t>(This(vm, self)->items.size()));
}

Value NormalizeMethod(VM& vm, Value self, Args) {
  XmlListObject* list = This(vm, self);
  // i advances only past an item that is kept. Text items that are merged or emptied are removed
  // by index name through XmlDelete rather than by erasing from the vector.
  for (std::size_t i = 0; i < list->items.size();) {
    XmlObject* item = list->items[i];
    if (item->node == XmlKind::kElement) {
      Normalize(vm, item);
      ++i;
    } else if (item->node == XmlKind::kText) {
      // Following text items are folded into item i one at a time, and each one is deleted at
      // index i+1. Example: [text "a", text "b", <e/>] becomes [text "ab", <e/>], and then <e/> is
      // normalized at index 1.
      while (i + 1 < list->items.size() && list->items[i + 1]->node == XmlKind::kText) {
        item->value += list->items[i + 1]->value;
        XmlName index_name;
        index_name.local = vm.Intern(NumberToString(static_cast<double>(i + 1)));
        XmlDelete(vm, list, index_name);
      }
      // An empty text item is deleted at its own index without advancing, so the next item moves
      // into slot i.
      if (item->value.empty()) {
        XmlName index_name;
        index_name.local = vm.Intern(NumberToString(static_cast<double>(i)));
        XmlDelete(vm, list, index_name);
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
  // Returns the receiver, which was changed in place.
  return self;
}

Value Parent(VM& vm, Value self, Args) {
  XmlListObject* list = This(vm, self);
  // Undefined for an empty list, for items whose parents differ, or when the shared parent is
  // null.
  if (list->items.empty()) return Value();
  XmlObject* parent = list->items[0]->parent;
  for (XmlObject* item : list->items)
    if (item->parent != parent) return Value();
  return parent ? Value::Obj(parent) : Value();
}

Value ToStringMethod(VM& vm, Value self, Args) {
  // A receiver that is neither XML nor a list gives "" instead of a TypeError, and the same holds
  // for toXMLString.
  if (!IsXmlOrList(self)) return vm.Str(u"");
  return vm.Str(XmlToString(vm, self));
}

Value ToXmlStringMethod(VM& vm, Value self, Args) {
  if (!IsXmlOrList(self)) return vm.Str(u"");
  return vm.Str(XmlToXmlString(vm, self));
}

Value ValueOf(VM&, Value self, Args) {
  return self;
}

Value ToJson(VM& vm, Value, Args) {
  // Always returns the string "XMLList", whatever the receiver.
  return vm.Str(u"XMLList");
}

}  // namespace

XmlListObject* ToXmlList(VM& vm, const Value& v) {
  // A list is returned as the same object. An XML node is wrapped in a new one-item list, and its
  // parent is left as it is.
  if (XmlListObject* list = AsXmlList(v)) return list;
  XmlListObject* list = NewXmlList(vm);
  if (XmlObject* node = AsXml(v)) {
    list->items.push_back(node);
    return list;
  }
  // Null and undefined give an empty list.
  if (v.IsNullish()) return list;
  // Other values are parsed as text with keep_root_siblings true, so whitespace-only top-level
  // text is kept. Each top-level node's parent is cleared.
  for (XmlObject* node : ParseXml(vm, vm.ToText(v), DefaultNamespaceUri(vm), true)) {
    node->parent = nullptr;
    list->items.push_back(node);
  }
  return list;
}

void InstallXmlListClass(VM& vm) {
  ClassObject* klass = vm.DefineClass(u"", u"XMLList", vm.object_class, AllocXmlList);
  // The class is final. Calls go to XmlListCall and construction to XmlListCtor.
  klass->is_final = true;
  klass->native_ctor = XmlListCtor;
  klass->native_call = XmlListCall;
  vm.xml_list_class = klass;
  // The shared XML node methods are registered first, and the list-specific table after them.
  for (const auto& [name, fn] : XmlNodeMethods()) vm.DefineProtoMethod(klass, name, fn);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"attribute", Attribute},
      {u"attributes", Attributes},
      {u"child", Child},
      {u"children", Children},
      {u"comments", Comments},
      {u"contains", Contains},
      {u"copy", Copy},
      {u"descendants", Descendants},
      {u"elements", Elements},
      {u"hasComplexContent", HasComplexContent},
      {u"hasSimpleContent", HasSimpleContentMethod},
      {u"hasOwnProperty", HasOwnPropertyMethod},
      {u"propertyIsEnumerable", PropertyIsEnumerable},
      {u"length", Length},
      {u"normalize", NormalizeMethod},
      {u"parent", Parent},
      {u"processingInstructions", ProcessingInstructions},
      {u"text", Text},
      {u"toString", ToStringMethod},
      {u"toXMLString", ToXmlStringMethod},
      {u"valueOf", ValueOf},
      {u"toJSON", ToJson},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(klass, name, fn);
  // This is a class-level constant, separate from the prototype method length().
  vm.DefineConstant(klass, u"length", Value::Int(1));
}

}  // namespace gleam::avm2
