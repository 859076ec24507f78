/*
 * TextFormatObject is a heap object holding one script Value per TextFormat property in a fixed
 * array indexed by Field. set stores exactly what it is given, so callers convert values first;
 * get turns a never-written slot into null. Trace reports every slot to the collector.
 */
#pragma once

#include <array>
#include <cstddef>

#include "player/avm1/object.h"

namespace gleam::avm1 {

class StageEngine;

// A TextFormat's values; unset ones read as null.
class TextFormatObject final : public Object {
 public:
  enum class Field {
    kFont,
    kSize,
    kColor,
    kBold,
    kItalic,
    kUnderline,
    kUrl,
    kTarget,
    kAlign,
    kLeftMargin,
    kRightMargin,
    kIndent,
    kLeading,
    kBlockIndent,
    kBullet,
    kTabStops,
    kKerning,
    kLetterSpacing,
    kDisplay,
    // kCount is not a property; it only sizes fields_, so a new field must be added before it.
    kCount
  };
  explicit TextFormatObject(Object* proto) : Object(proto) {}
  Value get(Field field) const;
  // No conversion happens here; the accessor setters and the constructor run Convert before
  // calling set.
  void set(Field field, const Value& value) { fields_[static_cast<std::size_t>(field)] = value; }
  void Trace(Tracer& tracer) override;

 private:
  std::array<Value, static_cast<std::size_t>(Field::kCount)> fields_;
};

// A new TextFormat with every value unset.
TextFormatObject* NewTextFormat(StageEngine& stage);
void InstallTextFormatClass(StageEngine& stage);

}  // namespace gleam::avm1
