#pragma once

// Shader helpers for the scene renderer. They need a current OpenGL context.

#include <cstdint>
#include <string_view>

namespace lw::gl {

// Compiles and links a vertex and a fragment shader. 0 on failure, with the driver's message in
// the log under `label`.
std::uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource,
                          std::string_view label);

// Logs and clears any pending OpenGL errors under `where`; true when there were none.
bool CheckErrors(std::string_view where);

}  // namespace lw::gl
