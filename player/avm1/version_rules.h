#pragma once

namespace gleam::avm1 {

// Behaviours that depend on the movie's SWF version, decided in one place.
struct VersionRules {
  int swf_version = 10;
  // Property and variable names compare with case (SWF 7 and later).
  bool case_sensitive = true;
  // undefined converts to "undefined" and NaN (SWF 7 and later), otherwise to "" and 0;
  // null converts to NaN instead of 0 alike.
  bool undefined_is_nan = true;
  bool undefined_is_text = true;
  // Non-empty strings are true (SWF 7 and later); before, a string is true when it reads
  // as a non-zero number.
  bool string_truth_by_length = true;
  // Hexadecimal "0x" strings read as numbers (SWF 6 and later).
  bool hex_strings = true;
  // SWF 4 reads a string's leading number and ignores the rest ("12a" is 12, "a" is 0).
  bool number_prefix = false;
  // Equals2 compares two objects by the values their valueOf gives (SWF 5 and before), so
  // two Number objects of 1 are equal; later, only an object equals itself.
  bool objects_equal_by_value = false;
  // Function.prototype.call/apply and the like exist (SWF 6 and later).
  bool swf6_features = true;

  static VersionRules For(int swf_version) {
    VersionRules r;
    r.swf_version = swf_version;
    r.case_sensitive = swf_version >= 7;
    r.undefined_is_nan = swf_version >= 7;
    r.undefined_is_text = swf_version >= 7;
    r.string_truth_by_length = swf_version >= 7;
    r.hex_strings = swf_version >= 6;
    r.swf6_features = swf_version >= 6;
    r.objects_equal_by_value = swf_version < 6;
    r.number_prefix = swf_version < 5;
    return r;
  }
};

}  // namespace gleam::avm1
