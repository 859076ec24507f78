/*
 * Turns a numeric error id and its string arguments into message text. ErrorMessage looks the id
 * up in a fixed table built on first use, then fills the table text's %1 to %9 placeholders from
 * the arguments, in order. An id missing from the table still gets the "Error #id" heading, just
 * without a message. The table is the only shared state, and after it is built it is only read.
 */
#include "player/avm2/errors.h"

#include <unordered_map>

#include "player/avm2/value.h"

namespace gleam::avm2 {
namespace {

// Maps each error id to its message template. The ids are listed in no particular order, which
// makes no difference to lookup by key. A template holds placeholders %1, %2 and %3 that
// ErrorMessage replaces with its first, second and third arguments.
const std::unordered_map<int, const char*>& Messages() {
  // A function-local static is built once, on the first call, and the language makes that first
  // initialisation run only once even when threads race. Each later call returns the same table.
  static const std::unordered_map<int, const char*> table = {
      {1000, "The system is out of memory."},
      {1001, "The method %1 is not implemented."},
      {1002,
       "Number.toPrecision has a range of 1 to 21. Number.toFixed and Number.toExponential have a range of 0 "
       "to 20. Specified value is not within expected range."},
      {1003, "The radix argument must be between 2 and 36; got %1."},
      {1004, "Method %1 was invoked on an incompatible object."},
      {1005, "Array index is not a positive integer (%1)."},
      {1006, "%1 is not a function."},
      {1007, "Instantiation attempted on a non-constructor."},
      {1009, "Cannot access a property or method of a null object reference."},
      {1010, "A term is undefined and has no properties."},
      {1014, "Class %1 could not be found."},
      {1015, "Method %1 cannot set default xml namespace"},
      {1016, "Descendants operator (..) not supported on type %1."},
      {1017, "Scope stack overflow occurred."},
      {1018, "Scope stack underflow occurred."},
      {1020, "Code cannot fall off the end of a method."},
      {1021, "At least one branch target was not on a valid instruction in the method."},
      {1023, "Stack overflow occurred."},
      {1024, "Stack underflow occurred."},
      {1025, "An invalid register %1 was accessed."},
      {1030, "Stack depth is unbalanced. %1 != %2."},
      {1031, "Scope depth is unbalanced. %1 != %2."},
      {1032, "Cpool index %1 is out of range %2."},
      {1027, "Method_info %1 exceeds method_count=%2."},
      {1043, "Invalid code_length=%1."},
      {1060, "ClassInfo %1 exceeds class_count=%2."},
      {1054, "Illegal range or target offsets in exception handler."},
      {1034, "Type Coercion failed: cannot convert %1 to %2."},
      {1035, "Illegal super expression found in method %1."},
      {1037, "Cannot assign to a method %1 on %2."},
      {1040, "The right-hand side of instanceof must be a class or function."},
      {1041, "The right-hand side of operator must be a class."},
      {1050, "Cannot convert %1 to primitive."},
      {1052, "Invalid URI passed to %1 function."},
      {1056, "Cannot create property %1 on %2."},
      {1063, "Argument count mismatch on %1. Expected %2, got %3."},
      {1064, "Cannot call method %1 as constructor."},
      {1065, "Variable %1 is not defined."},
      {1066, "The form function('function body') is not supported."},
      {1069, "Property %1 not found on %2 and there is no default value."},
      {1070, "Method %1 not found on %2"},
      {1074, "Illegal write to read-only property %1 on %2."},
      {1077, "Illegal read of write-only property %1 on %2."},
      {1011, "Method %1 contained illegal opcode %2 at offset %3."},
      {1019, "Getscopeobject %1 is out of bounds."},
      {1026, "Slot %1 exceeds slotCount=%2 of %3."},
      {1051, "Illegal early binding access to %1."},
      {1075, "Math is not a function."},
      {1103, "Class %1 cannot extend final base class."},
      {1129, "Cyclic structure cannot be converted to JSON string."},
      {1131, "Replacer argument to JSON stringifier must be an array or a two parameter function."},
      {1506, "The specified range is invalid."},
      {2025, "The supplied DisplayObject must be a child of the caller."},
      {2078, "The name property of a Timeline-placed object cannot be modified."},
      {2024, "An object cannot be added as a child of itself."},
      {2150, "An object cannot be added as a child to one of it's children (or children's children, etc.)."},
      {2109, "Frame label %1 not found in scene %2."},
      {2108, "Scene %1 was not found."},
      {1080, "Illegal value for namespace."},
      {1082, "No default namespace has been set."},
      {1083, "The prefix \"%1\" for element \"%2\" is not bound."},
      {1085, "The element type \"%1\" must be terminated by the matching end-tag \"</%2>\"."},
      {1086, "The %1 method only works on lists containing one item."},
      {1087, "Assignment to indexed XML is not allowed."},
      {1088, "The markup in the document following the root element must be well-formed."},
      {1089, "Assignment to lists with more than one item is not supported."},
      {1090, "XML parser failure: element is malformed."},
      {1091, "XML parser failure: Unterminated CDATA section."},
      {1092, "XML parser failure: Unterminated XML declaration."},
      {1093, "XML parser failure: Unterminated DOCTYPE declaration."},
      {1094, "XML parser failure: Unterminated comment."},
      {1095, "XML parser failure: Unterminated attribute."},
      {1096, "XML parser failure: Unterminated element."},
      {1097, "XML parser failure: Unterminated processing instruction."},
      {1098, "Illegal prefix %1 for no namespace."},
      {1104, "Attribute \"%1\" was already specified for element \"%2\"."},
      {1119, "Delete operator is not supported with operand of type %1."},
      {1100, "Cannot supply flags when constructing one RegExp from another."},
      {1107, "The ABC data is corrupt, attempt to read out of bounds."},
      {1112, "Argument count mismatch on class coercion.  Expected 1, got %1."},
      {1115, "%1 is not a constructor."},
      {1116, "second argument to Function.prototype.apply must be an array."},
      {1117, "Invalid XML name: %1."},
      {1118, "Illegal cyclical loop between nodes."},
      {1120, "Cannot delete property %1 on %2."},
      {1123, "Filter operator not supported on type %1."},
      {1125, "The index %1 is out of range %2."},
      {1126, "Cannot change the length of a fixed Vector."},
      {1127, "Type application attempted on a non-parameterized type."},
      {1128, "Incorrect number of type parameters for %1. Expected %2, got %3."},
      {1132, "Invalid JSON parse input."},
      {1502, "A script has executed for longer than the default timeout period of 15 seconds."},
      {1507, "Argument %1 cannot be null."},
      {1508, "The value specified for argument %1 is invalid."},
      {1510, "When the callback argument is a method of a class, the optional this argument must be null."},
      {2004, "One of the parameters is invalid."},
      {2006, "The supplied index is out of bounds."},
      {2071, "The Stage class does not implement this property or method."},
      {2066, "The Timer delay specified is out of range."},
      {2098, "The loading object is not a .swf file, you cannot request SWF properties from it."},
      {2099, "The loading object is not sufficiently loaded to provide this information."},
      {2007, "Parameter %1 must be non-null."},
      {2008, "Parameter %1 must be one of the accepted values."},
      {2005, "Parameter %1 is of the incorrect type. Should be type %2."},
      {2015, "Invalid BitmapData."},
      {2027, "Parameter %1 must be a non-negative number; got %2."},
      {2012, "%1 class cannot be instantiated."},
      {2030, "End of file was encountered."},
      {2058, "There was an error decompressing the data."},
      {2088, "The Proxy class does not implement getProperty. It must be overridden by a subclass."},
      {2089, "The Proxy class does not implement setProperty. It must be overridden by a subclass."},
      {2090, "The Proxy class does not implement callProperty. It must be overridden by a subclass."},
      {2091, "The Proxy class does not implement hasProperty. It must be overridden by a subclass."},
      {2092, "The Proxy class does not implement deleteProperty. It must be overridden by a subclass."},
      {2093, "The Proxy class does not implement getDescendants. It must be overridden by a subclass."},
      {2105, "The Proxy class does not implement nextNameIndex. It must be overridden by a subclass."},
      {2106, "The Proxy class does not implement nextName. It must be overridden by a subclass."},
      {2107, "The Proxy class does not implement nextValue. It must be overridden by a subclass."},
  };
  // Callers get a reference to the single table, so no lookup copies the map.
  return table;
}

}  // namespace

// Builds "Error #<id>: <message>". For example, id 2008 with args {"blendMode"} gives "Error
// #2008: Parameter blendMode must be one of the accepted values."
std::u16string ErrorMessage(int id, const std::vector<std::u16string>& args) {
  // Looks the id up once. The same static table is fetched again for the end() comparison below.
  const auto it = Messages().find(id);
  std::u16string text = u"Error #" + NumberToString(id);
  // An unknown id yields only the heading, such as "Error #4242", with no colon and no text.
  if (it == Messages().end()) return text;
  std::u16string message = Utf8ToUtf16(it->second);
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Only a '%' followed by a digit 1 to 9 is a placeholder. A lone '%' at the end, "%0" and any
    // other pair are left as they are.
    if (message[i] == '%' && i + 1 < message.size() && message[i + 1] >= '1' && message[i + 1] <= '9') {
      // The digit is 1-based and args is 0-based, so "%2" reads args[1].
      const std::size_t arg = message[i + 1] - '1';
      // A placeholder with no matching argument is removed. For example, 1034 with the single
      // argument {"x"} gives "cannot convert x to ."
      const std::u16string replacement = arg < args.size() ? args[arg] : u"";
      message.replace(i, 2, replacement);
      // Moves the scan past the inserted text, so a '%1' that happens to be inside an argument is
      // not expanded again. With an empty replacement, the unsigned size()-1 wraps, and together
      // with the loop's ++i, i stays put, so scanning resumes at the character that followed the
      // placeholder.
      i += replacement.size() - 1;
    }
  }
  return text + u": " + message;
}

}  // namespace gleam::avm2
