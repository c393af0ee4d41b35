#pragma once

// Shader helpers for the scene renderer. They need a current OpenGL context, desktop 3.3 core or
// ES 3.0; the GL functions come through libepoxy, which resolves them for whichever is current.

#include <cstdint>
#include <string>
#include <string_view>

namespace lw::gl {

enum class ShaderStage { Vertex, Fragment };

// What goes before a shader's source: the GLSL version, and under ES the default precisions
// (ES fragment shaders have none for floats or shadow samplers). Shader sources are written once,
// without a #version line, in the common ground of GLSL 330 core and GLSL ES 300.
std::string_view ShaderPrelude(ShaderStage stage, bool es);
// The prelude and the source, as they go to the driver.
std::string ShaderText(ShaderStage stage, bool es, std::string_view body);

// Whether the current context is OpenGL ES.
bool IsEs();

// Compiles and links a vertex and a fragment shader, each after the prelude for the current
// context. 0 on failure, with the driver's message in the log under `label`.
std::uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource,
                          std::string_view label);

// Logs and clears any pending OpenGL errors under `where`; true when there were none.
bool CheckErrors(std::string_view where);

}  // namespace lw::gl
