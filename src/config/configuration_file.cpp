/*
 * Turns the bytes on disk into an IniDocument and back, with the text in memory held as UTF-8.
 * read_configuration_file loads the whole file and hands its bytes to configuration_from_bytes,
 * which picks the encoding; write_configuration_file goes the other way, through
 * configuration_bytes and replace_file_contents. The reader carries GetLastError across its own
 * clean-up, so a caller that gets nullptr can still ask for the reason.
 */
#include "config/configuration_file.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "config/file_replace.h"
#include "startup/text_encoding.h"
#include "startup/windows_path.h"

namespace {

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

// Every name and value of a document parsed from ANSI bytes, in UTF-8. The
// bytes were parsed first, as older versions did: their writer escaped a
// byte 0x5C inside a Shift-JIS character of a value.
bool convert_ansi_tokens(IniDocument* doc, unsigned code_page) {
    // The new buffer holds the tokens in their old order, one NUL after each, so keys stay paired
    // with their values. It is built apart because a token can grow: 0xE9 in code page 1252 is one
    // byte, but two in UTF-8.
    std::string tokens;
    for (const char* p = ini_first_token(doc); p < doc->end; p = ini_next_token(p, doc->end)) {
        tokens += utf8_from_wide(wide_from_ansi(p, code_page));
        tokens += '\0';
    }
    return ini_doc_splice(doc, doc->data, tokens.data(), doc->end - doc->data, tokens.size());
}

}  // namespace

IniDocument* configuration_from_bytes(std::string_view bytes, unsigned ansi_code_page) {
    if (const std::optional<std::string> text = utf8_from_utf16_bytes(bytes)) {
        return ini_doc_from_text(text->data(), text->size());
    }
    if (bytes.starts_with(UTF8_BYTE_ORDER_MARK)) {
        // With the mark left on, a first line "[core]" would not begin with '[' and would be
        // dropped as a key line without '='.
        bytes.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
        return ini_doc_from_text(bytes.data(), bytes.size());
    }
    IniDocument* doc = ini_doc_from_text(bytes.data(), bytes.size());
    // Plain ASCII is valid UTF-8 too, so such a file skips the conversion.
    if (doc && !is_valid_utf8(bytes) && !convert_ansi_tokens(doc, ansi_code_page)) {
        ini_doc_free(doc);
        return nullptr;
    }
    return doc;
}

// `text` is set only after the file was read whole; on every other path it keeps the caller's
// value.
IniDocument* read_configuration_file(const std::string& path, bool* text) {
    HANDLE file = CreateFileW(windows_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    IniDocument* doc = nullptr;
    LARGE_INTEGER size{};
    try {
        if (GetFileSizeEx(file, &size) && size.QuadPart < MAXDWORD) {
            std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
            DWORD read = 0;
            if (bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                           &read, nullptr) &&
                                  read == bytes.size())) {
                doc = configuration_from_bytes(bytes);
                if (text) {
                    *text = could_be_text(bytes);
                }
            } else if (GetLastError() == ERROR_SUCCESS) {
                SetLastError(ERROR_READ_FAULT);  // the file shrank while it was read
            }
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    // CloseHandle may change the last error, so it is saved first and put back.
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return doc;
}

std::string configuration_bytes(const IniDocument* doc) {
    const std::unique_ptr<char, FreeText> text(ini_doc_to_text(doc));
    if (!text) {
        return {};
    }
    // The mark makes every successful result non-empty, which is how write_configuration_file
    // recognises an empty one as a failure.
    std::string bytes(UTF8_BYTE_ORDER_MARK);
    bytes += text.get();
    return bytes;
}

bool write_configuration_file(const IniDocument* doc, const std::string& path) {
    const std::string bytes = configuration_bytes(doc);
    if (bytes.empty()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return replace_file_contents(path, bytes);
}
