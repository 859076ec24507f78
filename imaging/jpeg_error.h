#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace gleam::imaging {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back
// to the setjmp point of the caller with the message kept for the ImagingError.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

inline void InstallJpegErrorManager(jpeg_common_struct* info, JpegErrorManager& manager) {
  info->err = jpeg_std_error(&manager.base);
  manager.message[0] = '\0';
  manager.base.error_exit = [](j_common_ptr cinfo) {
    auto* self = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, self->message);
    std::longjmp(self->jump, 1);
  };
  manager.base.output_message = [](j_common_ptr) {};
}

}  // namespace gleam::imaging
