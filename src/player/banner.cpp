#include "player/banner.h"

#include <cstdint>

#include "config/playlist.h"
#include "startup/host_game.h"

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

}  // namespace

void show_banner(const ArtistTitle& names) {
    if (game_id != HOSTED_GAME) {
        return;
    }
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
    reinterpret_cast<SetTextsFunction>(host::BANNER_SET_TEXTS)(
        banner, names.title.c_str(), names.artist.c_str(), playlist.name.c_str());
}
