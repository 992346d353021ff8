#pragma once
// Failures raised as exceptions: they end the current handler and are shown by the application's
// error report (see base/Messages.h). The message is the text the user sees.
#include <stdexcept>
#include <string>

namespace vantrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number or date in a CLOG line that does not convert ("'x' is not a valid integer value").
class ConversionError : public Error {
public:
    using Error::Error;
};

// A file that cannot be opened, read or written.
class FileError : public Error {
public:
    using Error::Error;
};

// The log table engine refused an operation (a damaged or foreign table file, a failed write).
class TableError : public Error {
public:
    using Error::Error;
};

} // namespace vantrel
