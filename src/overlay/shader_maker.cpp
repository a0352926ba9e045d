// A build-time tool: compiles the HLSL shaders of Dear ImGui's Direct3D 10
// and 11 back ends into the C++ source of a table, so that the plug-in ships
// them compiled (overlay/compiled_shaders.h). Stock Windows 7 has no
// d3dcompiler_47.dll, which the back ends would otherwise load to compile
// them at run time. Runs under Wine, with its D3DCompile.
//
//   zyn_shader_maker OUTPUT.cpp BACK_END.cpp...
//
// Each back end's shaders are the string literals it assigns to
// "vertexShader" (vs_4_0) and "pixelShader" (ps_4_0), read as a C++
// compiler reads them: lines joined where they end in a backslash, adjacent
// literals concatenated, escapes decoded. Exit code 0 when every shader was
// found and compiled, 1 otherwise.
#include <windows.h>
#include <d3dcompiler.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Shader {
    std::string source;
    std::string target;
    std::vector<unsigned char> code;
};

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source as the compiler sees it after joining lines that end in '\'.
std::string joined_lines(const std::string& text) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < text.size() &&
                                     text[i + 2] == '\n'))) {
            i += text[i + 1] == '\r' ? 2 : 1;
            continue;
        }
        joined += text[i];
    }
    return joined;
}

// The concatenated literals that follow `name =`; empty when there are none.
std::string literal_after(const std::string& text, const std::string& name) {
    std::size_t at = text.find(name + " =");
    if (at == std::string::npos) {
        return {};
    }
    at += name.size() + 2;
    std::string value;
    for (;;) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        if (at >= text.size() || text[at] != '"') {
            return value;
        }
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] != '\\') {
                value += text[at];
                continue;
            }
            const char escaped = text[++at];
            value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
        ++at;
    }
}

bool compile(const std::string& source, const char* target, std::vector<unsigned char>& code) {
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result = D3DCompile(source.data(), source.size(), nullptr, nullptr, nullptr,
                                      "main", target, 0, 0, &blob, &errors);
    if (errors) {
        std::fprintf(stderr, "%s: %.*s\n", target, static_cast<int>(errors->GetBufferSize()),
                     static_cast<const char*>(errors->GetBufferPointer()));
        errors->Release();
    }
    if (FAILED(result) || blob == nullptr) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(blob->GetBufferPointer());
    code.assign(bytes, bytes + blob->GetBufferSize());
    blob->Release();
    return true;
}

void write_bytes(std::ostream& out, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zyn_shader_maker OUTPUT.cpp BACK_END.cpp...\n");
        return 1;
    }
    std::vector<Shader> shaders;
    for (int i = 2; i < argc; ++i) {
        const std::string text = joined_lines(read_file(argv[i]));
        for (const auto& [name, target] : {std::pair{"vertexShader", "vs_4_0"},
                                           std::pair{"pixelShader", "ps_4_0"}}) {
            Shader shader{literal_after(text, name), target, {}};
            if (shader.source.empty() || !compile(shader.source, target, shader.code)) {
                std::fprintf(stderr, "%s: no %s compiled\n", argv[i], name);
                return 1;
            }
            shaders.push_back(std::move(shader));
        }
    }
    std::ostringstream out;
    out << "// Made by zyn_shader_maker from Dear ImGui's back ends at build time.\n"
           "#include \"overlay/compiled_shaders.h\"\n\nnamespace {\n";
    for (std::size_t i = 0; i < shaders.size(); ++i) {
        out << "const char source_" << i << "[] = {";
        write_bytes(out, reinterpret_cast<const unsigned char*>(shaders[i].source.data()),
                    shaders[i].source.size());
        out << "};\nconst unsigned char code_" << i << "[] = {";
        write_bytes(out, shaders[i].code.data(), shaders[i].code.size());
        out << "};\n";
    }
    out << "}  // namespace\n\nconst CompiledShader compiled_shaders[] = {\n";
    for (std::size_t i = 0; i < shaders.size(); ++i) {
        out << "    {source_" << i << ", sizeof source_" << i << ", \"" << shaders[i].target
            << "\", code_" << i << ", sizeof code_" << i << "},\n";
    }
    out << "};\nconst std::size_t compiled_shader_count = " << shaders.size() << ";\n";
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.flush() ? 0 : 1;
}
