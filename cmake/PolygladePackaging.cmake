# Windows: the NSIS installer and the portable zip (target `installer`, files in
# build/win32/packages), made by cmake/PolygladeInstaller.cmake. What goes beside the
# program is listed in POLYGLADE_WINDOWS_PAYLOAD (files or whole folders).
if(WIN32)
  find_program(POLYGLADE_MAKENSIS makensis)
  set(payload "$<TARGET_FILE:Polyglade>")
  set(payload_targets Polyglade)
  # The local service, where this configuration builds it, with its data folder and the
  # libcurl.dll it is linked to (the program writes its own copy into its documents folder,
  # which is not where the service is installed).
  if(TARGET polyglade-service)
    list(APPEND payload "$<TARGET_FILE:polyglade-service>" "$<TARGET_FILE_DIR:Polyglade>/data" "${POLYGLADE_CURL_DLL}")
    list(APPEND payload_targets polyglade-service)
  endif()
  set(POLYGLADE_WINDOWS_PAYLOAD "${payload}" CACHE INTERNAL "")
  if(POLYGLADE_MAKENSIS)
    add_custom_target(installer
        COMMAND "${CMAKE_COMMAND}" "-DFILES=$<JOIN:${POLYGLADE_WINDOWS_PAYLOAD},|>"
                "-DSTAGE=${CMAKE_BINARY_DIR}/packages/stage" "-DOUT_DIR=${CMAKE_BINARY_DIR}/packages"
                "-DVERSION=${POLYGLADE_VERSION_STRING}" "-DNSI=${CMAKE_SOURCE_DIR}/packaging/windows/Polyglade.nsi"
                "-DICON=${CMAKE_SOURCE_DIR}/src/resources/images/polyglade.ico" "-DMAKENSIS=${POLYGLADE_MAKENSIS}"
                "-DSTRIP=${CMAKE_STRIP}"
                -P "${CMAKE_SOURCE_DIR}/cmake/PolygladeInstaller.cmake"
        DEPENDS ${payload_targets} VERBATIM)
  endif()
  return()
endif()

# Installation and the Debian package (CPack: `cpack -G DEB` in the build folder, or the
# `package` target). Layout under /usr: the program in bin/, the local translation
# service in lib/polyglade/ (the program looks there when the service is not beside it),
# the desktop entry, the icon in the hicolor theme in every usual size, the AppStream
# metainfo and, in the documentation folder, the licence of the font the program carries.
# The settings file stays in the user's documents folder.

include(GNUInstallDirs)
# `cpack` installs what tools/test-package.sh built for it, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(POLYGLADE_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging/linux")
set(generated "${CMAKE_BINARY_DIR}/packaging")

install(TARGETS Polyglade RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS polyglade-service RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/polyglade)
install(FILES "${POLYGLADE_PACKAGING_DIR}/polyglade.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(VERSION "${POLYGLADE_VERSION_STRING}")
configure_file("${POLYGLADE_PACKAGING_DIR}/polyglade.metainfo.xml" "${generated}/polyglade.metainfo.xml" @ONLY)
install(FILES "${generated}/polyglade.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons rendered from the SVG source at build time (librsvg2-bin).
find_program(POLYGLADE_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg "${CMAKE_SOURCE_DIR}/src/resources/art/program_icon.svg")
set(icon_files "")
foreach(size 16 22 24 32 48 64 128 256)
  set(png "${generated}/icons/${size}/polyglade.png")
  add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${generated}/icons/${size}"
      COMMAND "${POLYGLADE_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${icon_svg}"
      DEPENDS "${icon_svg}" VERBATIM)
  list(APPEND icon_files "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(polyglade_icons ALL DEPENDS ${icon_files})
install(FILES "${icon_svg}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME polyglade.svg)

# Debian's documentation folder: copyright (with the font's licence), changelog.
set(font_dir "${CMAKE_SOURCE_DIR}/src/resources/fonts")
file(READ "${font_dir}/GUST-FONT-LICENSE.txt" gust)
string(REGEX REPLACE "\n$" "" gust "${gust}")
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" gust "${gust}")
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" gust "${gust}")
string(REPLACE "\n" "\n " gust " ${gust}")
set(GUST_LICENSE "${gust}")
configure_file("${POLYGLADE_PACKAGING_DIR}/copyright.in" "${generated}/copyright" @ONLY)
configure_file("${POLYGLADE_PACKAGING_DIR}/changelog.in" "${generated}/changelog" @ONLY)
# A native package: the changelog is changelog.gz. The manual page is gzipped the same way.
add_custom_command(OUTPUT "${generated}/changelog.gz" "${generated}/Polyglade.1.gz"
    COMMAND gzip -n -9 -c "${generated}/changelog" > "${generated}/changelog.gz"
    COMMAND gzip -n -9 -c "${POLYGLADE_PACKAGING_DIR}/Polyglade.1" > "${generated}/Polyglade.1.gz"
    DEPENDS "${generated}/changelog" "${POLYGLADE_PACKAGING_DIR}/Polyglade.1" VERBATIM)
add_custom_target(polyglade_changelog ALL DEPENDS "${generated}/changelog.gz" "${generated}/Polyglade.1.gz")
install(FILES "${generated}/Polyglade.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/polyglade)
install(FILES "${generated}/copyright" "${generated}/changelog.gz" DESTINATION ${docdir})
install(FILES "${font_dir}/GUST-FONT-LICENSE.txt" "${font_dir}/README-TeX-Gyre-Adventor.txt" DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME polyglade)
set(CPACK_PACKAGE_VENDOR "Polyglade developers")
set(CPACK_PACKAGE_VERSION "${POLYGLADE_VERSION_STRING}")
set(CPACK_PACKAGE_CONTACT "Polyglade developers <maintainers@users.noreply.c-seed-9204405f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "select-and-translate tool for the desktop")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "polyglade_${POLYGLADE_VERSION_STRING}_amd64")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line; this is the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Select text in any application, tap a hotkey, and read the translation in a
bubble beside the pointer, or have it replace the selection. Polyglade lives in
the notification area and speaks 52 interface languages.
.
It translates offline through its own local service: Apertium for sentences
and FreeDict dictionaries for single words.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries loaded at run time, which the computed dependencies cannot see: libcurl and
# FriBidi by the program, the X extensions by JUCE.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl3-gnutls, libfribidi0, libxcursor1, libxinerama1, libxrandr2, libxrender1")
# The translation engines' data and the fonts for every interface language
# (tools/packages/service.list and fonts.list name the same packages).
file(STRINGS "${CMAKE_SOURCE_DIR}/tools/packages/service.list" service_packages REGEX "^(apertium|dict-freedict)")
list(REMOVE_ITEM service_packages apertium-apy)
list(PREPEND service_packages apertium)
list(REMOVE_DUPLICATES service_packages)
list(APPEND service_packages fonts-dejavu-core fonts-noto-core fonts-noto-cjk)
list(JOIN service_packages ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
include(CPack)
