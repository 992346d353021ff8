#pragma once
// The lines of a report page and of a linked graph page: the run's header lines, each query's title
// line and table, the image lines, the linked graph page, and saving a page as a file.
//
// Every text taken from a name, a grid cell, a date or a count goes through htmlEscape, so nothing a
// log record holds (labels come from remote clients) becomes markup. File names inside links and image
// sources go through htmlLinkTarget, which also percent-encodes the characters a browser would read as
// the start of a fragment, a query or an escape, or as the end of a scheme.
//
// Pages are HTML fragments (no HTML, HEAD or BODY element), one text line per page line, each ended by
// CR LF, 8-bit text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace vantrel {

class QueryGrid;
struct TQueryRecord;

// The page text: the lines in the order they were appended.
using PageLines = std::vector<std::string>;

// text with &, <, > and " replaced by &amp; &lt; &gt; &quot;.
std::string htmlEscape(std::string_view text);

// A file name as the target of a link or the source of an image: "%", "#", "?" and ":" become %25,
// %23, %3F and %3A (so the browser looks for exactly that file), then the result is escaped.
std::string htmlLinkTarget(std::string_view fileName);

// "<B>Report: name</B><P>", "Report run on date.<P><P>", "N requests analyzed.<P><P>".
PageLines reportHeaderLines(std::string_view reportName, std::string_view dateText, int64_t records);

// "<B>Query: name</B><P><P>".
std::string queryTitleLine(std::string_view queryName);

// The table of a finished grid under the query's row and column limits, appended to lines.
void appendQueryTable(PageLines &lines, const TQueryRecord &query, const QueryGrid &grid);

// A query's section: its title line, and its table when the query outputs one (and has a grid).
void appendQuerySection(PageLines &lines, const TQueryRecord &query, const QueryGrid *grid);

// The image lines of a query's graph (fileBase is StripSpaces of the query name): two lines with a
// linked graph, one without.
PageLines graphImageLines(std::string_view fileBase, bool linkedGraph);

// Line 1 of a linked graph page: the link back to the page pageName + ".htm".
std::string linkedGraphBackLine(std::string_view pageName);
// Line 2 of a linked graph page: the large image fileBase + "b.jpg".
std::string linkedGraphImageLine(std::string_view fileBase);

// The bytes of a page file: every line followed by CR LF.
std::string pageFileBytes(const PageLines &lines);

// Writes the page file's bytes to the device; throws FileError when it takes less.
void writePageFile(QIODevice &device, const PageLines &lines);

// Saves the lines as the page file at path, created or replaced (saveAtomically). Throws FileError
// naming the path.
void savePageFile(const std::string &path, const PageLines &lines);

} // namespace vantrel
