// Shader programs for the renderers (3D and interface): compile and link a
// vertex and fragment pair, with one log line naming the program on failure.
// Needs a current GL context.
#pragma once

namespace dl {

// The program's GL name, or 0 (logged) when a shader does not compile or link.
unsigned LinkGlProgram(const char* vertexSource, const char* fragmentSource, const char* name);

}  // namespace dl
