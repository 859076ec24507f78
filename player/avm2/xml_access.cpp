// E4X property access: reading, writing, deleting and finding names on XML and XMLList,
// descendants, comparison and concatenation.
#include "player/avm2/xml.h"

namespace gleam::avm2 {

// Returns the node only when the value is an object of kind kXml, and null otherwise. Callers use
// the null result as their "not XML" test and then fall through to the list or primitive case.
XmlObject* AsXml(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kXml) return static_cast<XmlObject*>(v.object);
  return nullptr;
}

XmlListObject* AsXmlList(const Value& v) {
  if (v.IsObject() && v.object->kind() == ObjectKind::kXmlList) return static_cast<XmlListObject*>(v.object);
  return nullptr;
}

// A single node enumerates like a one-item list. Enumeration indices start at 1, so index 1 yields
// the name "0" and every other index yields undefined.
Value XmlObject::EnumName(VM& vm, std::uint32_t index) {
  return index == 1 ? vm.Str(u"0") : Value();
}

Value XmlObject::EnumValue(VM&, std::uint32_t index) {
  return index == 1 ? Value::Obj(this) : Value();
}

// Marking the parent means any reachable node keeps its ancestors alive as well as its subtree.
void XmlObject::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  tracer.Mark(local);
  tracer.Mark(ns.prefix);
  tracer.Mark(ns.uri);
  tracer.Mark(parent);
  for (const XmlObject* child : children) tracer.Mark(child);
  for (const XmlObject* attribute : attributes) tracer.Mark(attribute);
  for (const XmlNs& n : namespaces) {
    tracer.Mark(n.prefix);
    tracer.Mark(n.uri);
  }
}

// The enumeration index is one-based and names are zero-based. For example, index 3 of a 5-item
// list gives the name "2", and an index past the end gives undefined.
Value XmlListObject::EnumName(VM& vm, std::uint32_t index) {
  return index >= 1 && index <= items.size() ? vm.Str(NumberToString(index - 1)) : Value();
}

Value XmlListObject::EnumValue(VM&, std::uint32_t index) {
  return index >= 1 && index <= items.size() ? Value::Obj(items[index - 1]) : Value();
}

// The target object and the strings of target_name stay alive as long as the list does, so a later
// write through the list can still find where it came from.
void XmlListObject::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  for (const XmlObject* item : items) tracer.Mark(item);
  tracer.Mark(target);
  tracer.Mark(target_name.local);
  tracer.Mark(target_name.create_uri);
  tracer.Mark(target_name.create_prefix);
  for (const String* uri : target_name.uris) tracer.Mark(uri);
}

// New nodes are non-dynamic and start with only their kind set: no name, no parent, no children.
XmlObject* NewXml(VM& vm, XmlKind kind) {
  XmlObject* node = vm.heap().Make<XmlObject>();
  node->Init(vm.xml_class, vm.xml_class->instance_traits, vm.xml_class->prototype);
  node->set_dynamic(false);
  node->node = kind;
  return node;
}

XmlListObject* NewXmlList(VM& vm) {
  XmlListObject* list = vm.heap().Make<XmlListObject>();
  list->Init(vm.xml_list_class, vm.xml_list_class->instance_traits, vm.xml_list_class->prototype);
  list->set_dynamic(false);
  return list;
}

namespace {
// One depth counter per thread, shared by every XmlDepthGuard on that thread, so nested copies,
// comparisons and searches all count against the same limit.
thread_local int xml_depth = 0;
}  // namespace

// The increment is undone before throwing. When a constructor throws, the destructor never runs,
// so without the undo the counter would stay one too high.
XmlDepthGuard::XmlDepthGuard(VM& vm) {
  if (++xml_depth > kMaxXmlDepth) {
    --xml_depth;
    vm.ThrowError(ErrorType::kError, 1023);
  }
}

XmlDepthGuard::~XmlDepthGuard() {
  --xml_depth;
}

// Scalar fields and namespace declarations are copied by value. The name and uri strings are
// shared, not duplicated. Attributes and children are copied recursively with the new copy as
// their parent, so a null `parent` gives a detached tree. Each level holds a depth guard.
XmlObject* DeepCopy(VM& vm, const XmlObject* node, XmlObject* parent) {
  const XmlDepthGuard guard(vm);
  XmlObject* copy = NewXml(vm, node->node);
  copy->cdata = node->cdata;
  copy->local = node->local;
  copy->ns = node->ns;
  copy->value = node->value;
  copy->parent = parent;
  copy->namespaces = node->namespaces;
  for (const XmlObject* attribute : node->attributes)
    copy->attributes.push_back(DeepCopy(vm, attribute, copy));
  for (const XmlObject* child : node->children) copy->children.push_back(DeepCopy(vm, child, copy));
  return copy;
}

// An XML value is added as one item, and the items of a list are spliced in. Any other value is
// ignored, and duplicates are kept.
void Append(XmlListObject* list, const Value& v) {
  if (XmlObject* node = AsXml(v)) {
    list->items.push_back(node);
  } else if (XmlListObject* other = AsXmlList(v)) {
    list->items.insert(list->items.end(), other->items.begin(), other->items.end());
  }
}

// Accepts only a canonical decimal index on a non-attribute name: 1 to 10 digits, with no leading
// zero except "0" itself. The value is built in 64 bits because ten digits can exceed 32 bits. For
// example, "0" gives 0, "007" is rejected, "4294967294" is accepted and "4294967295" is rejected.
bool ArrayIndexOf(const XmlName& name, std::uint32_t* index) {
  if (name.attribute || !name.local) return false;
  const std::u16string& text = name.local->text();
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == u'0')) return false;
  std::uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value >= 0xFFFFFFFFu) return false;
  *index = static_cast<std::uint32_t>(value);
  return true;
}

// Returns size_t(-1) for attributes, for parentless nodes, and for a node whose parent pointer
// names an element that does not list it among its children.
std::size_t ChildIndex(const XmlObject* node) {
  if (!node->parent || node->node == XmlKind::kAttribute) return static_cast<std::size_t>(-1);
  const auto& siblings = node->parent->children;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == node) return i;
  return static_cast<std::size_t>(-1);
}

// An out-of-range index does nothing. The child is detached before it is erased.
void RemoveChildAt(XmlObject* parent, std::size_t at) {
  if (at >= parent->children.size()) return;
  parent->children[at]->parent = nullptr;
  parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(at));
}

namespace {

// Walks from `parent` up to the root and throws TypeError 1118 if `node` is `parent` or any
// ancestor of it. This stops a node from being inserted into its own subtree, which would make a
// cycle.
void CheckNotAncestor(VM& vm, const XmlObject* node, const XmlObject* parent) {
  for (const XmlObject* a = parent; a; a = a->parent)
    if (a == node) vm.ThrowError(ErrorType::kTypeError, 1118);
}

// Builds a new text node holding `text`, already pointing at `parent`; the caller still has to
// place it in the parent's children.
XmlObject* TextNode(VM& vm, std::u16string text, XmlObject* parent) {
  XmlObject* node = NewXml(vm, XmlKind::kText);
  node->value = std::move(text);
  node->parent = parent;
  return node;
}

// The node a value becomes as a child of `parent`: XML itself, anything else as text.
XmlObject* AsChild(VM& vm, const Value& value, XmlObject* parent) {
  if (XmlObject* node = AsXml(value)) {
    // An attribute is not moved. Its value becomes a new text node, and the attribute stays on its
    // element.
    if (node->node == XmlKind::kAttribute) return TextNode(vm, node->value, parent);
    CheckNotAncestor(vm, node, parent);
    // Movies before SWF 21 leave the node in its old parent's children as well.
    node->parent = parent;
    return node;
  }
  // Any non-XML value is stringified and wrapped in a new text node.
  return TextNode(vm, XmlToString(vm, value), parent);
}

}  // namespace

// `at` is clamped to the end. Every value is converted first and then all nodes are inserted at
// once in list order. For example, inserting [x, y] at 1 into [a, b] gives [a, x, y, b].
void InsertChildren(VM& vm, XmlObject* parent, std::size_t at, const Value& value) {
  at = std::min(at, parent->children.size());
  std::vector<XmlObject*> nodes;
  if (XmlListObject* list = AsXmlList(value)) {
    const std::vector<XmlObject*> items = list->items;
    for (XmlObject* item : items) nodes.push_back(AsChild(vm, Value::Obj(item), parent));
  } else {
    nodes.push_back(AsChild(vm, value, parent));
  }
  // Clamped again after the conversions, so the insert never indexes past the end even if the
  // children changed meanwhile.
  at = std::min(at, parent->children.size());
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(at), nodes.begin(),
                          nodes.end());
}

// An index past the end appends instead of replacing.
void ReplaceChild(VM& vm, XmlObject* parent, std::size_t at, const Value& value) {
  if (at >= parent->children.size()) {
    InsertChildren(vm, parent, parent->children.size(), value);
    return;
  }
  // For a list, the old child is removed and the list is inserted in its place. The old child is
  // detached only if the list did not put it back.
  if (AsXmlList(value)) {
    XmlObject* old = parent->children[at];
    parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(at));
    InsertChildren(vm, parent, at, value);
    if (old->parent == parent &&
        std::find(parent->children.begin(), parent->children.end(), old) == parent->children.end())
      old->parent = nullptr;
    return;
  }
  XmlObject* old = parent->children[at];
  // Replacing a child with itself does nothing.
  if (XmlObject* node = AsXml(value); node == old) return;
  XmlObject* node = AsChild(vm, value, parent);
  // Moving a node out of the same parent can shift the index.
  const auto it = std::find(parent->children.begin(), parent->children.end(), old);
  // If the old child is gone after the conversion, the new node is inserted at the original index
  // instead.
  if (it == parent->children.end()) {
    InsertChildren(vm, parent, at, Value::Obj(node));
    return;
  }
  // The replacement goes through the iterator found by identity, not through `at`.
  old->parent = nullptr;
  *it = node;
}

// --- reading ---

Value XmlGet(VM& vm, Object* object, const XmlName& name) {
  // On a list, an index reads one item, or undefined when it is out of range. Any other name
  // builds a result from every element item's own read; text, comments and the like are skipped.
  std::uint32_t index = 0;
  if (object->kind() == ObjectKind::kXmlList) {
    auto* list = static_cast<XmlListObject*>(object);
    if (ArrayIndexOf(name, &index))
      return index < list->items.size() ? Value::Obj(list->items[index]) : Value();
    XmlListObject* result = NewXmlList(vm);
    // The result records its origin (this list and the name) so that a later write through it can
    // create the missing node (see ResolveValue).
    result->target = list;
    result->has_target_name = true;
    result->target_name = name;
    for (XmlObject* item : list->items)
      if (item->node == XmlKind::kElement) Append(result, XmlGet(vm, item, name));
    return Value::Obj(result);
  }
  auto* node = static_cast<XmlObject*>(object);
  // On a single node, index 0 is the node itself, so x[0] is x. Any other index is undefined.
  if (ArrayIndexOf(name, &index)) return index == 0 ? Value::Obj(node) : Value();
  XmlListObject* result = NewXmlList(vm);
  result->target = node;
  result->has_target_name = true;
  result->target_name = name;
  // Attribute names search the attributes and other names search the children, keeping document
  // order.
  const auto& candidates = name.attribute ? node->attributes : node->children;
  for (XmlObject* c : candidates)
    if (name.Matches(c)) result->items.push_back(c);
  return Value::Obj(result);
}

// Follows the same rules as XmlGet but stops at the first match. Index 0 exists on every node.
bool XmlHas(VM& vm, Object* object, const XmlName& name) {
  std::uint32_t index = 0;
  if (object->kind() == ObjectKind::kXmlList) {
    auto* list = static_cast<XmlListObject*>(object);
    if (ArrayIndexOf(name, &index)) return index < list->items.size();
    for (XmlObject* item : list->items)
      if (item->node == XmlKind::kElement && XmlHas(vm, item, name)) return true;
    return false;
  }
  auto* node = static_cast<XmlObject*>(object);
  if (ArrayIndexOf(name, &index)) return index == 0;
  const auto& candidates = name.attribute ? node->attributes : node->children;
  for (XmlObject* c : candidates)
    if (name.Matches(c)) return true;
  return false;
}

// --- writing ---

namespace {

// The new element takes the name's create_uri, or the interned empty string when there is none.
// Its prefix may be null.
XmlObject* NewElement(VM& vm, const XmlName& name, XmlObject* parent) {
  XmlObject* element = NewXml(vm, XmlKind::kElement);
  element->local = name.local;
  element->ns = {name.create_prefix, name.create_uri ? name.create_uri : vm.Intern(u"")};
  element->parent = parent;
  return element;
}

// A list value is joined with single spaces; for example, items "a" and "b" become "a b".
void PutAttribute(VM& vm, XmlObject* node, const XmlName& name, const Value& value) {
  std::u16string text;
  if (XmlListObject* list = AsXmlList(value)) {
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      if (i) text += u" ";
      text += XmlToString(vm, Value::Obj(list->items[i]));
    }
  } else {
    text = XmlToString(vm, value);
  }
  XmlObject* found = nullptr;
  // The first matching attribute is kept and every later match is detached and erased. `i` is not
  // advanced after an erase, because the next attribute has moved into slot i.
  for (std::size_t i = 0; i < node->attributes.size();) {
    XmlObject* a = node->attributes[i];
    if (name.Matches(a)) {
      if (!found) {
        found = a;
      } else {
        a->parent = nullptr;
        node->attributes.erase(node->attributes.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
  if (!found) {
    // A wildcard name with nothing matching creates nothing.
    if (!name.local) return;
    found = NewXml(vm, XmlKind::kAttribute);
    found->local = name.local;
    // A new attribute gets the name's create_uri unless the name matches any uri, in which case it
    // gets the empty uri. A prefixed non-empty uri is also declared on the element.
    found->ns = {name.create_prefix,
                 name.create_uri && name.any_uri == false ? name.create_uri : vm.Intern(u"")};
    found->parent = node;
    node->attributes.push_back(found);
    if (found->ns.uri->size() != 0 && found->ns.prefix) AddInScopeNamespace(vm, node, found->ns);
  }
  // The text is stored last, after any duplicate matches have been removed.
  found->value = std::move(text);
}

}  // namespace

// Declared here so that ResolveValue, defined below, can write through it.
void XmlPut(VM& vm, Object* object, const XmlName& name, const Value& value);

namespace {

void PutOnNode(VM& vm, XmlObject* node, const XmlName& name, const Value& value) {
  std::uint32_t index = 0;
  // Numeric index writes on a single node throw TypeError 1087. Writes to non-elements are
  // silently ignored.
  if (ArrayIndexOf(name, &index)) vm.ThrowError(ErrorType::kTypeError, 1087);
  if (node->node != XmlKind::kElement) return;
  if (name.attribute) {
    PutAttribute(vm, node, name, value);
    return;
  }
  Value c = value;
  XmlObject* value_node = AsXml(value);
  XmlListObject* value_list = AsXmlList(value);
  // Values other than XML, and text or attribute nodes, become strings. A node or list item that
  // already has a parent is deep-copied detached, so the original stays in its own tree.
  if ((!value_node && !value_list) ||
      (value_node && (value_node->node == XmlKind::kText || value_node->node == XmlKind::kAttribute))) {
    c = vm.Str(XmlToString(vm, value));
  } else if (value_node) {
    c = Value::Obj(value_node->parent ? DeepCopy(vm, value_node, nullptr) : value_node);
  } else {
    XmlListObject* copy = NewXmlList(vm);
    for (XmlObject* item : value_list->items)
      copy->items.push_back(item->parent ? DeepCopy(vm, item, nullptr) : item);
    c = Value::Obj(copy);
  }
  // A string written to a specific name sets that element's text content instead of replacing the
  // element.
  const bool primitive = c.IsString() && name.local;
  std::size_t i = static_cast<std::size_t>(-1);
  // Scans backward, keeping the lowest matching index and removing the previously kept, higher
  // one, whose removal shifts no lower index. For example, children [a, b, a] with name a: k=2
  // keeps 2, then k=0 removes child 2 and keeps 0. A wildcard with any uri matches every child.
  for (std::size_t k = node->children.size(); k-- > 0;) {
    if (name.Matches(node->children[k]) || (!name.local && name.any_uri)) {
      if (i != static_cast<std::size_t>(-1)) RemoveChildAt(node, i);
      i = k;
    }
  }
  // With no match, the write goes at the end. For a string, a new element is appended to receive
  // it; other values are appended by ReplaceChild.
  if (i == static_cast<std::size_t>(-1)) {
    i = node->children.size();
    if (primitive) {
      XmlObject* element = NewElement(vm, name, node);
      node->children.push_back(element);
    }
  }
  // The target's children are detached and cleared. An empty string leaves the element empty
  // rather than adding an empty text node.
  if (primitive) {
    XmlObject* target = node->children[i];
    for (XmlObject* child : target->children) child->parent = nullptr;
    target->children.clear();
    const std::u16string text = vm.ToText(c);
    if (!text.empty()) target->children.push_back(TextNode(vm, text, target));
    return;
  }
  ReplaceChild(vm, node, i, c);
}

// The object a list stands for when it is empty: its target's property, made if missing.
Object* ResolveValue(VM& vm, Object* object) {
  // A node resolves to itself and a non-empty list to itself. An empty list without a target,
  // without a name, or with an attribute or wildcard name cannot be created, so it resolves to
  // null.
  if (object->kind() == ObjectKind::kXml) return object;
  auto* list = static_cast<XmlListObject*>(object);
  if (!list->items.empty()) return list;
  if (!list->target || !list->has_target_name || list->target_name.attribute || !list->target_name.local)
    return nullptr;
  // The target is resolved recursively first, so a chain such as x.a.b creates a and then b.
  Object* base = ResolveValue(vm, list->target);
  if (!base) return nullptr;
  Value target = XmlGet(vm, base, list->target_name);
  XmlListObject* found = AsXmlList(target);
  // If the property is missing it is created by writing "" and then read again. A base list of
  // more than one item is ambiguous, so it resolves to null instead.
  if (found && found->items.empty()) {
    if (base->kind() == ObjectKind::kXmlList && static_cast<XmlListObject*>(base)->items.size() > 1)
      return nullptr;
    XmlPut(vm, base, list->target_name, vm.Str(u""));
    target = XmlGet(vm, base, list->target_name);
  }
  return target.IsObject() ? target.object : nullptr;
}

void PutOnList(VM& vm, XmlListObject* list, const XmlName& name, const Value& value) {
  std::uint32_t index = 0;
  // Index writes first resolve the list's target. If the target cannot be resolved, the write is
  // dropped.
  if (ArrayIndexOf(name, &index)) {
    Object* r = nullptr;
    if (list->target) {
      r = ResolveValue(vm, list->target);
      if (!r) return;
    }
    std::size_t i = index;
    // Writing past the end appends one new item. The resolved target must be a single element,
    // otherwise the write is dropped.
    if (i >= list->items.size()) {
      if (r && r->kind() == ObjectKind::kXmlList) {
        auto* rl = static_cast<XmlListObject*>(r);
        if (rl->items.size() != 1) return;
        r = rl->items[0];
      }
      if (r && static_cast<XmlObject*>(r)->node != XmlKind::kElement) return;
      auto* parent = static_cast<XmlObject*>(r);
      XmlObject* y = nullptr;
      // An attribute name that already exists on the parent drops the write. Without a name, or
      // with a wildcard, the new item is a text node; otherwise it is a named element.
      if (list->has_target_name && list->target_name.attribute) {
        if (parent && XmlHas(vm, parent, list->target_name)) return;
        y = NewXml(vm, XmlKind::kAttribute);
      } else if (!list->has_target_name || !list->target_name.local) {
        y = NewXml(vm, XmlKind::kText);
      } else {
        y = NewElement(vm, list->target_name, nullptr);
      }
      if (list->has_target_name) {
        y->local = list->target_name.local;
        y->ns = {list->target_name.create_prefix,
                 list->target_name.create_uri ? list->target_name.create_uri : vm.Intern(u"")};
      }
      y->parent = parent;
      // The new item always goes at the end of the list. For example, index 5 on a 2-item list
      // fills index 2.
      i = list->items.size();
      if (y->node != XmlKind::kAttribute) {
        if (parent) {
          // In the parent, the new node goes right after the last list item when that item is
          // among the parent's children, and at the end otherwise.
          std::size_t j = parent->children.size();
          if (i > 0) {
            const std::size_t last = ChildIndex(list->items[i - 1]);
            if (last != static_cast<std::size_t>(-1)) j = last + 1;
          }
          parent->children.insert(
              parent->children.begin() + static_cast<std::ptrdiff_t>(std::min(j, parent->children.size())),
              y);
        }
        // A non-attribute item takes its name and namespace from the value node, or from a value
        // list's target name.
        if (XmlObject* v = AsXml(value)) {
          y->local = v->local;
          y->ns = v->ns;
        } else if (XmlListObject* vl = AsXmlList(value); vl && vl->has_target_name) {
          y->local = vl->target_name.local;
          y->ns = {vl->target_name.create_prefix,
                   vl->target_name.create_uri ? vl->target_name.create_uri : vm.Intern(u"")};
        }
      } else if (parent) {
        parent->attributes.push_back(y);
      }
      list->items.push_back(y);
    }
    XmlObject* item = list->items[i];
    Value v = value;
    XmlObject* value_node = AsXml(value);
    XmlListObject* value_list = AsXmlList(value);
    // Values other than XML, and text or attribute nodes, are reduced to strings before the item
    // is replaced.
    if ((!value_node && !value_list) ||
        (value_node && (value_node->node == XmlKind::kText || value_node->node == XmlKind::kAttribute)))
      v = vm.Str(XmlToString(vm, value));
    // A detached attribute just takes the text. Otherwise the attribute is rewritten through its
    // element by exact name, and the list entry is then refreshed to the attribute now on the
    // element.
    if (item->node == XmlKind::kAttribute) {
      XmlObject* parent = item->parent;
      if (!parent) {
        item->value = vm.ToText(v);
        return;
      }
      XmlName attribute_name;
      attribute_name.attribute = true;
      attribute_name.local = item->local;
      attribute_name.uris.push_back(item->ns.uri);
      attribute_name.create_uri = item->ns.uri;
      attribute_name.create_prefix = item->ns.prefix;
      PutOnNode(vm, parent, attribute_name, v);
      const Value attr = XmlGet(vm, parent, attribute_name);
      if (XmlListObject* al = AsXmlList(attr); al && !al->items.empty()) list->items[i] = al->items[0];
    } else if (value_list) {
      XmlObject* parent = item->parent;
      std::vector<XmlObject*> copies;
      for (XmlObject* n : value_list->items) copies.push_back(n);
      if (parent) {
        const std::size_t q = ChildIndex(item);
        XmlListObject* copy = NewXmlList(vm);
        copy->items = copies;
        ReplaceChild(vm, parent, q, Value::Obj(copy));
        for (std::size_t j = 0; j < copies.size(); ++j) copies[j] = parent->children[q + j];
      }
      list->items.erase(list->items.begin() + static_cast<std::ptrdiff_t>(i));
      list->items.insert(list->items.begin() + static_cast<std::ptrdiff_t>(i), copies.begin(), copies.end());
    } else if (value_node || item->node != XmlKind::kElement) {
      XmlObject* parent = item->parent;
      if (parent) {
        const std::size_t q = ChildIndex(item);
        ReplaceChild(vm, parent, q, v);
        list->items[i] = parent->children[q];
      } else if (value_node) {
        list->items[i] = value_node;
      } else {
        XmlObject* text = NewXml(vm, XmlKind::kText);
        text->value = vm.ToText(v);
        list->items[i] = text;
      }
    } else {
      // A string written to an element item uses an any-uri wildcard with no local name. PutOnNode
      // then keeps only the first child and replaces it with the text, so the item ends with that
      // single text node.
      XmlName any;
      any.any_uri = true;
      PutOnNode(vm, item, any, v);
    }
    return;
  }
  // A named write goes to a list's only item. An empty list is first resolved and filled with the
  // single resolved element. A resolved list of any other size drops the write.
  if (list->items.size() <= 1) {
    if (list->items.empty()) {
      Object* r = ResolveValue(vm, list);
      if (!r) return;
      if (r->kind() == ObjectKind::kXmlList) {
        auto* rl = static_cast<XmlListObject*>(r);
        if (rl->items.size() != 1) return;
        list->items.push_back(rl->items[0]);
      } else {
        list->items.push_back(static_cast<XmlObject*>(r));
      }
    }
    PutOnNode(vm, list->items[0], name, value);
    return;
  }
  // Named writes to a list of two or more items throw TypeError 1089.
  vm.ThrowError(ErrorType::kTypeError, 1089);
}

}  // namespace

// Callers must pass only XML or XMLList objects. Anything that is not a list is treated as a node.
void XmlPut(VM& vm, Object* object, const XmlName& name, const Value& value) {
  if (object->kind() == ObjectKind::kXmlList)
    PutOnList(vm, static_cast<XmlListObject*>(object), name, value);
  else
    PutOnNode(vm, static_cast<XmlObject*>(object), name, value);
}

// --- deleting ---

bool XmlDelete(VM& vm, Object* object, const XmlName& name) {
  std::uint32_t index = 0;
  if (object->kind() == ObjectKind::kXmlList) {
    auto* list = static_cast<XmlListObject*>(object);
    // A list index deletes one item: it is detached from its parent's attributes or children and
    // then removed from the list. An out-of-range index deletes nothing but still reports true.
    if (ArrayIndexOf(name, &index)) {
      if (index >= list->items.size()) return true;
      XmlObject* item = list->items[index];
      if (XmlObject* parent = item->parent) {
        if (item->node == XmlKind::kAttribute) {
          const auto it = std::find(parent->attributes.begin(), parent->attributes.end(), item);
          if (it != parent->attributes.end()) parent->attributes.erase(it);
        } else {
          RemoveChildAt(parent, ChildIndex(item));
        }
        item->parent = nullptr;
      }
      list->items.erase(list->items.begin() + index);
      return true;
    }
    // A name deletes matches from every element item, and the list keeps its items.
    for (XmlObject* item : list->items)
      if (item->node == XmlKind::kElement) XmlDelete(vm, item, name);
    return true;
  }
  auto* node = static_cast<XmlObject*>(object);
  // Deleting by index on a single node throws TypeError 1119.
  if (ArrayIndexOf(name, &index)) vm.ThrowError(ErrorType::kTypeError, 1119, {u"XML"});
  auto& candidates = name.attribute ? node->attributes : node->children;
  for (std::size_t i = 0; i < candidates.size();) {
    // Every match is detached and erased. A wildcard with any uri and no local name clears all
    // children, but never attributes.
    if (name.Matches(candidates[i]) || (!name.attribute && !name.local && name.any_uri)) {
      candidates[i]->parent = nullptr;
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return true;
}

// --- namespaces ---

std::vector<XmlNs> InScopeNamespaces(const XmlObject* node) {
  // Walks from the node to the root, so nearer declarations come first and hide farther ones with
  // the same prefix. For example, p=u1 on the child and p=u2 on the root yields only u1.
  // Declarations with a null prefix neither hide nor are hidden.
  std::vector<XmlNs> out;
  for (const XmlObject* e = node; e; e = e->parent) {
    for (const XmlNs& ns : e->namespaces) {
      bool shadowed = false;
      for (const XmlNs& seen : out)
        if (seen.prefix && ns.prefix && seen.prefix->text() == ns.prefix->text()) shadowed = true;
      if (!shadowed) out.push_back(ns);
    }
  }
  return out;
}

// Returns the nearest in-scope namespace with the same uri text. If none matches, returns the uri
// with a null prefix.
XmlNs FindInScope(const XmlObject* node, String* uri) {
  for (const XmlNs& ns : InScopeNamespaces(node))
    if (ns.uri->text() == uri->text()) return ns;
  return {nullptr, uri};
}

void AddInScopeNamespace(VM& vm, XmlObject* node, XmlNs ns) {
  // Only elements take declarations, and a null prefix is ignored. An empty prefix on an element
  // in the empty uri is also skipped.
  if (node->node != XmlKind::kElement || !ns.prefix) return;
  if (ns.prefix->size() == 0 && node->ns.uri && node->ns.uri->size() == 0) return;
  for (XmlNs& existing : node->namespaces) {
    if (existing.prefix && existing.prefix->text() == ns.prefix->text()) {
      // Declaring the same prefix with the same uri again is a no-op.
      if (existing.uri->text() == ns.uri->text()) return;
      // The prefix now names another uri: names that used it lose their prefix.
      if (node->ns.prefix && node->ns.prefix->text() == ns.prefix->text()) node->ns.prefix = nullptr;
      for (XmlObject* a : node->attributes)
        if (a->ns.prefix && a->ns.prefix->text() == ns.prefix->text()) a->ns.prefix = nullptr;
      // The prefix is rebound in place, not declared a second time.
      existing.uri = ns.uri;
      return;
    }
  }
  (void)vm;
  node->namespaces.push_back(ns);
}

// --- other operations ---

void Normalize(VM& vm, XmlObject* node) {
  // Merges each run of adjacent text nodes into its first node and drops text that is only
  // whitespace, recursing into elements. For example, text children "a", " b", " " merge into "a b
  // ", which is kept.
  const XmlDepthGuard guard(vm);
  for (std::size_t i = 0; i < node->children.size();) {
    XmlObject* child = node->children[i];
    if (child->node == XmlKind::kElement) {
      Normalize(vm, child);
      ++i;
    } else if (child->node == XmlKind::kText) {
      while (i + 1 < node->children.size() && node->children[i + 1]->node == XmlKind::kText) {
        child->value += node->children[i + 1]->value;
        RemoveChildAt(node, i + 1);
      }
      // An element keeps no text that is only whitespace.
      bool blank = true;
      for (char16_t c : child->value)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') blank = false;
      if (blank) {
        // `i` is not advanced after a removal, because the next child has moved into slot i.
        RemoveChildAt(node, i);
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
}

// Compares kind, local name and uri text, treating a null uri as empty; prefixes and namespace
// declarations are not compared. Non-elements compare their values. Elements need equal counts, an
// equal match in b for each attribute of a in any order, and children equal pair by pair in order.
bool NodesEqual(VM& vm, const XmlObject* a, const XmlObject* b) {
  const XmlDepthGuard guard(vm);
  if (a == b) return true;
  if (a->node != b->node) return false;
  if (a->local || b->local) {
    if (!a->local || !b->local || a->local->text() != b->local->text()) return false;
  }
  if (a->node == XmlKind::kElement || a->node == XmlKind::kAttribute) {
    if ((a->ns.uri ? a->ns.uri->text() : u"") != (b->ns.uri ? b->ns.uri->text() : u"")) return false;
  }
  if (a->node != XmlKind::kElement) return a->value == b->value;
  if (a->attributes.size() != b->attributes.size() || a->children.size() != b->children.size()) return false;
  for (const XmlObject* x : a->attributes) {
    bool found = false;
    for (const XmlObject* y : b->attributes)
      if (NodesEqual(vm, x, y)) found = true;
    if (!found) return false;
  }
  for (std::size_t i = 0; i < a->children.size(); ++i)
    if (!NodesEqual(vm, a->children[i], b->children[i])) return false;
  return true;
}

bool XmlEquals(VM& vm, const Value& a, const Value& b, bool strict) {
  // Strict comparisons of XML always report false.
  if (strict) return false;
  if (XmlListObject* list = AsXmlList(a)) {
    // An empty list equals undefined. Two lists compare item by item, and a one-item list compares
    // as its item.
    if (b.IsUndefined() && list->items.empty()) return true;
    if (XmlListObject* other = AsXmlList(b)) {
      if (list->items.size() != other->items.size()) return false;
      for (std::size_t i = 0; i < list->items.size(); ++i)
        if (!XmlEquals(vm, Value::Obj(list->items[i]), Value::Obj(other->items[i]), false)) return false;
      return true;
    }
    if (list->items.size() == 1) return XmlEquals(vm, Value::Obj(list->items[0]), b, false);
    return false;
  }
  XmlObject* x = AsXml(a);
  if (!x) {
    // Non-XML on the left with XML on the right is retried swapped. An XML node with a list on the
    // right is retried swapped as well.
    if (IsXmlOrList(b)) return XmlEquals(vm, b, a, false);
    return false;
  }
  if (AsXmlList(b)) return XmlEquals(vm, b, a, false);
  if (XmlObject* y = AsXml(b)) {
    auto leaf = [](const XmlObject* n) {
      return n->node == XmlKind::kText || n->node == XmlKind::kAttribute;
    };
    // Text or an attribute against simple content compares string values, so <a>5</a> equals a
    // text node "5".
    if ((leaf(x) && HasSimpleContent(y)) || (leaf(y) && HasSimpleContent(x)))
      return XmlToString(vm, a) == XmlToString(vm, b);
    return NodesEqual(vm, x, y);
  }
  // Null and undefined never equal a node. A primitive is compared against the node's string
  // value, and any other object by loose equality with that string.
  if (b.IsNullish()) return false;
  if (!b.IsObject()) return XmlToString(vm, a) == vm.ToText(b);
  return vm.LooseEquals(vm.Str(XmlToString(vm, a)), b);
}

// Builds a new list of both operands' nodes; operands that are not XML contribute nothing.
Value XmlConcat(VM& vm, const Value& a, const Value& b) {
  XmlListObject* list = NewXmlList(vm);
  Append(list, a);
  Append(list, b);
  return Value::Obj(list);
}

namespace {

// Attribute names collect matching attributes on each element; other names collect matching
// children. The search recurses into every element child whether it matched or not, giving
// document order, and each level holds a depth guard.
void CollectDescendants(VM& vm, const XmlObject* node, const XmlName& name, XmlListObject* out) {
  const XmlDepthGuard guard(vm);
  if (name.attribute) {
    for (XmlObject* a : node->attributes)
      if (name.Matches(a)) out->items.push_back(a);
  }
  for (XmlObject* child : node->children) {
    if (!name.attribute && name.Matches(child)) out->items.push_back(child);
    if (child->node == XmlKind::kElement) CollectDescendants(vm, child, name, out);
  }
}

}  // namespace

Value XmlDescendants(VM& vm, const Value& object, const Multiname& mn) {
  // A Proxy handles the descendants operator itself. Any other value that is not XML throws
  // TypeError 1016 with its class name.
  if (!IsXmlOrList(object)) {
    if (object.IsObject() && object.object->kind() == ObjectKind::kProxy)
      return ProxyGetDescendants(vm, object.object, mn);
    vm.ThrowError(ErrorType::kTypeError, 1016, {vm.ClassNameOf(object)});
  }
  const XmlName name = XmlNameOf(vm, mn);
  XmlListObject* out = NewXmlList(vm);
  if (XmlObject* node = AsXml(object)) {
    CollectDescendants(vm, node, name, out);
  } else {
    // On a list, only element items are searched.
    for (XmlObject* item : AsXmlList(object)->items)
      if (item->node == XmlKind::kElement) CollectDescendants(vm, item, name, out);
  }
  return Value::Obj(out);
}

// --- the VM's property hooks ---

Value XmlCallFallback(VM& vm, const Value& object, const Multiname& name, Args args) {
  // A method call on a node with simple content is forwarded to its string value. Lists and
  // complex nodes throw TypeError 1006 with the method name, or "value" when the name is null.
  XmlObject* node = AsXml(object);
  if (!node || !HasSimpleContent(node))
    vm.ThrowError(ErrorType::kTypeError, 1006, {name.name ? name.name->text() : u"value"});
  return vm.CallProperty(vm.Str(XmlToString(vm, object)), name, args);
}

// Each VM hook converts the multiname with XmlNameOf and applies the E4X operation.
Value XmlGetProperty(VM& vm, Object* object, const Multiname& name) {
  return XmlGet(vm, object, XmlNameOf(vm, name));
}

void XmlSetProperty(VM& vm, Object* object, const Multiname& name, const Value& value) {
  XmlPut(vm, object, XmlNameOf(vm, name), value);
}

bool XmlHasProperty(VM& vm, Object* object, const Multiname& name) {
  return XmlHas(vm, object, XmlNameOf(vm, name));
}

bool XmlDeleteProperty(VM& vm, Object* object, const Multiname& name) {
  return XmlDelete(vm, object, XmlNameOf(vm, name));
}

}  // namespace gleam::avm2
