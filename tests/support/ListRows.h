#pragma once
// What a list of a window shows, for the window tests.
#include <QListWidget>

#include <string>
#include <vector>

#include "base/Text.h"

namespace vantrel::test {

// The rows of the list, top to bottom, as the stored 8-bit texts they show.
inline std::vector<std::string> rows(const QListWidget *list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(latin1Bytes(list->item(i)->text()));
    return out;
}

} // namespace vantrel::test
