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
    Phonon::phonon4qt5 PkgConfig::LOG4CXX GLEW::GLEW OpenGL::GL OpenGL::GLU
    ${X11_LIBRARIES} ${X11_Xss_LIB} ${X11_Xext_LIB} Qt5::DBus)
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
  find_program(KEL_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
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
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${player}_bundle.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPLAYER=$<TARGET_FILE:${player}> -DQT_PLUGINS=${qt_plugins}
            -DVLC_DIR=${KEL_VLC_DIR} -DPATCHELF=${KEL_PATCHELF} -DSCAN_DIR=${CMAKE_CURRENT_BINARY_DIR}/${player}_scan
            -DOBJCOPY=${KEL_OBJCOPY} -DMACHINE=${CMAKE_SYSTEM_PROCESSOR} "-DCXX_RUNTIME=${cxx_runtime}"
            -DDEBUG_DIR=${CMAKE_BINARY_DIR}/bin/linux-debug
            -P ${CMAKE_SOURCE_DIR}/cmake/KelBundleRuntime.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${player} ${CMAKE_SOURCE_DIR}/cmake/KelBundleRuntime.cmake ${CMAKE_SOURCE_DIR}/cmake/KelCheckFolder.cmake
            ${CMAKE_SOURCE_DIR}/cmake/kelhostlibraries.txt
    COMMENT "Copying the player's libraries beside it"
    VERBATIM)
  add_custom_target(${player}_bundle ALL DEPENDS ${stamp})
endfunction()
