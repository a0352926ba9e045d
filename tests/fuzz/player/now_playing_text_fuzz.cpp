// The now-playing text of any name: the display name of a path below the
// playlist folder, and the split of a display name into artist and title.
//
// Input: one byte giving the folder's length (modulo 32), the folder, then the
// name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/playlist.h"
#include "fuzz_check.h"
#include "player/now_playing_text.h"

namespace {

// Every place where " - " begins. Two never overlap by one character, so the
// pieces that a search stepping one past each match finds are these.
std::size_t separators(const std::string& name, std::size_t* first) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 <= name.size(); ++i) {
        if (name.compare(i, 3, " - ") == 0) {
            if (count++ == 0) *first = i;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t folder_length = data[0] % 32;
    if (folder_length > size - 1) folder_length = size - 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    playlist.folder.assign(bytes, folder_length);
    const std::string name(bytes + folder_length, size - 1 - folder_length);

    // A track below the folder shows its name without the extension, of any
    // length or letter case, where the name has a file name of its own.
    const std::size_t slash = name.find_last_of("\\/");
    if (name.size() > (slash == std::string::npos ? 0 : slash + 1)) {
        for (const char* extension : {".mp3", ".FLAC", ".opus", ".a"}) {
            FUZZ_CHECK(track_display_name(playlist.folder + "\\" + name + extension) == name);
        }
    }
    // Nothing below the folder: nothing to show.
    FUZZ_CHECK(track_display_name(playlist.folder + "\\") == "");

    const ArtistTitle split = split_artist_title(name);
    std::size_t first = 0;
    switch (separators(name, &first)) {
        case 0:
            FUZZ_CHECK(split.artist == "N/A");
            FUZZ_CHECK(split.title == name);
            break;
        case 1:
            FUZZ_CHECK(split.artist + " - " + split.title == name);
            FUZZ_CHECK(split.artist.size() == first);
            break;
        default:
            FUZZ_CHECK(split.artist == "N/A");
            FUZZ_CHECK(split.title == "N/A");
            break;
    }
    return 0;
}
