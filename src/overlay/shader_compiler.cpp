// Dear ImGui's Direct3D 10 and 11 back ends compile their shaders with
// D3DCompile. Imported, d3dcompiler_47.dll would come into every game with
// the plug-in, and on Wine it brings wined3d.dll and opengl32.dll along, which
// the render-API kit then takes for a game that draws with OpenGL. So the
// compiler is loaded on the first call, when such a back end starts.
#include <d3dcompiler.h>

extern "C" HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                     const char* entrypoint, const char* target, UINT sflags,
                                     UINT eflags, ID3DBlob** shader, ID3DBlob** error_messages) {
    static const auto compile = reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryA("d3dcompiler_47.dll"), "D3DCompile")));
    if (compile == nullptr) {
        return E_FAIL;
    }
    return compile(data, data_size, filename, defines, include, entrypoint, target, sflags, eflags,
                   shader, error_messages);
}
