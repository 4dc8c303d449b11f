# Windows (i686 MinGW-w64) configuration. Needs the library prefix that
# tools/build-win-deps.sh prints (POLYGLADE_WIN_DEPS) and Debian's JUCE module sources.
#
# JUCE's Windows code needs small fixes to build with MinGW, crashes showing a window
# where DXGI is missing (Wine without OpenGL), and registers its windows under class
# names of its own; cmake/juce-mingw.patch changes all three. It is applied to a copy of
# the modules in the build folder, made anew whenever the patch changes.

set(POLYGLADE_WIN_DEPS "" CACHE PATH "Prefix printed by tools/build-win-deps.sh")
set(POLYGLADE_JUCE_SOURCE_MODULES "/usr/share/juce/modules" CACHE PATH
    "JUCE module sources (Debian's juce-modules-source)")
if(NOT POLYGLADE_WIN_DEPS OR NOT EXISTS "${POLYGLADE_WIN_DEPS}/.complete")
  message(FATAL_ERROR "POLYGLADE_WIN_DEPS must name the prefix that tools/build-win-deps.sh "
                      "prints (got '${POLYGLADE_WIN_DEPS}'); tools/build.sh win32 passes it.")
endif()

set(POLYGLADE_MINGW_ROOT "/usr/i686-w64-mingw32")

function(polyglade_patched_juce_modules out_var)
  set(patch_file "${CMAKE_SOURCE_DIR}/cmake/juce-mingw.patch")
  set(dest "${CMAKE_BINARY_DIR}/juce-modules")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
  file(MD5 "${patch_file}" patch_hash)
  set(stamp "${patch_hash} ${POLYGLADE_JUCE_SOURCE_MODULES} ${POLYGLADE_JUCE_MODULES}")
  if(EXISTS "${dest}/.polyglade-stamp")
    file(READ "${dest}/.polyglade-stamp" old_stamp)
    if(old_stamp STREQUAL stamp)
      set(${out_var} "${dest}" PARENT_SCOPE)
      return()
    endif()
  endif()

  find_program(POLYGLADE_PATCH patch REQUIRED)
  file(REMOVE_RECURSE "${dest}")
  foreach(m IN LISTS POLYGLADE_JUCE_MODULES)
    if(NOT EXISTS "${POLYGLADE_JUCE_SOURCE_MODULES}/${m}")
      message(FATAL_ERROR "JUCE module ${m} not found in ${POLYGLADE_JUCE_SOURCE_MODULES}")
    endif()
    file(COPY "${POLYGLADE_JUCE_SOURCE_MODULES}/${m}" DESTINATION "${dest}")
  endforeach()
  execute_process(
      COMMAND "${POLYGLADE_PATCH}" -p1 --batch --forward --no-backup-if-mismatch -i "${patch_file}"
      WORKING_DIRECTORY "${dest}"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake/juce-mingw.patch does not apply to ${POLYGLADE_JUCE_SOURCE_MODULES}:\n${output}")
  endif()
  file(WRITE "${dest}/.polyglade-stamp" "${stamp}")
  set(${out_var} "${dest}" PARENT_SCOPE)
endfunction()

# JUCE reads PNG and JPEG through the libraries built from Debian's sources; zlib is
# libz-mingw-w64-dev.
set(POLYGLADE_WIN_IMAGE_LIBS
    "${POLYGLADE_WIN_DEPS}/lib/libpng16.a"
    "${POLYGLADE_WIN_DEPS}/lib/libjpeg.a"
    "${POLYGLADE_MINGW_ROOT}/lib/libz.a")

polyglade_patched_juce_modules(polyglade_juce_modules)
polyglade_add_juce_library("${polyglade_juce_modules}")
# Also brings jpegint.h, which JUCE's loader for the system libjpeg includes.
target_include_directories(polyglade_juce SYSTEM PUBLIC "${POLYGLADE_WIN_DEPS}/include")

# The DLLs the program carries and loads at run time.
set(POLYGLADE_FRIBIDI_DLL "${POLYGLADE_WIN_DEPS}/bin/libfribidi-0.dll")
set(POLYGLADE_CURL_DLL "${POLYGLADE_WIN_DEPS}/bin/libcurl.dll")
foreach(lib fribidi curl)
  string(TOUPPER "${lib}" upper)
  file(GLOB implib "${POLYGLADE_WIN_DEPS}/lib/lib${lib}*.dll.a")
  if(NOT EXISTS "${POLYGLADE_${upper}_DLL}" OR NOT implib)
    message(FATAL_ERROR "${lib} DLL or import library missing in ${POLYGLADE_WIN_DEPS}")
  endif()
  add_library(Polyglade::${lib} SHARED IMPORTED GLOBAL)
  set_target_properties(Polyglade::${lib} PROPERTIES
      IMPORTED_LOCATION "${POLYGLADE_${upper}_DLL}" IMPORTED_IMPLIB "${implib}"
      INTERFACE_INCLUDE_DIRECTORIES "${POLYGLADE_WIN_DEPS}/include")
endforeach()

# Test programs and try_run run under Wine, in a prefix of this build folder; the
# DLLs from the library prefix are on Wine's search path.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/wine-run.sh"
    "--prefix" "${CMAKE_BINARY_DIR}/wineprefix" "--dll-dir" "${POLYGLADE_WIN_DEPS}/bin")

polyglade_windows_resource_script(POLYGLADE_WIN_RESOURCE_SCRIPT)
