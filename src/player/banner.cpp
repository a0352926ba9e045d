/*
 * Reaches the game through addresses cast to function types, so each type's calling convention and
 * argument list must match the game's own code. The flow value picks a package, which is loaded if
 * it is not yet there; its object is then looked up and given the three texts. Nothing is kept
 * between calls, so each announcement goes through the same sequence.
 */
#include "player/banner.h"

#include <cstdint>
#include <string>

#include "config/playlist.h"
#include "startup/host_game.h"
#include "startup/text_encoding.h"

namespace {

using PackageLoadedFunction = std::uint8_t(__cdecl*)(const char* package);
using LoadPackageFunction = void(__cdecl*)(int kind, const char* package, int, int, int);
using PackageObjectFunction = void*(__cdecl*)(const char* package);
using SetTextsFunction = void(__thiscall*)(void* banner, const char* title, const char* artist,
                                           const char* playlist_name);

// The kind of package the game loads for a banner.
constexpr int BANNER_PACKAGE_KIND = 14;
// Flow value of the front end; every other value shows the in-game banner.
constexpr std::int32_t FRONT_END_FLOW = 3;

// The game draws narrow text in the ANSI code page.
std::string banner_text(const std::string& utf8) { return ansi_from_wide(wide_from_utf8(utf8)); }

}  // namespace

void show_banner(const ArtistTitle& names) {
    // Stays ahead of every use of a host address: in another game the same addresses would hold
    // something else.
    if (game_id != HOSTED_GAME) {
        return;
    }
    // Volatile because the game changes this value on its own. One read settles the package name,
    // so the load check, the load and the lookup agree.
    const auto flow = *reinterpret_cast<const volatile std::int32_t*>(host::FLOW_STATE);
    const char* package = flow == FRONT_END_FLOW ? "Chyron_FE.fng" : "Chyron_IG.fng";

    const auto package_loaded = reinterpret_cast<PackageLoadedFunction>(host::BANNER_IS_LOADED);
    if (package_loaded(package) == 0) {
        reinterpret_cast<LoadPackageFunction>(host::BANNER_LOAD)(BANNER_PACKAGE_KIND, package, 0, 0,
                                                                 0);
    }
    void* banner = reinterpret_cast<PackageObjectFunction>(host::BANNER_OBJECT)(package);
    if (banner == nullptr) {
        return;
    }
    const std::string title = banner_text(names.title);
    const std::string artist = banner_text(names.artist);
    const std::string playlist_name = banner_text(playlist.name);
    reinterpret_cast<SetTextsFunction>(host::BANNER_SET_TEXTS)(
        banner, title.c_str(), artist.c_str(), playlist_name.c_str());
}
