# polyglade_add_test_binary(name sources...): a GoogleTest binary registered with CTest.
# On Linux each test case is its own CTest test; under Wine, starting a process costs
# about a second, so there the binary is one CTest test.
# Binaries whose tests read the whole desktop's window stack, click on the screen, or
# inject keys and use the clipboard (the capture's) run alone: windows that parallel tests
# show would cover or catch what they look at, or take their keys.
set(POLYGLADE_DESKTOP_TEST_BINARIES test_app test_tray test_capture)
# Binaries whose tests start the real program: JUCE's single-instance lock is one file for
# the whole machine, so two of them at once would end each other's program at start.
set(POLYGLADE_PROGRAM_TEST_BINARIES test_app test_settingswindow test_update test_endtoend)

function(polyglade_add_test_binary name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${POLYGLADE_WARNINGS})
  target_link_libraries(${name} PRIVATE polyglade_test_support)
  if(WIN32)
    # Tests of the capture machinery load the hook library that the program carries.
    target_compile_definitions(${name} PRIVATE
        POLYGLADE_PICKHOOK_PATH="Z:$<TARGET_FILE:Pickhook>")
    add_dependencies(${name} Pickhook)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    if(name IN_LIST POLYGLADE_DESKTOP_TEST_BINARIES)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(name IN_LIST POLYGLADE_PROGRAM_TEST_BINARIES)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK polyglade-program)
    endif()
  else()
    set(serial FALSE)
    if(name IN_LIST POLYGLADE_DESKTOP_TEST_BINARIES)
      set(serial TRUE)
    endif()
    set(lock "")
    if(name IN_LIST POLYGLADE_PROGRAM_TEST_BINARIES)
      set(lock polyglade-program)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial}
                         RESOURCE_LOCK "${lock}")
  endif()
endfunction()
