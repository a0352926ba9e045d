// The OpenGL 1.1 functions that Dear ImGui's fixed-function renderer calls,
// each forwarded to opengl32.dll's own on its first call. Imported, they
// would bring opengl32.dll into every game with the plug-in, which the
// render-API kit would then take for a game that draws with OpenGL; they are
// only called while that renderer draws into a game's OpenGL context.
//
// Without <windows.h>, whose declarations of these functions are imports:
// the renderer is compiled to call them as functions of the plug-in.
#define WINGDIAPI
#define APIENTRY __stdcall
#include <GL/gl.h>

#include "overlay/opengl_export.h"

#define FORWARD(result, name, parameters, arguments)                                         \
    extern "C" result APIENTRY name parameters {                                             \
        static const auto real =                                                             \
            reinterpret_cast<result(APIENTRY*) parameters>(opengl32_function(#name));        \
        return real arguments;                                                               \
    }

FORWARD(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
FORWARD(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))
FORWARD(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),
        (size, type, stride, pointer))
FORWARD(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
FORWARD(void, glDisable, (GLenum cap), (cap))
FORWARD(void, glDisableClientState, (GLenum array), (array))
FORWARD(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices),
        (mode, count, type, indices))
FORWARD(void, glEnable, (GLenum cap), (cap))
FORWARD(void, glEnableClientState, (GLenum array), (array))
FORWARD(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
FORWARD(void, glGetIntegerv, (GLenum name, GLint* values), (name, values))
FORWARD(void, glGetTexEnviv, (GLenum target, GLenum name, GLint* values), (target, name, values))
FORWARD(void, glLoadIdentity, (), ())
FORWARD(void, glMatrixMode, (GLenum mode), (mode))
FORWARD(void, glOrtho,
        (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_plane,
         GLdouble far_plane),
        (left, right, bottom, top, near_plane, far_plane))
FORWARD(void, glPixelStorei, (GLenum name, GLint value), (name, value))
FORWARD(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))
FORWARD(void, glPopAttrib, (), ())
FORWARD(void, glPopMatrix, (), ())
FORWARD(void, glPushAttrib, (GLbitfield mask), (mask))
FORWARD(void, glPushMatrix, (), ())
FORWARD(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
FORWARD(void, glShadeModel, (GLenum mode), (mode))
FORWARD(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),
        (size, type, stride, pointer))
FORWARD(void, glTexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))
FORWARD(void, glTexImage2D,
        (GLenum target, GLint level, GLint format, GLsizei width, GLsizei height, GLint border,
         GLenum pixel_format, GLenum type, const GLvoid* pixels),
        (target, level, format, width, height, border, pixel_format, type, pixels))
FORWARD(void, glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))
FORWARD(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer),
        (size, type, stride, pointer))
FORWARD(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
