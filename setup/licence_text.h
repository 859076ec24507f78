#pragma once

namespace gleam::setup {

// The end-user licence agreement shown on the licence page.
extern const char* const kLicenceText;

}  // namespace gleam::setup
