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

/**
 * For a window that never composites: turns GTK's own GL off (GDK_GL=disable) in this process and
 * in the web view's, which start from its environment, so none loads the GL driver at start (on a
 * software renderer, a compiler with it). Leaves a GDK_GL the environment already names; true when set.
 */
bool turn_toolkit_gl_off();

/** Takes back what turn_toolkit_gl_off set, for a program the app starts in its own place. */
void restore_toolkit_gl();

/** Opens `uri` with the system's handler, in the environment the app was given (GTK's GL as it was). */
void open_with_system(const char* uri);

/** The GL_RENDERER of an OpenGL ES context on the default EGL display, or none when there is no GL. */
std::optional<std::string> probe_gl_renderer();

}  // namespace shell
