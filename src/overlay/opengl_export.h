// OpenGL functions looked up at run time: the plug-in imports no render API's
// module (see overlay/render_kit.h), so opengl32.dll is only used once a game
// has it loaded.
//
//   auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(opengl_function("glBindFramebuffer"));
#pragma once

// opengl32.dll's own export `name`; null where it has none or is not loaded.
void* opengl32_function(const char* name);

// `name` as the rendering context current on this thread offers it (its
// driver's, for what OpenGL 1.1 lacks), else opengl32.dll's own; null where
// neither has it.
void* opengl_function(const char* name);
