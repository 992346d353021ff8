#pragma once
// An opener standing in for the desktop's xdg-open, first on PATH for its lifetime: it waits the given
// time, writes its argument to a file and ends with the given status.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace vantrel::test {

class FakeOpener {
public:
    explicit FakeOpener(int status, const char *delaySeconds = "0")
    {
        const std::string script = dir_.file("xdg-open");
        writeFile(script, std::string("#!/bin/sh\nsleep ") + delaySeconds + "\nprintf '%s' \"$1\" > '" +
                              dir_.file("opened") + "'\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char *path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", oldPath_.c_str(), 1); }
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    // The argument the opener was given, or "(not run)".
    std::string opened() const
    {
        return std::filesystem::exists(dir_.file("opened")) ? readFile(dir_.file("opened")) : "(not run)";
    }

private:
    TempDir dir_;
    std::string oldPath_;
};

} // namespace vantrel::test
