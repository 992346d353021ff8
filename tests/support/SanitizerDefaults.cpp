// Options of the sanitizers, built into every test program so that they hold however it is started.
extern "C" {

const char *__asan_default_options() { return "detect_leaks=1:abort_on_error=0:strict_string_checks=1"; }

const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// ThreadSanitizer: a report fails the test. Qt is not built with the sanitizer, so the memory that its
// own worker threads (the image conversions' thread pool) allocate and free is seen without the
// synchronisation Qt does in between: the sanitizer ignores what Qt's libraries call, and nothing else.
const char *__tsan_default_options() { return "halt_on_error=0:exitcode=66:second_deadlock_stack=1"; }

const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n";
}

// Allocations that libraries below us keep for the life of the process.
const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libgio\n"
           "leak:libQt6Gui\n"
           "leak:libQt6DBus\n";
}

}
