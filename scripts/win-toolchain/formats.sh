# The picture-format part of the Windows toolchain, sourced by scripts/win-toolchain.sh: Qt Image
# Formats (WebP, TIFF) and KDE's image plugins (HEIF, AVIF, JPEG XL) with the decoders under
# them, and libexiv2 for the titles stored in pictures. Only decoders are built: libheif without
# encoders over libde265 (whose encoder is left out), libavif over dav1d alone. libjxl is one
# library for both directions; its plugin only reads.
#
# The sources are Debian 12's at their newest version (scripts/win-toolchain.sh resolves them).

# The prefixes of the named components, one folder list for CMake's search roots.
roots_of() {
  local c roots=
  for c in "$@"; do roots="$roots${roots:+;}$(prefix_of "$c")"; done
  echo "$roots"
}

# pkg-config sees only the named components' .pc files, never this machine's.
pkgconfig_of() {
  local c dirs=
  for c in "$@"; do dirs="$dirs${dirs:+:}$(prefix_of "$c")/lib/pkgconfig"; done
  echo "$dirs"
}

build_zlib() {
  step source unpack_part "$PART/src"
  # Debian's source leaves out win32/, whose version resource the mingw build compiles in.
  zlib_patch() {
    sed -i -e 's/^if(MINGW)$/if(MINGW AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}\/win32\/zlib1.rc")/' -e 's/^endif(MINGW)$/endif()/' \
      "$PART/src/CMakeLists.txt"
  }
  step patch zlib_patch
  zlib_build() { cmake_cross "$PART/src" "$PART/build" -DBUILD_SHARED_LIBS=ON -DSKIP_INSTALL_FILES=ON; }
  step build zlib_build
}

build_brotli() {
  step source unpack_part "$PART/src"
  brotli_build() {
    cmake_cross "$PART/src" "$PART/build" -DBROTLI_DISABLE_TESTS=ON -DBUILD_SHARED_LIBS=ON
  }
  step build brotli_build
}

build_highway() {
  step source unpack_part "$PART/src"
  # Static: it is linked into libjxl and needs no DLL of its own.
  highway_build() {
    cmake_cross "$PART/src" "$PART/build" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
      -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF -DHWY_WARNINGS_ARE_ERRORS=OFF
  }
  step build highway_build
}

build_lcms2() {
  step source unpack_part "$PART/src"
  lcms2_build() {
    mkdir -p "$PART/build"
    cd "$PART/build"
    nicely "$PART/src/configure" --host=$HOST --prefix="$PREFIX" --enable-shared --disable-static \
      --without-jpeg --without-tiff --without-zlib
    nicely make -j"$JOBS"
    nicely make install
  }
  step build lcms2_build
}

build_libjxl() {
  step source unpack_part "$PART/src"
  libjxl_build() {
    # GCC does not keep Windows x64 stacks 32-byte aligned, which the AVX2 and AVX-512 code paths
    # need for their spills (GCC bug 54412): only the SSE paths are built.
    echo '#define HWY_DISABLED_TARGETS (HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL)' >"$PART/hwy-targets.h"
    # The encoder half takes lcms2's folder from the target's own include folders, which an
    # imported lcms2 leaves empty: on Linux /usr/include hides that, here it is named.
    local lcms2
    lcms2=$(prefix_of lcms2)
    PKG_CONFIG_LIBDIR=$(pkgconfig_of brotli highway lcms2) cmake_cross "$PART/src" "$PART/build" \
      -DKEL_WIN_TOOLCHAIN="$(roots_of brotli highway lcms2)" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
      -DJPEGXL_ENABLE_TOOLS=OFF -DJPEGXL_ENABLE_DEVTOOLS=OFF -DJPEGXL_ENABLE_BENCHMARK=OFF \
      -DJPEGXL_ENABLE_EXAMPLES=OFF -DJPEGXL_ENABLE_JNI=OFF -DJPEGXL_ENABLE_SJPEG=OFF \
      -DJPEGXL_ENABLE_OPENEXR=OFF -DJPEGXL_ENABLE_SKCMS=OFF -DJPEGXL_BUNDLE_SKCMS=OFF \
      -DJPEGXL_ENABLE_DOXYGEN=OFF -DJPEGXL_ENABLE_MANPAGES=OFF -DJPEGXL_ENABLE_PLUGINS=OFF \
      -DJPEGXL_ENABLE_VIEWERS=OFF -DJPEGXL_ENABLE_FUZZERS=OFF -DJPEGXL_ENABLE_TCMALLOC=OFF \
      -DJPEGXL_WARNINGS_AS_ERRORS=OFF -DJPEGXL_FORCE_SYSTEM_BROTLI=ON -DJPEGXL_FORCE_SYSTEM_HWY=ON \
      -DJPEGXL_FORCE_SYSTEM_LCMS2=ON -DCMAKE_CXX_FLAGS="-include $PART/hwy-targets.h -I$lcms2/include"
  }
  step build libjxl_build
}

build_libde265() {
  step source unpack_part "$PART/src"
  libde265_build() {
    cmake_cross "$PART/src" "$PART/build" -DBUILD_SHARED_LIBS=ON -DENABLE_SDL=OFF \
      -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
  }
  step build libde265_build
}

build_libheif() {
  step source unpack_part "$PART/src"
  libheif_build() {
    PKG_CONFIG_LIBDIR=$(pkgconfig_of libde265) cmake_cross "$PART/src" "$PART/build" \
      -DKEL_WIN_TOOLCHAIN="$(roots_of libde265)" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
      -DWITH_LIBDE265=ON -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF -DWITH_AOM_ENCODER=OFF \
      -DWITH_DAV1D=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF -DWITH_JPEG_DECODER=OFF \
      -DWITH_JPEG_ENCODER=OFF -DWITH_EXAMPLES=OFF -DWITH_FUZZERS=OFF -DWITH_GDK_PIXBUF=OFF \
      -DENABLE_PLUGIN_LOADING=OFF
  }
  step build libheif_build
}

build_dav1d() {
  step source unpack_part "$PART/src"
  dav1d_configure() {
    cat >"$PART/cross.ini" <<EOF
[binaries]
c = '$HOST-gcc'
cpp = '$HOST-g++'
ar = '$HOST-ar'
strip = '$HOST-strip'
windres = '$HOST-windres'
pkgconfig = 'false'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    # Plain C: the assembly would need nasm and gains little for still pictures. Meson refuses a
    # folder it has configured before, so a set-up cut short starts afresh.
    rm -rf "$PART/build"
    nicely meson setup "$PART/build" "$PART/src" --cross-file "$PART/cross.ini" --prefix "$PREFIX" \
      --libdir lib --buildtype release --default-library shared \
      -Denable_tools=false -Denable_tests=false -Denable_asm=false
  }
  step configure dav1d_configure
  dav1d_build() {
    nicely ninja -C "$PART/build" -j"$JOBS"
    nicely ninja -C "$PART/build" install
  }
  step build dav1d_build
}

build_libavif() {
  step source unpack_part "$PART/src"
  libavif_build() {
    local dav1d
    dav1d=$(prefix_of dav1d)
    cmake_cross "$PART/src" "$PART/build" -DKEL_WIN_TOOLCHAIN="$dav1d" -DBUILD_SHARED_LIBS=ON \
      -DAVIF_CODEC_DAV1D=ON -DAVIF_CODEC_AOM=OFF -DAVIF_CODEC_RAV1E=OFF -DAVIF_CODEC_SVT=OFF \
      -DAVIF_CODEC_LIBGAV1=OFF -DAVIF_BUILD_APPS=OFF -DAVIF_BUILD_TESTS=OFF -DAVIF_BUILD_EXAMPLES=OFF \
      -DAVIF_ENABLE_WERROR=OFF -DDAV1D_INCLUDE_DIR="$dav1d/include" \
      -DDAV1D_LIBRARY="$(implib "$dav1d" dav1d)"
  }
  step build libavif_build
}

build_exiv2() {
  step source unpack_part "$PART/src"
  exiv2_build() {
    local expat zlib
    expat=$(prefix_of expat) zlib=$(prefix_of zlib)
    cmake_cross "$PART/src" "$PART/build" -DKEL_WIN_TOOLCHAIN="$expat;$zlib" -DBUILD_SHARED_LIBS=ON \
      -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=ON -DEXIV2_ENABLE_BMFF=ON -DEXIV2_ENABLE_NLS=OFF \
      -DEXIV2_ENABLE_WEBREADY=OFF -DEXIV2_ENABLE_CURL=OFF -DEXIV2_ENABLE_VIDEO=OFF \
      -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF -DEXIV2_BUILD_UNIT_TESTS=OFF \
      -DEXIV2_BUILD_DOC=OFF -DEXIV2_ENABLE_PRINTUCS2=OFF -DEXIV2_ENABLE_LENSDATA=OFF \
      -DEXIV2_ENABLE_DYNAMIC_RUNTIME=ON -DEXIV2_TEAM_WARNINGS_AS_ERRORS=OFF \
      -DEXPAT_INCLUDE_DIR="$expat/include" -DEXPAT_LIBRARY="$(implib "$expat" expat)" \
      -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$(implib "$zlib" zlib)"
  }
  step build exiv2_build
}

build_qtimageformats() {
  step source unpack_part "$PART/src"
  local qtprefix
  qtprefix=$(prefix_of qtbase)
  qtif_configure() {
    mkdir -p "$PART/build"
    cd "$PART/build"
    # The module's own libwebp and libtiff copies, built into their plugins.
    nicely "$qtprefix/bin/qmake" "$PART/src" -- -qt-webp -qt-tiff -no-jasper -no-mng
  }
  step configure qtif_configure
  qtif_make() { cd "$PART/build" && nicely make -j"$JOBS"; }
  step make qtif_make
  # Staged beside Qt rather than into it, so that Qt's own folder stays as its stamp says.
  qtif_install() { cd "$PART/build" && nicely make install INSTALL_ROOT="$PART/stage"; }
  step install qtif_install
  qtif_place() {
    mkdir -p "$PREFIX"
    cp -a "$PART/stage$qtprefix/." "$PREFIX/"
  }
  step place qtif_place
}

# KDE's CMake modules: a build tool of kimageformats, installed for this machine.
build_ecm() {
  step source unpack_part "$PART/src"
  ecm_build() {
    nicely cmake -S "$PART/src" -B "$PART/build" -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_TESTING=OFF \
      -DBUILD_HTML_DOCS=OFF -DBUILD_MAN_DOCS=OFF -DBUILD_QTHELP_DOCS=OFF
    nicely cmake --install "$PART/build"
  }
  step build ecm_build
}

build_kimageformats() {
  step source unpack_part "$PART/src"
  kimg_build() {
    local qt ecm avif
    qt=$(prefix_of qtbase) ecm=$(prefix_of ecm) avif=$(prefix_of libavif)
    # Plugins into this part's own folder (never Qt's); only the three formats asked for.
    PKG_CONFIG_LIBDIR=$(pkgconfig_of libheif libde265 libjxl brotli highway lcms2) cmake_cross \
      "$PART/src" "$PART/build" -DKEL_WIN_TOOLCHAIN="$(roots_of qtbase libheif libde265 libavif dav1d libjxl brotli highway lcms2)" \
      -DECM_DIR="$ecm/share/ECM/cmake" -DBUILD_TESTING=OFF -DKIMAGEFORMATS_HEIF=ON -DKIMAGEFORMATS_JXL=ON \
      -DKDE_INSTALL_USE_QT_SYS_PATHS=OFF -DKDE_INSTALL_QTPLUGINDIR=plugins -DKDE_INSTALL_PLUGINDIR=plugins \
      -DCMAKE_DISABLE_FIND_PACKAGE_KF5Archive=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenEXR=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_LibRaw=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt5PrintSupport=ON \
      -Dlibavif_DIR="$avif/lib/cmake/libavif"
  }
  step build kimg_build
}
