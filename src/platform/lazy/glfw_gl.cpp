// The window toolkit and the OpenGL entry points the viewer and the ImGui
// backends call (the OpenGL3 backend opens its own through its loader).
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "platform/lazy/lazy_libs.hpp"

// Declared by hand because glfw3.h itself leaves the native X11 accessors out; GLFW keeps them in
// a separate native header that brings in the Xlib headers. struct _XDisplay is the tag behind
// Xlib's Display, so the pointer type agrees with what X11 code expects while staying incomplete
// here. The forwarding definition further down is checked only against this line, not against a
// library header, so the two must be changed together and kept in step with GLFW's own signature.
extern "C" struct _XDisplay* glfwGetX11Display(void);

// Each entry becomes a C function whose static pointer is filled on its first call, under the
// language's thread-safe initialisation, and reused afterwards. That lookup goes through
// require(), which aborts the process if the library or the name is missing, so open() has to
// succeed before any of these is called, glfwInit included. The Glfw and OpenGL entries use
// separate library slots, so opening one says nothing about the other. The last list repeats the
// parameter names in order: swapping two of the same type, such as width and height, would still
// compile and pass them the wrong way round.
KORV_LAZY_FN(Glfw, int, glfwInit, (void), ())
KORV_LAZY_FN(Glfw, void, glfwTerminate, (void), ())
KORV_LAZY_FN(Glfw, void, glfwDefaultWindowHints, (void), ())
KORV_LAZY_FN(Glfw, void, glfwWindowHint, (int hint, int value), (hint, value))
KORV_LAZY_FN(Glfw, void, glfwShowWindow, (GLFWwindow * w), (w))
KORV_LAZY_FN(Glfw, GLFWwindow*, glfwCreateWindow,
             (int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share),
             (width, height, title, monitor, share))
KORV_LAZY_FN(Glfw, void, glfwDestroyWindow, (GLFWwindow * w), (w))
KORV_LAZY_FN(Glfw, int, glfwWindowShouldClose, (GLFWwindow * w), (w))
KORV_LAZY_FN(Glfw, void, glfwSetWindowIcon, (GLFWwindow * w, int count, const GLFWimage* images), (w, count, images))
KORV_LAZY_FN(Glfw, void, glfwMakeContextCurrent, (GLFWwindow * w), (w))
KORV_LAZY_FN(Glfw, void, glfwSwapInterval, (int interval), (interval))
KORV_LAZY_FN(Glfw, void, glfwSwapBuffers, (GLFWwindow * w), (w))
KORV_LAZY_FN(Glfw, void, glfwPollEvents, (void), ())
KORV_LAZY_FN(Glfw, void, glfwWaitEventsTimeout, (double timeout), (timeout))
KORV_LAZY_FN(Glfw, void, glfwGetFramebufferSize, (GLFWwindow * w, int* width, int* height), (w, width, height))
KORV_LAZY_FN(Glfw, void, glfwGetWindowSize, (GLFWwindow * w, int* width, int* height), (w, width, height))
KORV_LAZY_FN(Glfw, int, glfwGetWindowAttrib, (GLFWwindow * w, int attrib), (w, attrib))
KORV_LAZY_FN(Glfw, double, glfwGetTime, (void), ())
KORV_LAZY_FN(Glfw, GLFWcursor*, glfwCreateStandardCursor, (int shape), (shape))
KORV_LAZY_FN(Glfw, void, glfwDestroyCursor, (GLFWcursor * c), (c))
KORV_LAZY_FN(Glfw, void, glfwSetCursor, (GLFWwindow * w, GLFWcursor* c), (w, c))
KORV_LAZY_FN(Glfw, void, glfwGetCursorPos, (GLFWwindow * w, double* x, double* y), (w, x, y))
KORV_LAZY_FN(Glfw, void, glfwSetCursorPos, (GLFWwindow * w, double x, double y), (w, x, y))
KORV_LAZY_FN(Glfw, int, glfwGetInputMode, (GLFWwindow * w, int mode), (w, mode))
KORV_LAZY_FN(Glfw, void, glfwSetInputMode, (GLFWwindow * w, int mode, int value), (w, mode, value))
KORV_LAZY_FN(Glfw, int, glfwGetMouseButton, (GLFWwindow * w, int button), (w, button))
KORV_LAZY_FN(Glfw, const float*, glfwGetJoystickAxes, (int jid, int* count), (jid, count))
KORV_LAZY_FN(Glfw, const unsigned char*, glfwGetJoystickButtons, (int jid, int* count), (jid, count))
KORV_LAZY_FN(Glfw, const char*, glfwGetClipboardString, (GLFWwindow * w), (w))
KORV_LAZY_FN(Glfw, void, glfwSetClipboardString, (GLFWwindow * w, const char* s), (w, s))
KORV_LAZY_FN(Glfw, GLFWerrorfun, glfwSetErrorCallback, (GLFWerrorfun cb), (cb))
KORV_LAZY_FN(Glfw, GLFWmonitorfun, glfwSetMonitorCallback, (GLFWmonitorfun cb), (cb))
KORV_LAZY_FN(Glfw, GLFWcharfun, glfwSetCharCallback, (GLFWwindow * w, GLFWcharfun cb), (w, cb))
KORV_LAZY_FN(Glfw, GLFWkeyfun, glfwSetKeyCallback, (GLFWwindow * w, GLFWkeyfun cb), (w, cb))
KORV_LAZY_FN(Glfw, GLFWcursorenterfun, glfwSetCursorEnterCallback, (GLFWwindow * w, GLFWcursorenterfun cb), (w, cb))
KORV_LAZY_FN(Glfw, GLFWmousebuttonfun, glfwSetMouseButtonCallback, (GLFWwindow * w, GLFWmousebuttonfun cb), (w, cb))
KORV_LAZY_FN(Glfw, GLFWscrollfun, glfwSetScrollCallback, (GLFWwindow * w, GLFWscrollfun cb), (w, cb))
KORV_LAZY_FN(Glfw, GLFWwindowfocusfun, glfwSetWindowFocusCallback, (GLFWwindow * w, GLFWwindowfocusfun cb), (w, cb))
KORV_LAZY_FN(Glfw, struct _XDisplay*, glfwGetX11Display, (void), ())

KORV_LAZY_FN(OpenGL, void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
KORV_LAZY_FN(OpenGL, void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
KORV_LAZY_FN(OpenGL, void, glClear, (GLbitfield mask), (mask))
KORV_LAZY_FN(OpenGL, void, glFinish, (void), ())
KORV_LAZY_FN(OpenGL, void, glGenTextures, (GLsizei n, GLuint* t), (n, t))
KORV_LAZY_FN(OpenGL, void, glDeleteTextures, (GLsizei n, const GLuint* t), (n, t))
KORV_LAZY_FN(OpenGL, void, glBindTexture, (GLenum target, GLuint t), (target, t))
KORV_LAZY_FN(OpenGL, void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
KORV_LAZY_FN(OpenGL, void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
KORV_LAZY_FN(OpenGL, void, glTexImage2D,
             (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
              GLenum type, const GLvoid* pixels),
             (target, level, internal, w, h, border, format, type, pixels))
