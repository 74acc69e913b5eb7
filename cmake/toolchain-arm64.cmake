# Cross build for 64-bit ARM (Raspberry Pi OS 64-bit, Debian arm64) with Debian's
# cross compiler and the target's libraries from multiarch (scripts/cross-deps.sh).
set(VELDC_TARGET_TRIPLET aarch64-linux-gnu)
set(VELDC_DEB_ARCH arm64)
set(VELDC_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
