// System and System.capabilities: the values of a desktop Flash Player on Linux.
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {

// The capabilities are fixed constants and are never read from the host. screenResolutionX is 1920
// whatever display is in use, and only version comes from a named constant, kPlayerVersion.
void InstallSystemObject(Engine& engine) {
  Object* system = engine.NewObject();
  // System and capabilities are defined with kDontEnum. Each value beneath them is defined with no
  // flags.
  engine.Define(engine.global(), "System", Value(system), kDontEnum);
  Object* caps = engine.NewObject();
  engine.Define(system, "capabilities", Value(caps), kDontEnum);
  engine.Define(caps, "version", Value(engine.Intern(kPlayerVersion)), 0);
  engine.Define(caps, "os", Value(engine.Intern("Linux")), 0);
  engine.Define(caps, "manufacturer", Value(engine.Intern("Adobe Linux")), 0);
  engine.Define(caps, "playerType", Value(engine.Intern("StandAlone")), 0);
  engine.Define(caps, "language", Value(engine.Intern("en")), 0);
  engine.Define(caps, "screenResolutionX", Value(1920), 0);
  engine.Define(caps, "screenResolutionY", Value(1080), 0);
  engine.Define(caps, "screenDPI", Value(72), 0);
  engine.Define(caps, "isDebugger", Value(false), 0);
  engine.Define(caps, "hasAudio", Value(true), 0);
  engine.Define(caps, "hasMP3", Value(true), 0);
  engine.Define(caps, "hasVideoEncoder", Value(true), 0);
  engine.Define(caps, "hasAccessibility", Value(false), 0);
  engine.Define(caps, "avHardwareDisable", Value(true), 0);
  engine.Define(caps, "localFileReadDisable", Value(false), 0);
  engine.Define(caps, "windowlessDisable", Value(false), 0);
  engine.Define(caps, "hasPrinting", Value(true), 0);
  engine.Define(caps, "hasStreamingAudio", Value(true), 0);
  engine.Define(caps, "hasStreamingVideo", Value(true), 0);
  engine.Define(caps, "hasEmbeddedVideo", Value(true), 0);
  engine.Define(caps, "pixelAspectRatio", Value(1), 0);
  engine.Define(caps, "screenColor", Value(engine.Intern("color")), 0);
  engine.Define(caps, "isEmbeddedInAcrobat", Value(false), 0);
  engine.Define(caps, "hasScreenBroadcast", Value(false), 0);
  engine.Define(caps, "hasScreenPlayback", Value(false), 0);
  engine.Define(caps, "hasIME", Value(false), 0);
  engine.Define(caps, "hasTLS", Value(true), 0);
  engine.Define(caps, "serverString", Value(engine.Intern("")), 0);
  // These two settings sit on System itself, not on capabilities.
  engine.Define(system, "useCodepage", Value(false), 0);
  engine.Define(system, "exactSettings", Value(true), 0);
}

}  // namespace gleam::avm1
