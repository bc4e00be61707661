#!/bin/sh
# Installs what cross-building tarvo for Windows needs on Debian 12 (run as
# root): MinGW-w64's compilers for 64-bit and 32-bit Windows with the POSIX
# thread model (gcc 12's win32 model has no std::thread or std::mutex), their
# binutils with dlltool for the import library MinGW lacks, Boost's headers,
# which the cross build reads from the host as it uses Boost header-only, and
# a JDK, whose jni.h and jawt.h the JNI libraries are compiled against.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-missing.sh cmake make libboost-dev default-jdk \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
