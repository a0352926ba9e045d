// The shaders of Dear ImGui's Direct3D 10 and 11 back ends, compiled at
// build time (overlay/shader_maker.cpp): each with the very source text and
// target that the back end hands D3DCompile, which overlay/shader_compiler.cpp
// answers from this table.
#pragma once

#include <cstddef>

struct CompiledShader {
    const char* source;  // not terminated
    std::size_t source_size;
    const char* target;  // "vs_4_0", "ps_4_0"
    const unsigned char* code;
    std::size_t code_size;
};

extern const CompiledShader compiled_shaders[];
extern const std::size_t compiled_shader_count;
