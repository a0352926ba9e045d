/*
 * Keeps measurements in a map by path and mirrors them in a text file that is appended to while
 * running. Loading replays the file from top to bottom into the map, so a later line for a path
 * overrides an earlier one. Lookups touch only the map, and a new measurement goes into the map
 * first and then to the file. Loading comes before the first lookup, since it clears the map and
 * sets the file that later lines go to.
 */
#include "player/loudness_store.h"

#include <windows.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "config/file_replace.h"
#include "startup/windows_path.h"

namespace {

// A file larger than this is no store of ours: it is read no further.
constexpr DWORD MAX_STORE_BYTES = 16u << 20;
// Lines of files measured again beyond which the file is written anew.
constexpr std::size_t MAX_STALE_LINES = 1000;
// Holds no tab, so loudness_from_line turns it down and loading passes over it like any unreadable
// line.
constexpr const char* FIRST_LINE =
    "# ZYN's loudness measurements: size, time of change, LUFS, dBTP, path\n";

// Two decimals whatever the locale, as to_chars ignores it: -9.347 becomes "-9.35". Any value that
// is not finite is written as "-inf".
std::string number_text(double value) {
    if (!std::isfinite(value)) {
        return "-inf";
    }
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, written.ptr);
}

// The number must fill the whole field: from_chars stops at the first character it cannot use, so
// "12x" is caught by the pointer check. Leading blanks and a plus sign fail too.
template <typename Number>
bool read_number(std::string_view text, Number& value) {
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

bool read_level(std::string_view text, double& value) {
    if (text == "-inf") {
        value = -HUGE_VAL;
        return true;
    }
    // from_chars also accepts "inf" and "nan" for a double; the finite check leaves "-inf" above
    // as the one special value.
    return read_number(text, value) && std::isfinite(value);
}

std::string read_whole_file(const std::string& file) {
    const HANDLE handle =
        CreateFileW(windows_path(file).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    LARGE_INTEGER size{};
    // The limit also keeps the size within the DWORD that ReadFile takes. An empty or oversized
    // file gives an empty string, as a missing one does.
    if (GetFileSizeEx(handle, &size) && size.QuadPart > 0 && size.QuadPart <= MAX_STORE_BYTES) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
            read = 0;
        }
        // Cut to what was really read, so a short or failed read leaves no zero bytes at the end.
        bytes.resize(read);
    }
    CloseHandle(handle);
    return bytes;
}

void append_to_file(const std::string& file, const std::string& text) {
    const HANDLE handle = CreateFileW(windows_path(file).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;  // kept in memory
    }
    LARGE_INTEGER size{};
    // Size 0 means the file was just created or is empty, so the heading goes in front of the
    // first entry, in the same write.
    const std::string bytes = (GetFileSizeEx(handle, &size) && size.QuadPart == 0 ? FIRST_LINE : "") + text;
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                     (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                         data.ftLastWriteTime.dwLowDateTime};
}

std::string loudness_line(const std::string& path, const StoredLoudness& stored) {
    return std::to_string(stored.stamp.size) + '\t' + std::to_string(stored.stamp.modified) + '\t' +
           number_text(stored.loudness.integrated_lufs) + '\t' +
           number_text(stored.loudness.true_peak_dbtp) + '\t' + path;
}

std::optional<std::pair<std::string, StoredLoudness>> loudness_from_line(const std::string& line) {
    std::vector<std::string_view> fields;
    std::string_view rest(line);
    for (int i = 0; i < 4; ++i) {
        const auto tab = rest.find('\t');
        if (tab == std::string_view::npos) {
            return std::nullopt;
        }
        fields.push_back(rest.substr(0, tab));
        rest.remove_prefix(tab + 1);
    }
    StoredLoudness stored;
    // The path is whatever follows the fourth tab, so one holding a tab or line break is refused
    // rather than cut short.
    if (rest.empty() || rest.find_first_of("\t\r\n") != std::string_view::npos ||
        !read_number(fields[0], stored.stamp.size) || !read_number(fields[1], stored.stamp.modified) ||
        !read_level(fields[2], stored.loudness.integrated_lufs) ||
        !read_level(fields[3], stored.loudness.true_peak_dbtp)) {
        return std::nullopt;
    }
    return std::pair{std::string(rest), stored};
}

void load_loudness_store(LoudnessStore& store, const std::string& file) {
    store.file = file;
    store.tracks.clear();
    const std::string bytes = read_whole_file(file);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // A last line without a line end runs to the end of the text; find's npos is larger than
        // any size, so min picks the size.
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // an editor's line end
        }
        if (const auto entry = loudness_from_line(line)) {
            store.tracks[entry->first] = entry->second;
            ++lines;
        }
        at = end + 1;
    }
    // Counts readable lines only. With 300 tracks, 1300 lines stay as they are and 1301 cause a
    // rewrite.
    if (lines > store.tracks.size() + MAX_STALE_LINES) {
        std::string text = FIRST_LINE;
        for (const auto& [path, stored] : store.tracks) {
            text += loudness_line(path, stored) + '\n';
        }
        replace_file_contents(file, text);
    }
}

std::optional<Loudness> stored_loudness(const LoudnessStore& store, const std::string& path,
                                        const FileStamp& stamp) {
    const auto found = store.tracks.find(path);
    // An entry with another stamp counts as absent but stays in the map until keep_loudness
    // replaces it.
    if (found == store.tracks.end() || !(found->second.stamp == stamp)) {
        return std::nullopt;
    }
    return found->second.loudness;
}

void keep_loudness(LoudnessStore& store, const std::string& path, const FileStamp& stamp,
                   const Loudness& loudness) {
    const StoredLoudness stored{stamp, loudness};
    // The map keeps the unrounded values; the two-decimal ones come back only after the next load.
    store.tracks[path] = stored;
    if (!store.file.empty()) {
        append_to_file(store.file, loudness_line(path, stored) + '\n');
    }
}
