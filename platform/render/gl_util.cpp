/*
 * Builds GL programs from shader bodies written once for desktop GL and ES, and reports driver
 * errors. Linking compiles the vertex and then the fragment body, each behind a prelude chosen by
 * asking the current context which kind it is. Failures at either stage log the driver's message,
 * release the GL objects made so far and come back as 0, so a caller has nothing to clean up.
 */
#include "platform/render/gl_util.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace lw::gl {
namespace {

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating zero and is 0 when there is no log; at least one
  // zeroed character is kept, so the result is then an empty string.
  std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

GLuint Compile(GLenum type, const char* body, std::string_view label) {
  const std::string text = ShaderText(
      type == GL_VERTEX_SHADER ? ShaderStage::Vertex : ShaderStage::Fragment, IsEs(), body);
  // Points into `text`, which must live until glShaderSource has copied it.
  const char* source = text.c_str();
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error(std::string("Shader '") + std::string(label) + "' (" +
               (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
               ") does not compile: " + ShaderLog(shader));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::string_view ShaderPrelude(ShaderStage stage, bool es) {
  if (!es) return "#version 330 core\n";
  // highp everywhere: positions in metres over a whole mission and the shadow comparison need
  // it, and ES leaves floats and shadow samplers in fragment shaders without a default.
  if (stage == ShaderStage::Vertex) return "#version 300 es\nprecision highp float;\n";
  return "#version 300 es\n"
         "precision highp float;\n"
         "precision highp int;\n"
         "precision highp sampler2D;\n"
         "precision highp sampler2DShadow;\n";
}

// GLSL wants #version ahead of any other code, so the prelude goes first; it ends in a newline,
// leaving the body to start on its own line.
std::string ShaderText(ShaderStage stage, bool es, std::string_view body) {
  std::string text(ShaderPrelude(stage, es));
  text += body;
  return text;
}

bool IsEs() {
  return !epoxy_is_desktop_gl();
}

std::uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource,
                          std::string_view label) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, label);
  // Skipped when the vertex shader failed, so only that first failure is logged.
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentSource, label) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The program keeps what it needs once linked.
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("Shader '" + std::string(label) + "' does not link: " + ProgramLog(program));
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool CheckErrors(std::string_view where) {
  bool clean = true;
  // Bounded: a lost context can report errors for ever.
  for (int i = 0; i < 16; ++i) {
    // Each call returns and clears one pending error, hence the loop until none is left.
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    clean = false;
    Log::Error("OpenGL error " + std::to_string(e) + " in " + std::string(where));
  }
  return clean;
}

}  // namespace lw::gl
