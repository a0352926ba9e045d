#!/usr/bin/env bash
# The plug-in a player copies: one PE32 i386 DLL, no exports, and imports from
# Windows' own DLLs only (no runtime DLL that would have to sit beside it),
# none of them a render API's or one that loads one: the overlay tells what
# the game draws with by the render modules loaded in its process.
set -euo pipefail
image=$1
objdump=i686-w64-mingw32-objdump
fail() { echo "FAIL: $*" >&2; exit 1; }

headers=$($objdump -p "$image")
grep -q 'file format pei-i386' <<<"$headers" || fail "not a PE32 i386 image"
grep -q 'DLL' <<<"$(grep -A12 '^Characteristics' <<<"$headers")" || fail "not a DLL"
# An empty export directory may be present; it must list nothing.
entries=$(awk '/^\tExport Address Table[ \t]+[0-9a-f]+$/ { print $4; exit }' <<<"$headers")
[ $((16#${entries:-0})) = 0 ] || fail "exports $((16#$entries)) symbols"

allowed='^(kernel32|user32|gdi32|advapi32|msvcrt|ole32|oleaut32|shell32|imm32|winmm|version|setupapi|dbghelp|dwmapi|uxtheme|shlwapi|cfgmgr32|hid)\.dll$'
render='^(d3d9|d3d10|d3d10_1|d3d11|d3d12|dxgi|opengl32|vulkan-1|d3dcompiler_[0-9]+|wined3d)\.dll$'
imports=$(grep 'DLL Name:' <<<"$headers" | awk '{ print tolower($3) }' | sort -u)
for dll in $imports; do
    ! grep -qE "$render" <<<"$dll" || fail "imports $dll, a render module: every game would seem to draw with it"
    grep -qE "$allowed" <<<"$dll" || fail "imports $dll, which is not part of Windows"
done
echo "plugin image: PE32 i386 DLL, no exports, imports: $(echo $imports)"
