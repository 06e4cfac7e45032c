// The GL renderer the web view would composite with, and the hardware-acceleration policy it earns.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

/** True when `renderer` (a GL_RENDERER string) draws on the CPU: llvmpipe, softpipe, SwiftShader and the like. */
bool is_software_renderer(std::string_view renderer);

/** What the choice is made from; `renderer` is asked only when the rest leaves it open. */
struct GlFacts {
  /** FRAMEWICK_COMPOSITING: "on" or "off"; anything else leaves the choice to the renderer. */
  std::string_view override_value;
  /** LIBGL_ALWAYS_SOFTWARE is set (and not "0"). */
  bool software_forced = false;
  /** A GPU device node exists (/dev/dri/renderD*, /dev/nvidiactl). */
  bool gpu_device = true;
  std::function<std::optional<std::string>()> renderer;
};

/**
 * Whether the web view composites with GL: as overridden, else not when software GL is forced or
 * no GPU device exists, else when the renderer is a GPU's (no GL at all, or a software one, gets no
 * compositing).
 */
bool compositing_wanted(const GlFacts& facts);

/** The facts of this machine and process environment; the renderer is probed on demand. */
GlFacts machine_gl_facts();

/** The GL_RENDERER of an OpenGL ES context on the default EGL display, or none when there is no GL. */
std::optional<std::string> probe_gl_renderer();

}  // namespace shell
