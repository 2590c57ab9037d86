// The window's own terminate handler. libstdc++'s verbose one prints the
// uncaught exception's demangled type to a console the window does not have,
// and its demangler is 45 KB of a static Windows build. Defined here, in the
// program itself, the library's is never linked in.

#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
