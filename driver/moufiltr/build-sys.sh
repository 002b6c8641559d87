#!/usr/bin/env bash
# build-sys.sh [WORK_DIR] [OUTPUT]: cross-compiles the Windows mouse filter driver
# Mou_Quendal3.sys (x86-64, native subsystem, entry DriverEntry, linked against ntoskrnl.exe only)
# with the mingw-w64 cross compilers. The C layer is compiled against the kernel headers of the
# mingw-w64 packages; the core is compiled as freestanding C++.
# Defaults: WORK_DIR build/moufiltr-sys, OUTPUT WORK_DIR/Mou_Quendal3.sys.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-$root/build/moufiltr-sys}
out=${2:-$work/Mou_Quendal3.sys}
CC=${MINGW_CC:-x86_64-w64-mingw32-gcc}
CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
command -v "$CC" >/dev/null && command -v "$CXX" >/dev/null || { echo "build-sys.sh: $CC / $CXX not found" >&2; exit 1; }
ddk=$("$CC" -print-sysroot 2>/dev/null || true)
ddk_dir=""
for d in "$ddk/include/ddk" /usr/x86_64-w64-mingw32/include/ddk /usr/share/mingw-w64/include/ddk; do
  [ -f "$d/ntifs.h" ] && { ddk_dir=$d; break; }
done
[ -n "$ddk_dir" ] || { echo "build-sys.sh: the mingw-w64 kernel headers (ddk/ntifs.h) are missing" >&2; exit 1; }

mkdir -p "$work" "$(dirname "$out")"
common=(-O2 -Wall -Wextra -Werror -I"$root" -fno-stack-protector -mno-red-zone)
"$CC" -std=gnu11 "${common[@]}" -isystem "$ddk_dir" -c "$here/moufiltr_wdm.c" -o "$work/moufiltr_wdm.o"
"$CXX" -std=c++20 "${common[@]}" -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
  -c "$here/moufiltr_core.cpp" -o "$work/moufiltr_core.o"
"$CC" -o "$out.tmp" "$work/moufiltr_wdm.o" "$work/moufiltr_core.o" \
  -shared -nostdlib -nostartfiles \
  -Wl,--subsystem,native -Wl,--entry,DriverEntry -Wl,--image-base,0x140000000 \
  -Wl,--dynamicbase -Wl,--nxcompat -Wl,--file-alignment,0x200 -Wl,--section-alignment,0x1000 \
  -Wl,--no-insert-timestamp \
  -lntoskrnl -lhal -lgcc
mv "$out.tmp" "$out"
echo "built $out"
