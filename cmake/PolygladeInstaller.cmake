# Script mode (cmake -P), run by the win32 configuration's `installer` target: puts the
# program and what goes beside it into STAGE/Polyglade, lists those files as the
# uninstaller's lines, builds the NSIS installer and the portable zip into OUT_DIR.
#   -DFILES=<files and folders, |-separated> -DSTAGE= -DOUT_DIR= -DVERSION= -DNSI= -DICON= -DMAKENSIS=
#   [-DSTRIP=<strip program>]
foreach(var FILES STAGE OUT_DIR VERSION NSI ICON MAKENSIS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(payload "${STAGE}/Polyglade")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${payload}")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(item IN LISTS FILES)
  if(EXISTS "${item}")
    file(COPY "${item}" DESTINATION "${payload}")
  else()
    message(FATAL_ERROR "${item} is missing")
  endif()
endforeach()

# Debug information stays in the build folder.
if(STRIP)
  file(GLOB_RECURSE binaries "${payload}/*.exe" "${payload}/*.dll")
  foreach(b IN LISTS binaries)
    execute_process(COMMAND "${STRIP}" --strip-debug "${b}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "could not strip ${b}")
    endif()
  endforeach()
endif()

# Files deepest first, then their folders, so that RMDir finds them empty.
file(GLOB_RECURSE files RELATIVE "${payload}" "${payload}/*")
list(SORT files)
set(lines "")
set(dirs "")
foreach(f IN LISTS files)
  string(REPLACE "/" "\\" w "${f}")
  string(APPEND lines "  Delete \"$INSTDIR\\${w}\"\n")
  get_filename_component(d "${f}" DIRECTORY)
  while(d)
    list(APPEND dirs "${d}")
    get_filename_component(d "${d}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(d IN LISTS dirs)
  string(REPLACE "/" "\\" w "${d}")
  string(APPEND lines "  RMDir \"$INSTDIR\\${w}\"\n")
endforeach()
file(WRITE "${STAGE}/files.nsh" "${lines}")

file(MAKE_DIRECTORY "${OUT_DIR}")
set(setup "${OUT_DIR}/Polyglade-${VERSION}-setup.exe")
execute_process(COMMAND "${MAKENSIS}" -V2 -NOCD "-DVERSION=${VERSION}" "-DPROGRAM_DIR=${payload}"
                        "-DFILE_LIST=${STAGE}/files.nsh" "-DICON=${ICON}" "-DOUTFILE=${setup}" "${NSI}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result})")
endif()

set(zip "${OUT_DIR}/Polyglade-${VERSION}-portable.zip")
file(REMOVE "${zip}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip Polyglade
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the portable zip could not be made")
endif()
message(STATUS "${setup}\n   ${zip}")
