# What differs between the Linux and the Windows build, in one place: the libraries the player
# links (through the interface target kel_player_platform) and the Linux-only system parts.
#   Linux:   Phonon for music, log4cxx from pkg-config, GLEW, OpenGL with GLX, X11 and XScreenSaver.
#   Windows: Qt Multimedia for music, log4cxx's own CMake package, GLEW, opengl32 and glu32; all
#            from the cross toolchain (cmake/mingw-w64.cmake, scripts/win-toolchain.sh).
add_library(kel_player_platform INTERFACE)

if(WIN32)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Multimedia)
  find_package(log4cxx 1.0 REQUIRED CONFIG)
  # GLEW's own Windows makefile names its import library glew32, which CMake's module does not
  # look for under that name when cross-compiling.
  find_library(GLEW_SHARED_LIBRARY_RELEASE NAMES glew32 GLEW glew)
  find_package(GLEW REQUIRED)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL)
  target_link_libraries(kel_player_platform INTERFACE
    Qt5::Multimedia log4cxx GLEW::GLEW OpenGL::GL OpenGL::GLU)
else()
  find_package(Phonon4Qt5 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LOG4CXX REQUIRED IMPORTED_TARGET liblog4cxx)
  # A video's sound goes to the desktop's sound server directly (the music goes through Phonon).
  pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
  find_package(GLEW REQUIRED)
  # libGL.so.1 (GL with GLX) is on every X11 desktop; GLVND's libOpenGL.so.0 is a package of its own
  # (libopengl0) that a desktop may lack, so the player links the former.
  set(OpenGL_GL_PREFERENCE LEGACY)
  find_package(OpenGL REQUIRED)
  find_package(X11 REQUIRED)
  # The desktop is asked through the session bus (org.freedesktop.ScreenSaver) to keep the screen on.
  find_package(Qt5 5.15 REQUIRED COMPONENTS DBus)
  target_include_directories(kel_player_platform INTERFACE ${PHONON_INCLUDES})
  # The wall keeps the screen awake (X screen saver suspension and heartbeat, session bus).
  target_link_libraries(kel_player_platform INTERFACE
    Phonon::phonon4qt5 PkgConfig::LOG4CXX PkgConfig::PULSE GLEW::GLEW OpenGL::GL OpenGL::GLU
    ${X11_LIBRARIES} ${X11_Xss_LIB} ${X11_Xext_LIB} Qt5::DBus)
endif()

# FFmpeg's libraries decode videos (the frame on the wall, playback in the second layout). On
# Windows they come from the toolchain's video step (scripts/win-toolchain.sh video), searched only
# through its pkg-config files; a toolchain without that step makes a player that shows every video
# as the placeholder.
add_library(kel_video_platform INTERFACE)
if(WIN32)
  # Only the toolchain's own .pc files: this machine's would name Linux libraries.
  if(KEL_WIN_TOOLCHAIN AND EXISTS "${KEL_WIN_TOOLCHAIN}/lib/pkgconfig/libavformat.pc")
    find_package(PkgConfig REQUIRED)
    set(ENV{PKG_CONFIG_LIBDIR} "${KEL_WIN_TOOLCHAIN}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
    pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
  endif()
else()
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
endif()
if(FFMPEG_FOUND)
  target_link_libraries(kel_video_platform INTERFACE PkgConfig::FFMPEG)
else()
  message(STATUS "FFmpeg not found: videos are not decoded in this build")
  target_compile_definitions(kel_video_platform INTERFACE KEL_NO_FFMPEG)
endif()

# The player's sources that exist for one platform only ("*_win.cpp" replaces its namesake).
function(kel_platform_sources var)
  set(sources ${${var}})
  foreach(src ${sources})
    if(src MATCHES "_win\\.cpp$")
      string(REGEX REPLACE "_win\\.cpp$" ".cpp" twin "${src}")
      if(WIN32)
        list(REMOVE_ITEM sources "${twin}")
      else()
        list(REMOVE_ITEM sources "${src}")
      endif()
    endif()
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# kel_add_runtime_bundle(<player target>): after each link, copies what the player loads from the
# system into "lib/" beside it (cmake/KelBundleRuntime.cmake), so that its folder runs elsewhere.
function(kel_add_runtime_bundle player)
  find_program(KEL_PATCHELF patchelf REQUIRED)
  get_target_property(xcb Qt5::QXcbIntegrationPlugin LOCATION)
  get_filename_component(qt_plugins "${xcb}" DIRECTORY)
  get_filename_component(qt_plugins "${qt_plugins}" DIRECTORY)
  find_path(KEL_VLC_DIR NAMES plugins/audio_output/libpulse_plugin.so
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/vlc /usr/lib/vlc /usr/lib64/vlc NO_DEFAULT_PATH)
  if(NOT KEL_VLC_DIR)
    message(FATAL_ERROR "libvlc's plugins not found (vlc-plugin-base); or configure with -DKEL_BUNDLE_RUNTIME=OFF")
  endif()
  # The binary tools of the player's machine (a cross build's own, from its toolchain file).
  find_program(KEL_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
  find_program(KEL_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump REQUIRED)
  find_program(KEL_READELF NAMES ${CMAKE_READELF} readelf REQUIRED)
  # The compiler's runtime that the player was built against (carried in lib/cxx for older hosts).
  set(cxx_runtime "")
  foreach(name libstdc++.so.6 libgcc_s.so.1)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler's runtime ${name} not found; or configure with -DKEL_BUNDLE_RUNTIME=OFF")
    endif()
    list(APPEND cxx_runtime "${path}")
  endforeach()
  string(REPLACE ";" "," cxx_runtime "${cxx_runtime}")
  # FFmpeg as scripts/player-ffmpeg.sh builds it (the reading part alone, no outside library) when
  # that has been built for this machine; else the folder carries Debian's libraries and the ~60 more
  # that those need. KEL_PLAYER_FFMPEG_DIR names another such folder, or OFF for Debian's.
  set(ffmpeg_dir "${KEL_PLAYER_FFMPEG_DIR}")
  set(ffmpeg_depends "")
  if(ffmpeg_dir STREQUAL "")
    execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/player-ffmpeg.sh --prefix
                    OUTPUT_VARIABLE ffmpeg_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      set(ffmpeg_dir "")
    endif()
  elseif(NOT ffmpeg_dir)
    set(ffmpeg_dir "")
  endif()
  # For the folder's tests: which FFmpeg the folder carries.
  set(KEL_FOLDER_FFMPEG "${ffmpeg_dir}" CACHE INTERNAL "FFmpeg of the player folder (empty: Debian's)")
  if(ffmpeg_dir)
    message(STATUS "The player folder ships FFmpeg from ${ffmpeg_dir}")
    file(GLOB ffmpeg_depends "${ffmpeg_dir}/lib/*.so.*")
  else()
    message(STATUS "The player folder ships Debian's FFmpeg (bash scripts/player-ffmpeg.sh makes a smaller one)")
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${player}_bundle.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:${player}> -DQT_PLUGINS=${qt_plugins}
            -DVLC_DIR=${KEL_VLC_DIR} -DPATCHELF=${KEL_PATCHELF} -DSCAN_DIR=${CMAKE_CURRENT_BINARY_DIR}/${player}_scan
            -DOBJCOPY=${KEL_OBJCOPY} -DOBJDUMP=${KEL_OBJDUMP} -DREADELF=${KEL_READELF}
            -DMACHINE=${CMAKE_SYSTEM_PROCESSOR} "-DCXX_RUNTIME=${cxx_runtime}"
            -DLIBRARY_DIRS=/lib/${CMAKE_LIBRARY_ARCHITECTURE},/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
            -DDEBUG_DIR=${CMAKE_BINARY_DIR}/bin/${KEL_PLAYER_FOLDER}-debug "-DFFMPEG_DIR=${ffmpeg_dir}"
            -P ${CMAKE_SOURCE_DIR}/cmake/KelBundleRuntime.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${player} ${CMAKE_SOURCE_DIR}/cmake/KelBundleRuntime.cmake ${CMAKE_SOURCE_DIR}/cmake/KelCheckFolder.cmake
            ${CMAKE_SOURCE_DIR}/cmake/kelhostlibraries.txt ${ffmpeg_depends}
    COMMENT "Copying the player's libraries beside it"
    VERBATIM)
  add_custom_target(${player}_bundle ALL DEPENDS ${stamp})
endfunction()
