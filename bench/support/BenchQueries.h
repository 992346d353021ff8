#pragma once
// The eight typical queries of the report benchmarks: hits by date and by hour (alphabetical), the top
// 20 client domains and files, directories, status codes, top-level domains, and weekday by hour.
#include <vector>

#include "analysis/QueryObject.h"

namespace vantrel::bench {

inline std::vector<TQueryRecord> eightQueries()
{
    const auto query = [](const char *name, const char *first, const char *second, bool byCount) {
        TQueryRecord r;
        r.Name = name;
        r.FirstBreakDown = first;
        r.SecondBreakDown = second;
        r.FirstSortByCount = r.SecondSortByCount = byCount ? 1 : 0;
        return r;
    };
    TQueryRecord domain = query("Domain top 20", "Domain", "", true);
    TQueryRecord file = query("File top 20", "File", "", true);
    domain.FirstMaxTable = file.FirstMaxTable = 20;
    return {query("Date", "Date", "", false), query("Hour", "Hour", "", false), domain, file,
            query("Directory", "Directory", "", true), query("Code", "Code", "", true),
            query("DomExt", "DomExt", "", true), query("DayOfWeek by Hour", "DayOfWeek", "Hour", false)};
}

} // namespace vantrel::bench
