# Compiles the JUCE modules the program uses once, into one static library that the
# program and every test binary link. Compiling them inside each target would cost
# minutes per target.

set(POLYGLADE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_cryptography
    juce_graphics juce_gui_basics juce_gui_extra)

function(polyglade_add_juce_library modules_dir)
  set(sources "")
  set(defs JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=1
           JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISPLAY_SPLASH_SCREEN=0
           JUCE_REPORT_APP_USAGE=0 JUCE_MODAL_LOOPS_PERMITTED=1
           JUCE_STRICT_REFCOUNTEDPOINTER=1 JUCE_USE_XRANDR=1 JUCE_USE_XINERAMA=1
           JUCE_USE_XSHM=1 JUCE_USE_XRENDER=1 JUCE_USE_XCURSOR=1)
  foreach(m IN LISTS POLYGLADE_JUCE_MODULES)
    list(APPEND sources "${modules_dir}/${m}/${m}.cpp")
    list(APPEND defs JUCE_MODULE_AVAILABLE_${m}=1)
  endforeach()
  add_library(polyglade_juce STATIC ${sources})
  # The modules a sanitizer build instruments (cmake/PolygladeSanitizers.cmake).
  if(POLYGLADE_SANITIZED_JUCE_MODULES)
    foreach(m IN LISTS POLYGLADE_SANITIZED_JUCE_MODULES)
      set_source_files_properties("${modules_dir}/${m}/${m}.cpp" PROPERTIES
          COMPILE_OPTIONS "${POLYGLADE_SANITIZER_COMPILE_OPTIONS}")
    endforeach()
  endif()
  target_include_directories(polyglade_juce SYSTEM PUBLIC "${modules_dir}")
  target_compile_definitions(polyglade_juce PUBLIC ${defs}
      $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1> $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1 _NDEBUG=1>)
  target_compile_features(polyglade_juce PUBLIC cxx_std_20)
  if(WIN32)
    target_compile_definitions(polyglade_juce PUBLIC _WIN32_WINNT=0x0601 WINVER=0x0601
        UNICODE _UNICODE JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0)
    target_compile_options(polyglade_juce PRIVATE -Wa,-mbig-obj -w)
    target_link_libraries(polyglade_juce PUBLIC ${POLYGLADE_WIN_IMAGE_LIBS}
        winmm ws2_32 wininet version ole32 oleaut32 imm32 comdlg32 shlwapi rpcrt4
        uuid shell32 gdi32 user32 kernel32 comctl32 dwmapi dxgi d2d1 dwrite wsock32)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(POLYGLADE_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
    pkg_check_modules(POLYGLADE_X11 REQUIRED IMPORTED_TARGET x11 xext)
    # Debian's JUCE is built without its bundled image and zlib code.
    pkg_check_modules(POLYGLADE_IMAGES REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    target_compile_definitions(polyglade_juce PUBLIC JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0 JUCE_INCLUDE_ZLIB_CODE=0)
    # JUCE's ListenerList trips GCC 12's -Wdangling-pointer; silence it for JUCE only.
    target_compile_options(polyglade_juce PRIVATE -Wno-dangling-pointer -w)
    target_link_libraries(polyglade_juce PUBLIC PkgConfig::POLYGLADE_FREETYPE
        PkgConfig::POLYGLADE_IMAGES PkgConfig::POLYGLADE_X11 rt dl pthread)
  endif()
endfunction()
