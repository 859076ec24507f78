/*
 * Implements property storage for script objects and the version test for flagged properties.
 * Properties sit in a vector in insertion order. Once an object holds more than twelve of them, a
 * hash index from key atom to vector position is built; Put keeps it in step and RemoveOwn
 * rebuilds it. Trace marks each heap reference an object holds so the collector keeps it alive.
 */
#include "player/avm1/object.h"

namespace gleam::avm1 {
namespace {
// Objects with more properties than this get a hash index; smaller ones are scanned linearly.
constexpr std::size_t kIndexThreshold = 12;
}

bool VisibleInVersion(std::uint16_t flags, int swf_version) {
  if ((flags & kVersion6) && swf_version < 6) return false;
  // kNotVersion6 hides only from SWF 6 itself: such a property is visible to SWF 5 and to SWF 7.
  if ((flags & kNotVersion6) && swf_version == 6) return false;
  if ((flags & kVersion7) && swf_version < 7) return false;
  if ((flags & kVersion8) && swf_version < 8) return false;
  if ((flags & kVersion9) && swf_version < 9) return false;
  if ((flags & kVersion10) && swf_version < 10) return false;
  return true;
}

void Value::Trace(Tracer& tracer) const {
  if (type_ == ValueType::kString) tracer.Mark(string_);
  if (type_ == ValueType::kObject) tracer.Mark(static_cast<GcCell*>(object_));
}

Property* Object::FindOwn(String* key) {
  if (index_) {
    const auto it = index_->find(key);
    return it == index_->end() ? nullptr : &properties_[it->second];
  }
  for (Property& p : properties_) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

Property& Object::Put(String* key, String* name, Value value, std::uint16_t flags) {
  if (Property* p = FindOwn(key)) {
    p->value = value;
    // Replacing drops any getter and setter, so an accessor turns back into a plain value at its
    // old position.
    p->getter = p->setter = nullptr;
    p->is_accessor = false;
    p->flags = flags;
    return *p;
  }
  properties_.push_back(Property{key, name, value, nullptr, nullptr, flags, false});
  if (index_) {
    index_->emplace(key, static_cast<std::uint32_t>(properties_.size() - 1));
  } else if (properties_.size() > kIndexThreshold) {
    Reindex();
  }
  return properties_.back();
}

bool Object::RemoveOwn(String* key) {
  for (std::size_t i = 0; i < properties_.size(); ++i) {
    if (properties_[i].key != key) continue;
    properties_.erase(properties_.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing shifts every later position down by one, so the index is rebuilt in full.
    if (index_) Reindex();
    return true;
  }
  return false;
}

void Object::Reindex() {
  if (!index_) index_ = std::make_unique<std::unordered_map<String*, std::uint32_t>>();
  index_->clear();
  for (std::size_t i = 0; i < properties_.size(); ++i)
    index_->emplace(properties_[i].key, static_cast<std::uint32_t>(i));
}

void Object::Trace(Tracer& tracer) {
  for (const Property& p : properties_) {
    tracer.Mark(p.key);
    tracer.Mark(p.name);
    p.value.Trace(tracer);
    tracer.Mark(p.getter);
    tracer.Mark(p.setter);
  }
  tracer.Mark(proto_);
  proto_value_.Trace(tracer);
  primitive_.Trace(tracer);
  for (const Watcher& w : watchers_) {
    tracer.Mark(w.key);
    tracer.Mark(w.callback);
    w.user_data.Trace(tracer);
  }
  for (Object* i : interfaces_) tracer.Mark(i);
}

}  // namespace gleam::avm1
