/*
 * Turns a vertex and fragment source pair into a linked GL program. Compile builds one shader and
 * LinkGlProgram joins two; a failure logs the driver's text, frees the GL objects made so far and
 * returns 0. The caller owns the program it gets.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace dl {
namespace {

GLuint Compile(GLenum kind, const char* src, const char* name) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error("the %s %s shader does not compile: %s", name, kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

unsigned LinkGlProgram(const char* vs, const char* fs, const char* name) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, name);
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name);
  // Both stages are compiled before this check, so one call can report errors in both.
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only flagged here; GL frees them with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error("the %s shaders do not link: %s", name, log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace dl
