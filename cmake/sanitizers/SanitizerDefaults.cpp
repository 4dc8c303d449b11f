// Runtime options and suppressions of the sanitizer builds, linked into every program of
// those builds (cmake/PolygladeSanitizers.cmake). The runtimes ask for them at start;
// ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS still override them by hand.

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
           ":check_initialization_order=1:strict_init_order=1";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options()
{
    // halt_on_error: the few checks built recoverable (so that a suppression can pass
    // over them) still end the process when not suppressed.
    return "print_stacktrace=1:halt_on_error=1:suppressions=" POLYGLADE_SANITIZER_FILES "/ubsan.supp";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // Fontconfig keeps its configuration and caches for the life of the process and holds
    // some of them only as offsets into its cache blocks, which the leak checker cannot
    // follow; the program's own patterns and font sets are destroyed by the program.
    return "leak:libfontconfig.so\n";
}

__attribute__((visibility("default"), used)) const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:history_size=4";
}

__attribute__((visibility("default"), used)) const char* __tsan_default_suppressions()
{
    // Debian's cpp-httplib is not instrumented: the fast path of its function-local statics
    // (the regular expressions it builds once) reads the guard without a call ThreadSanitizer
    // sees, so two of its threads using such a regular expression look like a race. Only
    // accesses the library's own code makes (called_from_lib) and the standard regular
    // expression code are passed over; the service's own regular expressions (the in-process
    // routing) are built once and only read after, and its handlers' accesses are still checked.
    // The TLS libraries (GnuTLS under libcurl, OpenSSL under the HTTP library's test server)
    // are not instrumented either: a descriptor number one of them closes and the other opens
    // again looks like a race on the descriptor, with no access of the program's own between.
    return "called_from_lib:libcpp-httplib.so\n"
           "race:libgnutls.so\n"
           "race:libcrypto.so\n"
           "race:regex_compiler.h\n"
           "race:regex_executor.tcc\n"
           "race:regex_executor.h\n"
           "race:bits/regex.h\n";
}
}
