/*
 * Builds report and linked graph pages as lists of text lines, then joins the lines into bytes and
 * saves them. Variable text is escaped at the moment it is placed in a line, so a PageLines list
 * already holds finished markup and must not be escaped again. A query section appends its title
 * and, when the query wants one and a grid exists, its table to the caller's list. Saving runs the
 * joined bytes through writePageFile inside saveAtomically.
 */
#include "analysis/HtmlPage.h"

#include <algorithm>

#include <QString>

#include "analysis/OutputLimits.h"
#include "analysis/QueryGrid.h"
#include "analysis/QueryObject.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"

namespace vantrel {

namespace {

constexpr int kColumnsPerBlock = 25;
constexpr int kRowsPerBreak = 25;
constexpr std::string_view kTableOpen = "<TABLE BORDER=1 WIDTH=\"100%\">";
constexpr std::string_view kTableClose = "</TABLE><P><P>";

// Puts one cell on one line. The tag goes in unescaped, so it must be a fixed name such as TH; the
// 5 extra characters reserved are the brackets and the slash, and escaping can still grow the line
// beyond that.
std::string element(std::string_view tag, std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 2 * tag.size() + 5);
    line += '<';
    line += tag;
    line += '>';
    line += htmlEscape(text);
    line += "</";
    line += tag;
    line += '>';
    return line;
}

} // namespace

// One pass over the input, so the ampersand of an entity just added is not escaped again. Single
// quotes stay as they are, so an attribute holding the result needs double quotes.
std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string htmlLinkTarget(std::string_view fileName)
{
    // A single pass keeps the percent sign of a code just added from being encoded again: a#5%
    // becomes a%235%25.
    std::string encoded;
    encoded.reserve(fileName.size());
    for (char ch : fileName) {
        switch (ch) {
        case '%': encoded += "%25"; break;
        case '#': encoded += "%23"; break;
        case '?': encoded += "%3F"; break;
        case ':': encoded += "%3A"; break;
        case '\\': encoded += "%5C"; break;  // a browser reads it as a separator
        default: encoded += ch;
        }
    }
    return htmlEscape(encoded);
}

PageLines reportHeaderLines(std::string_view reportName, std::string_view dateText, int64_t records)
{
    return {
        "<B>Report: " + htmlEscape(reportName) + "</B><P>",
        "Report run on " + htmlEscape(dateText) + ".<P><P>",
        htmlEscape(std::to_string(records)) + " requests analyzed.<P><P>",
    };
}

std::string queryTitleLine(std::string_view queryName)
{
    return "<B>Query: " + htmlEscape(queryName) + "</B><P><P>";
}

void appendQueryTable(PageLines &lines, const TQueryRecord &query, const QueryGrid &grid)
{
    const int64_t rc = grid.rowCount();
    const int64_t lastRow = lastTableRow(grid, query);
    const int64_t lastCol = lastTableColumn(grid, query);

    const std::string firstName = grid.cell(0, 0);
    lines.emplace_back(kTableOpen);
    // Wide grids are split into tables of 25 columns, each repeating the labels of column 0: with
    // lastCol 60 the blocks are 1..25, 26..50 and 51..60. With lastCol 0 the loop is skipped and
    // an empty table remains.
    for (int64_t from = 1; from <= lastCol; from += kColumnsPerBlock) {
        const int64_t to = std::min<int64_t>(lastCol, from + kColumnsPerBlock - 1);
        if (from > 1) {
            lines.emplace_back(kTableClose);
            lines.emplace_back(kTableOpen);
        }
        for (int64_t r = 0; r <= lastRow; ++r) {
            const int row = int(r);
            const std::string label = grid.cell(0, row);
            lines.emplace_back("<TR>");
            lines.push_back(element("TH", label));
            // A row without a label gets its empty heading cell and no data cells.
            if (!label.empty()) {
                // The last grid row holds the totals; it is reached only when the row limit does
                // not cut it off.
                const bool headerCells = r == 0 || r == rc - 1;
                for (int64_t c = from; c <= to; ++c)
                    lines.push_back(element(headerCells ? "TH" : "TD", grid.cell(int(c), row)));
            }
            lines.emplace_back("</TR>");
            // Long tables restart after rows 25, 50 and so on, repeating row 0 as ordinary cells,
            // but only if at least two rows still follow: lastRow 27 breaks after row 25, lastRow
            // 26 does not.
            if (r != 0 && r % kRowsPerBreak == 0 && r < lastRow - 1) {
                lines.emplace_back(kTableClose);
                lines.emplace_back(kTableOpen);
                lines.emplace_back("<TR>");
                lines.push_back(element("TD", firstName));
                if (!firstName.empty())
                    for (int64_t c = from; c <= to; ++c)
                        lines.push_back(element("TD", grid.cell(int(c), 0)));
                lines.emplace_back("</TR>");
            }
        }
    }
    lines.emplace_back(kTableClose);
}

void appendQuerySection(PageLines &lines, const TQueryRecord &query, const QueryGrid *grid)
{
    lines.push_back(queryTitleLine(query.Name));
    if (isOn(query.OutputTable) && grid)
        appendQueryTable(lines, query, *grid);
}

PageLines graphImageLines(std::string_view fileBase, bool linkedGraph)
{
    // The suffix is joined on before encoding, so the whole file name is treated alike. The small
    // image has no "b"; the linked page and its large image do.
    const std::string page = htmlLinkTarget(std::string(fileBase) + "b.htm");
    const std::string image = htmlLinkTarget(std::string(fileBase) + ".jpg");
    if (linkedGraph)
        return {
            "<A HREF = \"" + page + "\">Click here to see a larger graph.</A><P>",
            "<P><A HREF=\"" + page + "\"><IMG SRC=\"" + image + "\"></A></P>",
        };
    return {"<P><P><IMG SRC=\"" + image + "\"><P><P>"};
}

std::string linkedGraphBackLine(std::string_view pageName)
{
    return "<A HREF=\"" + htmlLinkTarget(std::string(pageName) + ".htm") + "\">Go back to Report</A><P>";
}

std::string linkedGraphImageLine(std::string_view fileBase)
{
    return "<P><P><IMG SRC=\"" + htmlLinkTarget(std::string(fileBase) + "b.jpg") + "\"><P><P>";
}

std::string pageFileBytes(const PageLines &lines)
{
    // Counts the exact size first, with 2 bytes per line for CR LF, so the result is allocated
    // once.
    size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string &line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void writePageFile(QIODevice &device, const PageLines &lines) { writeAll(device, pageFileBytes(lines)); }

void savePageFile(const std::string &path, const PageLines &lines)
{
    saveAtomically(path, [&](QIODevice &device) { writePageFile(device, lines); });
}

} // namespace vantrel
