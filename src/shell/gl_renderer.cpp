/*
 * Decides whether the web view composites with GL, and switches GTK's own GL off and back through
 * the GDK_GL environment variable. machine_gl_facts gathers the cheap facts and stores the EGL
 * probe as a callable, so compositing_wanted creates a GL context only when the override and
 * device checks leave the choice open. turn_toolkit_gl_off records in a shared flag that it set
 * the variable; restore_toolkit_gl and open_with_system consult that flag, so a GDK_GL value
 * inherited from outside stays untouched.
 */
#include "shell/gl_renderer.hpp"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace shell {

bool is_software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  // Takes unsigned char because std::tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::array<std::string_view, 6> software = {"llvmpipe", "softpipe", "swrast", "swiftshader",
                                                        "software rasterizer", "lavapipe"};
  return std::any_of(software.begin(), software.end(),
                     [&](std::string_view s) { return lower.find(s) != std::string::npos; });
}

bool compositing_wanted(const GlFacts& facts) {
  if (facts.override_value == "on") return true;
  if (facts.override_value == "off") return false;
  // An empty std::function counts as no renderer; calling it would throw.
  if (facts.software_forced || !facts.gpu_device || !facts.renderer) return false;
  const auto renderer = facts.renderer();
  return renderer.has_value() && !renderer->empty() && !is_software_renderer(*renderer);
}

GlFacts machine_gl_facts() {
  GlFacts facts;
  const char* override_value = std::getenv("FRAMEWICK_COMPOSITING");
  // The view points into the environment's own storage, so use it before that variable changes.
  facts.override_value = override_value ? override_value : "";
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  facts.software_forced = software && *software && std::string_view(software) != "0";
  std::error_code error;
  bool device = std::filesystem::exists("/dev/nvidiactl", error);
  // The error_code overloads keep a missing or unreadable directory from throwing; it just yields
  // no device. "renderD128" matches the prefix, "card0" does not.
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !device && !error && it != end; it.increment(error))
    device = it->path().filename().string().rfind("renderD", 0) == 0;
  facts.gpu_device = device;
  facts.renderer = probe_gl_renderer;
  return facts;
}

namespace {
std::atomic<bool> toolkit_gl_set{false};
}  // namespace

bool turn_toolkit_gl_off() {
  if (std::getenv("GDK_GL")) return false;
  g_setenv("GDK_GL", "disable", TRUE);
  toolkit_gl_set = true;
  return true;
}

void restore_toolkit_gl() {
  // The exchange clears the flag, so a second call does nothing.
  if (toolkit_gl_set.exchange(false)) g_unsetenv("GDK_GL");
}

void open_with_system(const char* uri) {
  GAppLaunchContext* launch = g_app_launch_context_new();
  // Changes only the launched program's environment; this process keeps GDK_GL.
  if (toolkit_gl_set) g_app_launch_context_unsetenv(launch, "GDK_GL");
  g_app_info_launch_default_for_uri(uri, launch, nullptr);
  g_object_unref(launch);
}

std::optional<std::string> probe_gl_renderer() {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> name;
  const EGLint config_wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // eglChooseConfig can succeed with zero matches, hence the count check.
  if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_wanted, &config, 1, &configs) && configs > 0) {
    const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint surface_wanted[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_wanted);
    if (context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
      if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = text;
      // Released first, because EGL defers destroying a context that is still current.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
  eglTerminate(display);
  return name;
}

}  // namespace shell
