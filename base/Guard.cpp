/*
 * Turns a caught exception into text by rethrowing it, so that the order of the catch clauses
 * picks the wording.
 */
#include "base/Guard.h"

#include <new>
#include <stdexcept>

namespace vantrel {

std::string describeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return "Out of memory";
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
    }
    return "Unexpected error";
}

} // namespace vantrel
