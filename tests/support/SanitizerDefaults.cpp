// Options of the sanitizers, built into every test program so that they hold however it is started.
extern "C" {

const char *__asan_default_options() { return "detect_leaks=1:abort_on_error=0:strict_string_checks=1"; }

const char *__ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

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
