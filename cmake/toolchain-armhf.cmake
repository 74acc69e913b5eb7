# Cross build for 32-bit ARM with hardware floating point (Raspberry Pi OS 32-bit,
# Debian armhf) with Debian's cross compiler and the target's multiarch libraries.
set(VELDC_TARGET_TRIPLET arm-linux-gnueabihf)
set(VELDC_DEB_ARCH armhf)
set(VELDC_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
