#pragma once
// The logic behind the log table view: the record status line and the column sizing of the grid.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

class LogTable;

inline constexpr int kGridPixelsPerChar = 7;

// "Rec #:17  (250/1000 selected)": the current record number, the records under the filter and all
// records of the file.
std::string recordStatusText(int64_t recNo, int64_t filtered, int64_t total);
std::string recordStatusText(const LogTable &table);

// Pixel widths of the grid's columns, one per field of the open table (none when it is closed): each
// column is as wide as the longer of one and a half times its title and the longest non-null value of
// the first three records under the filter. The table is left where the sampling of the last field
// stopped (the fourth record under the filter, or the last when fewer pass). Each field's sampling runs
// with the bound controls suspended.
std::vector<int> gridColumnWidths(LogTable &table);

} // namespace vantrel
