# `cmake --install <build> --prefix P` the way a Debian system keeps programs:
#   P/bin/composer, P/bin/kelvora (a link to the player in its folder),
#   P/share/kelvora/{lang,translations,linux,linux-arm64,win32}/ (what the composer reads and what packages copy; the
#   ARM and Windows player folders when their builds were copied beside the composer),
#   P/share/applications/*.desktop and P/share/icons/hicolor/<n>x<n>/apps/*.png (drawn by kelresgen --icons),
#   P/share/mime/packages/kelvora-kmf.xml (the ".kmf" project files, opened by the composer).
# `cpack -G DEB` (in the build folder) makes kelvora_<version>_<arch>.deb from the same install; its
# dependencies are the composer's (dpkg-shlibdeps) and what the player folder takes from the host.
include(GNUInstallDirs)
# Installing (and cpack) takes what is built and does not first build every test and benchmark;
# build the programs before (scripts/build.sh, or the targets kelvora_bundle and composer).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KEL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kelvora)

install(TARGETS composer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The composer takes libexiv2 from the player folder (through P/lib/kelvora): its soname changes with
# every Debian release (libexiv2-27 in Debian 12, -28 in 13), while the system's Qt keeps its ABI.
set(KEL_COMPOSER_PRIVATE_LIBS libexiv2.so.27)
# FFmpeg's libraries (the composer reads a film's frame as the player does) likewise, when the folder
# carries the reading-only FFmpeg, which needs nothing beyond the host's libraries. A folder with
# Debian's FFmpeg (some thirty more libraries behind it) leaves the composer to the system's, which
# the package then depends on.
if(KEL_FOLDER_FFMPEG)
  foreach(module avformat avcodec avutil swscale swresample)
    if(FFMPEG_lib${module}_VERSION MATCHES "^([0-9]+)")
      list(APPEND KEL_COMPOSER_PRIVATE_LIBS lib${module}.so.${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()
set(KEL_COMPOSER_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/kelvora)
if(KEL_BUNDLE_RUNTIME)
  set_target_properties(composer PROPERTIES INSTALL_RPATH "\$ORIGIN/../${KEL_COMPOSER_PRIVATE_DIR}")
  foreach(name ${KEL_COMPOSER_PRIVATE_LIBS})
    file(RELATIVE_PATH up "/${KEL_COMPOSER_PRIVATE_DIR}" "/${KEL_DATA_DIR}/linux/lib")
    install(CODE "
      set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KEL_COMPOSER_PRIVATE_DIR}\")
      file(MAKE_DIRECTORY \"\${dir}\")
      file(REMOVE \"\${dir}/${name}\")
      file(CREATE_LINK \"${up}/${name}\" \"\${dir}/${name}\" SYMBOLIC)
      message(STATUS \"Installing: \${dir}/${name} -> ${up}/${name}\")")
  endforeach()
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/composer/lang/ DESTINATION ${KEL_DATA_DIR}/lang)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/translations/ DESTINATION ${KEL_DATA_DIR}/translations OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/linux/ DESTINATION ${KEL_DATA_DIR}/linux USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/win32/ DESTINATION ${KEL_DATA_DIR}/win32 USE_SOURCE_PERMISSIONS OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/linux-arm64/ DESTINATION ${KEL_DATA_DIR}/linux-arm64 USE_SOURCE_PERMISSIONS
        OPTIONAL)
# The player finds its libraries through its own folder, so the command is a link into it.
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(REMOVE \"\${bin}/kelvora\")
  file(CREATE_LINK \"../${KEL_DATA_DIR}/linux/kelvora\" \"\${bin}/kelvora\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/kelvora -> ../${KEL_DATA_DIR}/linux/kelvora\")")
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kelvora.desktop ${CMAKE_SOURCE_DIR}/desktop/kelvora-composer.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/desktop/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The project file type, which the composer's desktop entry opens (Debian's shared-mime-info
# picks it up by its trigger).
install(FILES ${CMAKE_SOURCE_DIR}/desktop/kelvora-kmf.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR "Norvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pictures on a wall: the Kelvora player and composer")
set(CPACK_PACKAGE_DESCRIPTION "The composer builds presentations of pictures and exports them as packages
that run on other machines; the player shows them as a three-dimensional wall with music.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelvora developers <kelvora@norvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends: what the composer links from the system and what the player folder takes from the host
# (cmake/KelDebDepends.cmake, read by cpack); never the libraries the folder carries itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_KEL_BINARY_DIR ${CMAKE_BINARY_DIR})
set(CPACK_KEL_COMPOSER_PRIVATE_LIBS ${KEL_COMPOSER_PRIVATE_LIBS})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/KelDebDepends.cmake)
set(CPACK_STRIP_FILES OFF)
include(CPack)
