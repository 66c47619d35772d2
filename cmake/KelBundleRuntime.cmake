# cmake -DPLAYER=<folder>/kelvora -DQT_PLUGINS=<dir> -DVLC_DIR=<dir> -DPATCHELF=<program> -DOBJCOPY=<program>
#       -DMACHINE=<x86_64|aarch64> -DCXX_RUNTIME=<libstdc++.so.6,libgcc_s.so.1> -DDEBUG_DIR=<dir>
#       [-DOBJDUMP=<program>] [-DREADELF=<program>] [-DLIBRARY_DIRS=<dir,dir>] [-DSCAN_DIR=<dir>]
#       [-DFFMPEG_DIR=<dir>] -P KelBundleRuntime.cmake
#
# Makes the player's folder self-contained: every library the player loads beyond the base system of
# an X11 desktop goes to <folder>/lib, the Qt plugins it loads to <folder>/lib/plugins (found through
# <folder>/qt.conf), libvlc's plugins to <folder>/lib/vlc/plugins (libvlc looks beside itself). The
# player carries DT_RPATH $ORIGIN/lib, which also serves every library and plugin loaded after it;
# copies that name search paths of their own get lib/ instead, so no system copy is preferred.
# The compiler's runtime goes to lib/cxx, off every search path: the launcher puts it in front only on
# a host whose own copy is older. The player's debug information goes to DEBUG_DIR (kelvora.debug, found
# by gdb through the player's debug link); nothing in the folder carries debug sections.
# FFMPEG_DIR/lib, when given, holds FFmpeg's libraries under the names the player was linked with (built
# by scripts/player-ffmpeg.sh from the same source): those are shipped instead of the system's, which
# need dozens of libraries the player never calls.
# A cross build passes its machine's binary tools (OBJDUMP, READELF) and library folders (LIBRARY_DIRS,
# searched after the loader's own list, whose files of another machine are passed over).
# Files already in place with the same time are not copied again; files no longer wanted are removed.
# Last, the folder check (KelCheckFolder.cmake) fails the build when the folder would not start on a
# supported desktop, and writes lib/host-libraries for the launcher.
cmake_minimum_required(VERSION 3.16)
foreach(var PLAYER QT_PLUGINS VLC_DIR PATCHELF OBJCOPY MACHINE CXX_RUNTIME DEBUG_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "KelBundleRuntime: ${var} not given")
  endif()
endforeach()
get_filename_component(folder "${PLAYER}" DIRECTORY)
set(lib "${folder}/lib")

# The Qt plugins the player loads: the X11 platform with its GLX integration, and the picture formats
# Qt does not read by itself (JPEG, GIF, WebP, TIFF, HEIF, AVIF, JPEG XL; PNG and BMP are built in).
set(qt_plugins
  platforms/libqxcb.so
  xcbglintegrations/libqxcb-glx-integration.so
  imageformats/libqjpeg.so
  imageformats/libqgif.so
  imageformats/libqwebp.so
  imageformats/libqtiff.so
  imageformats/kimg_heif.so
  imageformats/kimg_avif.so
  imageformats/kimg_jxl.so
  phonon4qt5_backend/phonon_vlc.so)

# libvlc's plugins for music: reading files, the containers and codecs of WAV, MP3, Ogg Vorbis,
# Ogg Opus and FLAC, the mixing and conversion chain, and output to PulseAudio or ALSA.
set(vlc_plugins
  access/libfilesystem_plugin.so
  stream_filter/libskiptags_plugin.so
  demux/libwav_plugin.so demux/libes_plugin.so demux/libogg_plugin.so demux/libflacsys_plugin.so
  codec/libaraw_plugin.so codec/libmpg123_plugin.so codec/libvorbis_plugin.so codec/libopus_plugin.so
  codec/libflac_plugin.so
  packetizer/libpacketizer_mpegaudio_plugin.so packetizer/libpacketizer_flac_plugin.so
  packetizer/libpacketizer_copy_plugin.so
  audio_mixer/libfloat_mixer_plugin.so audio_mixer/libinteger_mixer_plugin.so
  audio_filter/libaudio_format_plugin.so audio_filter/libspeex_resampler_plugin.so
  audio_filter/libugly_resampler_plugin.so audio_filter/libtrivial_channel_mixer_plugin.so
  audio_filter/libsimple_channel_mixer_plugin.so audio_filter/libremap_plugin.so
  audio_output/libpulse_plugin.so audio_output/libalsa_plugin.so)

# What the host provides is never shipped (kelhostlibraries.txt, read by the folder check too); the
# compiler's runtime goes to lib/cxx instead, which the launcher uses only where the host's is older.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/kelhostlibraries.txt" host_lines REGEX "^[^#]")
set(exclude "")
foreach(line ${host_lines})
  string(REGEX MATCH "^[^ \t]+" name "${line}")
  list(APPEND exclude "^(${name})$")
endforeach()

# Appends each named plugin of a folder to the list out; a missing one stops the build, since the
# folder would otherwise ship without it and fail only on the user's machine.
function(kel_append_plugins out kind dir)
  set(found ${${out}})
  foreach(p ${ARGN})
    if(NOT EXISTS "${dir}/${p}")
      message(FATAL_ERROR "KelBundleRuntime: the ${kind} plugin ${dir}/${p} is missing")
    endif()
    list(APPEND found "${dir}/${p}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(modules "")
kel_append_plugins(modules Qt "${QT_PLUGINS}" ${qt_plugins})
kel_append_plugins(modules VLC "${VLC_DIR}/plugins" ${vlc_plugins})

# The scan reads a copy of the player without its search path, so that every library resolves to
# the system's file, not to a copy an earlier run put in lib/ (both at once would conflict).
if(NOT SCAN_DIR)
  set(SCAN_DIR "${folder}.scan")
endif()
file(REMOVE_RECURSE "${SCAN_DIR}")
file(MAKE_DIRECTORY "${SCAN_DIR}")
get_filename_component(player_name "${PLAYER}" NAME)
set(scanned "${SCAN_DIR}/${player_name}")
file(COPY_FILE "${PLAYER}" "${scanned}")
# With FFMPEG_DIR the scan takes FFmpeg from copies of its libraries whose search path is their own
# folder (as in lib/ later), so that they find each other there and never the system's, and the
# scanned player's only search path is that folder.
set(ffmpeg_scan "")
if(FFMPEG_DIR)
  if(NOT EXISTS "${FFMPEG_DIR}/lib")
    message(FATAL_ERROR "KelBundleRuntime: FFmpeg's folder ${FFMPEG_DIR}/lib is missing")
  endif()
  set(ffmpeg_scan "${SCAN_DIR}/ffmpeg")
  file(MAKE_DIRECTORY "${ffmpeg_scan}")
  file(GLOB ffmpeg_libs "${FFMPEG_DIR}/lib/*.so.*")
  foreach(f ${ffmpeg_libs})
    get_filename_component(name "${f}" NAME)
    file(COPY_FILE "${f}" "${ffmpeg_scan}/${name}")
    execute_process(COMMAND "${PATCHELF}" --force-rpath --set-rpath "$ORIGIN" "${ffmpeg_scan}/${name}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "KelBundleRuntime: patchelf cannot change ${ffmpeg_scan}/${name}")
    endif()
    # The original's time: an unchanged library is not copied into lib/ again.
    execute_process(COMMAND touch -r "${f}" "${ffmpeg_scan}/${name}")
  endforeach()
  execute_process(COMMAND "${PATCHELF}" --force-rpath --set-rpath "${ffmpeg_scan}" "${scanned}"
                  RESULT_VARIABLE failed)
else()
  execute_process(COMMAND "${PATCHELF}" --remove-rpath "${scanned}" RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "KelBundleRuntime: patchelf cannot change ${scanned}")
endif()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "linux+elf")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
if(OBJDUMP)
  set(objdump "${OBJDUMP}")
else()
  find_program(objdump objdump REQUIRED)
endif()
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${objdump}")
string(REPLACE "," ";" LIBRARY_DIRS "${LIBRARY_DIRS}")
file(GET_RUNTIME_DEPENDENCIES
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  EXECUTABLES "${scanned}"
  MODULES ${modules}
  DIRECTORIES "${VLC_DIR}" ${LIBRARY_DIRS}
  PRE_EXCLUDE_REGEXES ${exclude})
if(unresolved)
  message(FATAL_ERROR "KelBundleRuntime: libraries not found: ${unresolved}")
endif()

# Wanted: relative path under lib/ -> source.
set(wanted "")
foreach(dep ${resolved})
  get_filename_component(name "${dep}" NAME)
  # FFmpeg's own libraries must all come from FFMPEG_DIR: one of them from the system would bring
  # its whole tail of libraries back, and two builds of one library cannot be mixed.
  string(FIND "${dep}" "${ffmpeg_scan}/" at)
  if(FFMPEG_DIR AND name MATCHES "^lib(avcodec|avformat|avutil|avfilter|avdevice|swscale|swresample|postproc)\\.so"
     AND NOT at EQUAL 0)
    message(FATAL_ERROR "KelBundleRuntime: ${dep} is not from ${FFMPEG_DIR}/lib")
  endif()
  list(APPEND wanted "${name}")
  set(source_${name} "${dep}")
endforeach()
foreach(p ${qt_plugins})
  list(APPEND wanted "plugins/${p}")
  set(source_plugins/${p} "${QT_PLUGINS}/${p}")
endforeach()
foreach(p ${vlc_plugins})
  list(APPEND wanted "vlc/plugins/${p}")
  set(source_vlc/plugins/${p} "${VLC_DIR}/plugins/${p}")
endforeach()
string(REPLACE "," ";" CXX_RUNTIME "${CXX_RUNTIME}")
foreach(runtime ${CXX_RUNTIME})
  get_filename_component(name "${runtime}" NAME)
  get_filename_component(real "${runtime}" REALPATH)
  if(NOT EXISTS "${real}")
    message(FATAL_ERROR "KelBundleRuntime: the compiler's runtime ${runtime} is missing")
  endif()
  list(APPEND wanted "cxx/${name}")
  set(source_cxx/${name} "${real}")
endforeach()
list(APPEND wanted "host-libraries")

foreach(rel ${wanted})
  set(source "${source_${rel}}")
  if(source STREQUAL "")
    continue()
  endif()
  set(target "${lib}/${rel}")
  get_filename_component(target_dir "${target}" DIRECTORY)
  if(EXISTS "${target}" AND NOT "${source}" IS_NEWER_THAN "${target}")
    continue()
  endif()
  # The real file under the name the loader asks for (sonames are links in the system).
  file(MAKE_DIRECTORY "${target_dir}")
  file(REMOVE "${target}")
  file(COPY_FILE "${source}" "${target}")
  execute_process(COMMAND "${PATCHELF}" --print-rpath "${target}" OUTPUT_VARIABLE rpath
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "KelBundleRuntime: patchelf cannot read ${target}")
  endif()
  if(NOT rpath STREQUAL "")
    # lib/ instead of the search path the file came with (such as PulseAudio's private folder): every
    # file it needs is shipped or the host's, found where the host keeps its libraries. As DT_RPATH,
    # so that the player's own path still counts.
    file(RELATIVE_PATH up "${target_dir}" "${lib}")
    set(origin "$ORIGIN")
    if(NOT up STREQUAL "")
      set(origin "$ORIGIN/${up}")
    endif()
    execute_process(COMMAND "${PATCHELF}" --force-rpath --set-rpath "${origin}" "${target}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "KelBundleRuntime: patchelf cannot change ${target}")
    endif()
  endif()
  # GLVND's libOpenGL.so.0 is not on every desktop (Debian's GLU asks for it); libGL.so.1 is, and
  # holds every GL function such a library calls.
  execute_process(COMMAND "${PATCHELF}" --print-needed "${target}" OUTPUT_VARIABLE needed)
  if(needed MATCHES "(^|\n)libOpenGL\.so\.0(\n|$)")
    execute_process(COMMAND "${PATCHELF}" --replace-needed libOpenGL.so.0 libGL.so.1 "${target}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "KelBundleRuntime: patchelf cannot change ${target}")
    endif()
  endif()
  # Debian's libraries come without debug sections; a library built here may not.
  execute_process(COMMAND "${OBJCOPY}" --strip-debug "${target}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "KelBundleRuntime: objcopy cannot strip ${target}")
  endif()
  # The source's time, so that an unchanged library is not copied again.
  execute_process(COMMAND touch -r "${source}" "${target}")
endforeach()

# What an earlier run shipped and no longer is wanted goes.
file(GLOB_RECURSE present RELATIVE "${lib}" "${lib}/*")
foreach(rel ${present})
  list(FIND wanted "${rel}" index)
  if(index LESS 0)
    file(REMOVE "${lib}/${rel}")
  endif()
endforeach()

file(WRITE "${folder}/qt.conf.part" "[Paths]\nPrefix = .\nPlugins = lib/plugins\n")
file(RENAME "${folder}/qt.conf.part" "${folder}/qt.conf")
file(REMOVE_RECURSE "${SCAN_DIR}")

# The player's debug information beside the build, a link to it in the player (gdb looks in the
# player's folder, in .debug/ below it and in its debug-file-directory: `set debug-file-directory`).
# A player stripped by an earlier run (this step also runs when only this script changed) keeps the
# debug file that run made.
if(NOT READELF)
  find_program(READELF NAMES readelf REQUIRED)
endif()
execute_process(COMMAND "${READELF}" --wide --section-headers "${PLAYER}" OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.debug_info")
  file(MAKE_DIRECTORY "${DEBUG_DIR}")
  set(debug "${DEBUG_DIR}/${player_name}.debug")
  execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${PLAYER}" "${debug}" RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND "${OBJCOPY}" --strip-debug --remove-section=.gnu_debuglink
                            "--add-gnu-debuglink=${debug}" "${PLAYER}" RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "KelBundleRuntime: objcopy cannot move the debug information of ${PLAYER}")
  endif()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -DFOLDER=${folder} -DMACHINE=${MACHINE} -DREADELF=${READELF}
                        -P "${CMAKE_CURRENT_LIST_DIR}/KelCheckFolder.cmake" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "KelBundleRuntime: the folder check failed (above)")
endif()
list(LENGTH wanted count)
message(STATUS "KelBundleRuntime: ${count} files in ${lib}")
