#pragma once

#include <QString>
#include <functional>

namespace gleam::platform {

// The one "open through the shell" call of the system. `target` is one of:
// - a web or mail link ("http://...", "https://...", "mailto:..." in any letter case):
//   handed to the desktop's default handler;
// - a path of an executable program file: started as a detached process in its own
//   folder (the shell's "open" on a program runs it);
// - any other existing file or folder: opened with the desktop's default application.
// Returns false when nothing could be opened; callers that ignore failures may drop it.
bool ShellOpen(const QString& target);

// Replaces what ShellOpen does (for tests: record the targets instead of starting a
// browser). An empty function restores the real behaviour.
using ShellOpenHandler = std::function<bool(const QString& target)>;
void SetShellOpenHandler(ShellOpenHandler handler);

}  // namespace gleam::platform
