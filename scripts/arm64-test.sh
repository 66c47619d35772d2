#!/usr/bin/env bash
# The ARM 64-bit leg: the arm64 player folder (build-arm64/bin/linux-arm64, from scripts/arm64-build.sh)
# as an exported package on a Debian 12 arm64 minimal root, run through qemu-user as a plain user under
# the root's own Xvfb and Mesa (llvmpipe, emulated): every picture at the place where the x86-64 player
# of build/ puts it, a clean end on SIGTERM, and the launcher's message when a host library is missing.
#
#   scripts/arm64-test.sh [--prepare] [--short]
#
# --prepare only makes the root (debootstrap --arch=arm64, once; cached in
# /var/cache/kelvora/arm64root/bookworm, KEL_ARM64ROOT_CACHE); --short runs only on a cached root and
# leaves out the emulated sound case. The work is scripts/minroot-test.sh's, with --arch arm64.
# Needs root; exit 77: skipped (not root, no cached root with --short, or no arm64 build).
exec bash "$(dirname "$0")/minroot-test.sh" --arch arm64 "$@"
