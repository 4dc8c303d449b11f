# Sanitizer builds of the Linux tests (tools/build.sh linux-asan | linux-tsan):
# POLYGLADE_SANITIZE=address builds the program, its tests and JUCE's core modules with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer; =thread with ThreadSanitizer. Every report
# ends the process with an error, so a test that trips one fails.
set(POLYGLADE_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE POLYGLADE_SANITIZE PROPERTY STRINGS "" address thread)

# The test folders (tests/<name>) each build runs. Under AddressSanitizer: every unit test
# of the core, the service and the X11 glue; the end-to-end tests that drive editors run
# in the ordinary build only. Under ThreadSanitizer: the tests of the threads, namely the
# translation worker, the capture's watchdog and the service.
if(POLYGLADE_SANITIZE STREQUAL "address")
  set(POLYGLADE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
  set(POLYGLADE_SANITIZER_TEST_DIRS app build capture catalog i18n localservice presentation
      resources service settings settingswindow translation tray update)
elseif(POLYGLADE_SANITIZE STREQUAL "thread")
  set(POLYGLADE_SANITIZER_FLAGS -fsanitize=thread)
  set(POLYGLADE_SANITIZER_TEST_DIRS capture translation service)
elseif(POLYGLADE_SANITIZE)
  message(FATAL_ERROR "POLYGLADE_SANITIZE must be address or thread, not ${POLYGLADE_SANITIZE}")
endif()

if(POLYGLADE_SANITIZE AND WIN32)
  message(FATAL_ERROR "Sanitizer builds are Linux builds")
endif()
# -O1 keeps the reports' stacks readable and the instrumented build quick to compile.
set(POLYGLADE_SANITIZER_COMPILE_OPTIONS ${POLYGLADE_SANITIZER_FLAGS} -fno-omit-frame-pointer -O1)

# JUCE's modules that hold threads, locks, events, strings, files and the message queue are
# instrumented (JUCE's threads are detached and hand over through atomics, which only
# instrumented code shows to ThreadSanitizer). Its graphics and window modules are compiled
# exactly as in the ordinary build, so that the compiler cache serves them from there: they
# are most of JUCE's compile time, and the program's own drawing and window code that calls
# them is still instrumented. The JUCE readers of outside input are covered by the fuzz
# targets, which instrument juce_core too.
set(POLYGLADE_SANITIZED_JUCE_MODULES juce_core juce_events juce_data_structures juce_cryptography)

# Called once the JUCE library exists: everything defined after it is instrumented.
macro(polyglade_sanitize_following_targets)
  if(POLYGLADE_SANITIZE STREQUAL "address")
    add_compile_options(${POLYGLADE_SANITIZER_COMPILE_OPTIONS})
    add_link_options(${POLYGLADE_SANITIZER_FLAGS})
  elseif(POLYGLADE_SANITIZE STREQUAL "thread")
    add_compile_options(${POLYGLADE_SANITIZER_COMPILE_OPTIONS}
        "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/sanitizers/ThreadSanitizerClockLock.h>")
    add_link_options(${POLYGLADE_SANITIZER_FLAGS})
  endif()
endmacro()

# Every program of a sanitizer build carries the runtime options and the suppressions
# (cmake/sanitizers/SanitizerDefaults.cpp), so that the programs the tests start (the
# service, the updater, the program itself) report exactly like the tests.
function(polyglade_add_sanitizer_defaults dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/sanitizers/SanitizerDefaults.cpp")
    endif()
  endforeach()
  set_source_files_properties("${CMAKE_SOURCE_DIR}/cmake/sanitizers/SanitizerDefaults.cpp" DIRECTORY "${dir}"
      PROPERTIES COMPILE_DEFINITIONS "POLYGLADE_SANITIZER_FILES=\"${CMAKE_SOURCE_DIR}/cmake/sanitizers\"")
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    polyglade_add_sanitizer_defaults("${subdir}")
  endforeach()
endfunction()
