// D3DCompile for Dear ImGui's Direct3D 10 and 11 back ends, which compile
// their shaders when they start. Their own shaders come compiled with the
// plug-in (overlay/compiled_shaders.h): stock Windows 7 has no
// d3dcompiler_47.dll. Anything else (a back end of another version, whose
// shaders differ) is compiled by d3dcompiler_47.dll, loaded on that first
// call: imported, it would come into every game with the plug-in, and on
// Wine it brings wined3d.dll and opengl32.dll along, which the render-API
// kit would then take for a game that draws with OpenGL.
#define CINTERFACE
#include <d3dcompiler.h>

#include <cstring>
#include <iterator>

#include "overlay/compiled_shaders.h"

namespace {

// A blob over a compiled shader of the table: it lives as long as the
// process, so counting its references changes nothing.
struct ShaderBlob {
    ID3D10Blob blob;
    const CompiledShader* shader;
};

HRESULT STDMETHODCALLTYPE query_interface(ID3D10Blob* blob, REFIID wanted, void** object) {
    if (IsEqualIID(wanted, IID_IUnknown) || IsEqualIID(wanted, IID_ID3D10Blob)) {
        *object = blob;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE add_ref(ID3D10Blob*) { return 1; }
ULONG STDMETHODCALLTYPE release(ID3D10Blob*) { return 1; }

LPVOID STDMETHODCALLTYPE buffer_pointer(ID3D10Blob* blob) {
    return const_cast<unsigned char*>(reinterpret_cast<ShaderBlob*>(blob)->shader->code);
}

SIZE_T STDMETHODCALLTYPE buffer_size(ID3D10Blob* blob) {
    return reinterpret_cast<ShaderBlob*>(blob)->shader->code_size;
}

ID3D10BlobVtbl blob_methods = {query_interface, add_ref, release, buffer_pointer, buffer_size};

// The compiled shader of exactly this source and target, or null.
const CompiledShader* compiled(const void* data, SIZE_T size, const char* entry,
                               const char* target) {
    if (entry == nullptr || target == nullptr || std::strcmp(entry, "main") != 0) {
        return nullptr;
    }
    for (std::size_t i = 0; i < compiled_shader_count; ++i) {
        const CompiledShader& shader = compiled_shaders[i];
        if (shader.source_size == size && std::strcmp(shader.target, target) == 0 &&
            std::memcmp(shader.source, data, size) == 0) {
            return &shader;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                     const char* entrypoint, const char* target, UINT sflags,
                                     UINT eflags, ID3DBlob** shader, ID3DBlob** error_messages) {
    if (defines == nullptr && include == nullptr && sflags == 0 && eflags == 0) {
        static ShaderBlob blobs[16];
        const CompiledShader* found = compiled(data, data_size, entrypoint, target);
        if (found && static_cast<std::size_t>(found - compiled_shaders) < std::size(blobs)) {
            ShaderBlob& blob = blobs[found - compiled_shaders];
            blob = {{&blob_methods}, found};
            *shader = &blob.blob;
            if (error_messages) {
                *error_messages = nullptr;
            }
            return S_OK;
        }
    }
    static const auto compile = reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryA("d3dcompiler_47.dll"), "D3DCompile")));
    if (compile == nullptr) {
        return E_FAIL;
    }
    return compile(data, data_size, filename, defines, include, entrypoint, target, sflags, eflags,
                   shader, error_messages);
}
