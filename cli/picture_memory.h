#pragma once

namespace gleam::cli {

// Sets up the allocator for a command that allocates, fills and frees many picture-sized
// buffers on several threads: they come from one heap that is never handed back to the
// system during the run and is backed by huge pages where the system offers them, so filling
// a fresh buffer does not fault in every 4 KiB page one by one.
void PrepareForPictureBuffers();

}  // namespace gleam::cli
