/*
 * Pins down the HTML of report pages: escaping, query tables with their limits and breaks, image
 * and link lines, and saving. Table tests run a query through FinishQueryGrid first, because the
 * page is built from the finished grid, and collect the output in PageLines. Short outputs are
 * compared line by line; larger ones are read back by readTables, and shape can reduce a table to
 * its corner labels and size. Files are written only in the last test, in a temporary folder.
 */
#include "analysis/HtmlPage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/fixtures/report/ReportTestGrids.h"
#include "base/Errors.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using test::finishedQuery;
using test::gridQuery;

// ---- escaping ----

struct EscapeCase {
    const char *name;
    std::string in;
    std::string text;    // htmlEscape
    std::string target;  // htmlLinkTarget
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, TextAndLinkTarget)
{
    EXPECT_EQ(htmlEscape(GetParam().in), GetParam().text);
    EXPECT_EQ(htmlLinkTarget(GetParam().in), GetParam().target);
}

// Link targets encode '#', '?', '%' and ':' but leave blanks and bytes above 127 alone. An
// unencoded '#' or '?' would end the file name, and text before a ':' could be read as a scheme.
// Input that already looks like a character reference is not recognised, so its ampersand is
// escaped once more.
INSTANTIATE_TEST_SUITE_P(
    Html, Escaping,
    ::testing::Values(
        EscapeCase{"Plain", "Top_Pages.jpg", "Top_Pages.jpg", "Top_Pages.jpg"},
        EscapeCase{"Empty", "", "", ""},
        EscapeCase{"Markup", "<b>\"x\" & y</b>", "&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;",
                   "&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;"},
        EscapeCase{"ReferenceIsEscapedAgain", "&amp;", "&amp;amp;", "&amp;amp;"},
        EscapeCase{"FragmentQueryPercent", "a#b?c%d.htm", "a#b?c%d.htm", "a%23b%3Fc%25d.htm"},
        EscapeCase{"ColonIsNoScheme", "javascript:alert(1)b.htm", "javascript:alert(1)b.htm",
                   "javascript%3Aalert(1)b.htm"},
        EscapeCase{"EightBitBytesKept", "caf\xE9 \xC3\xA9", "caf\xE9 \xC3\xA9", "caf\xE9 \xC3\xA9"}),
    [](const auto &info) { return info.param.name; });

// ---- the tables ----

// A page read back: its tables, each a list of rows, each row its cells as "th:text" or "td:text".
using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// A line that fits no branch is reported, so stray output shows up. The checks are non-fatal, and
// what was read is still returned for comparison.
std::vector<Table> readTables(const PageLines &lines)
{
    std::vector<Table> tables;
    // Null outside a row, so a cell there ends in the failure branch. Adding a row can move the
    // earlier ones, which is why the pointer is taken again for a new row.
    Row *row = nullptr;
    bool open = false;
    for (const std::string &line : lines) {
        if (line == "<TABLE BORDER=1 WIDTH=\"100%\">") {
            EXPECT_FALSE(open) << "table opened twice";
            tables.emplace_back();
            open = true;
        } else if (line == "</TABLE><P><P>") {
            EXPECT_TRUE(open) << "table closed twice";
            open = false;
        } else if (line == "<TR>") {
            tables.back().emplace_back();
            row = &tables.back().back();
        } else if (line == "</TR>") {
            row = nullptr;
        } else if (row && line.size() >= 9 && line[0] == '<') {
            // An opening tag has 4 characters and a closing one 5, so 9 is the length of an empty
            // cell. A heading cell with Hour has 13, and its text is the 4 characters from
            // position 4.
            const std::string tag = line.substr(1, 2);
            EXPECT_EQ(line.substr(line.size() - 5), "</" + tag + ">") << line;
            row->push_back((tag == "TH" ? "th:" : "td:") + line.substr(4, line.size() - 9));
        } else {
            ADD_FAILURE() << "unexpected line " << line;
        }
    }
    EXPECT_FALSE(open) << "table left open";
    return tables;
}

// A table in short: "first row label .. last row label / rows x cells of the first row".
std::string shape(const Table &t)
{
    if (t.empty())
        return "empty";
    return t.front().front() + ".." + t.back().front() + "/" + std::to_string(t.size()) + "x" +
           std::to_string(t.front().size());
}

struct LimitCase {
    const char *name;
    int rows;
    int columns;   // 0: one break-down
    // Unset means no limit, unlike a set 0: a column limit of 0 gives a table without rows.
    std::optional<int> rowLimit;
    std::optional<int> colLimit;
    std::vector<std::string> tables;
};

class TableLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TableLimits, PrintedRowsColumnsAndBreaks)
{
    const LimitCase &c = GetParam();
    TQueryRecord rec = gridQuery(c.columns);
    // An unset limit is stored as 0, so the flag has to keep it from applying; otherwise the case
    // Columns30 would come out empty.
    rec.FirstOnlyTableTop = c.rowLimit.has_value();
    rec.FirstMaxTable = c.rowLimit.value_or(0);
    rec.SecondOnlyTableTop = c.colLimit.has_value();
    rec.SecondMaxTable = c.colLimit.value_or(0);
    auto q = finishedQuery(rec, c.rows, c.columns);
    PageLines lines;
    appendQueryTable(lines, rec, *q->aGrid);
    std::vector<std::string> shapes;
    for (const Table &t : readTables(lines))
        shapes.push_back(shape(t));
    EXPECT_EQ(shapes, c.tables);
}

// A row limit comes on top of the header and the empty-label row: limit 20 prints 22 rows, which
// include SubTotal with 19 data rows but not with 20. Without a limit, tables break after grid
// rows 25 and 50, so 60 data rows give 26, 1 + 25 and 1 + 12 rows. With 49, just SubTotal would
// follow row 50, and no break is made there. A table takes 25 columns beside the label, so 30
// columns give 26 and then 6 cells. With HugeLimits, adding the two extra rows in int would
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Html, TableLimits,
    ::testing::Values(
        LimitCase{"NoDataRowsLimit20", 0, 0, 20, std::nullopt, {"th:Domain..th:SubTotal/3x2"}},
        LimitCase{"Rows19Limit20", 19, 0, 20, std::nullopt, {"th:Domain..th:SubTotal/22x2"}},
        LimitCase{"Rows20Limit20", 20, 0, 20, std::nullopt, {"th:Domain..th:r020/22x2"}},
        LimitCase{"Rows30Limit20", 30, 0, 20, std::nullopt, {"th:Domain..th:r020/22x2"}},
        LimitCase{"Rows49", 49, 0, std::nullopt, std::nullopt, {"th:Domain..th:r024/26x2", "td:Domain..th:SubTotal/27x2"}},
        LimitCase{"Rows60", 60, 0, std::nullopt, std::nullopt,
                  {"th:Domain..th:r024/26x2", "td:Domain..th:r049/26x2", "td:Domain..th:SubTotal/13x2"}},
        LimitCase{"Columns30", 3, 30, std::nullopt, std::nullopt, {"th:Domain..th:SubTotal/6x26", "th:Domain..th:SubTotal/6x6"}},
        LimitCase{"Columns30Limit26", 3, 30, std::nullopt, 26,
                  {"th:Domain..th:SubTotal/6x26", "th:Domain..th:SubTotal/6x2"}},
        LimitCase{"ColumnLimit0", 3, 5, std::nullopt, 0, {"empty"}},
        LimitCase{"NegativeRowLimit", 5, 0, -7, std::nullopt, {"empty"}},
        LimitCase{"HugeLimits", 2, 2, 2147483647, 2147483647, {"th:Domain..th:SubTotal/5x3"}}),
    [](const auto &info) { return info.param.name; });

TEST(HtmlTable, OneBreakDownOnHourLineByLine)
{
    TQueryRecord rec;
    rec.Name = "By hour";
    rec.FirstBreakDown = "Hour";
    // By label 09 comes first; by total, 14 with its two hits would lead.
    rec.FirstSortByCount = 0;
    auto q = std::make_unique<TQueryObject>(rec);
    InitializeQuery(*q);
    for (const char *h : {"14", "09", "14"})
        DoQuery(*q, test::Rec{{fHour, h}}, 0);
    FinishQueryGrid(*q);
    PageLines lines;
    appendQuerySection(lines, rec, q->aGrid.get());
    // The grid's SubTotal column is not printed, just the SubTotal row, whose count is a heading
    // cell too. The empty-label row shrinks to a single cell.
    EXPECT_EQ(lines, (PageLines{"<B>Query: By hour</B><P><P>", "<TABLE BORDER=1 WIDTH=\"100%\">",
                                "<TR>", "<TH>Hour</TH>", "<TH>Hits</TH>", "</TR>",
                                "<TR>", "<TH></TH>", "</TR>",
                                "<TR>", "<TH>09:00</TH>", "<TD>1</TD>", "</TR>",
                                "<TR>", "<TH>14:00</TH>", "<TD>2</TD>", "</TR>",
                                "<TR>", "<TH>SubTotal</TH>", "<TH>3</TH>", "</TR>",
                                "</TABLE><P><P>"}));
}

TEST(HtmlTable, SixtyRowsRepeatTheHeaderInDataCellsAfterRows25And50)
{
    TQueryRecord rec = gridQuery(2);
    auto q = finishedQuery(rec, 60, 2);
    PageLines lines;
    appendQueryTable(lines, rec, *q->aGrid);
    const std::vector<Table> tables = readTables(lines);
    ASSERT_EQ(tables.size(), 3u);
    // Row r024 holds 24 in both columns, so a cell tells which row it came from, and the totals
    // are 1 + 2 + ... + 60 = 1830.
    EXPECT_EQ(tables[0].back(), (Row{"th:r024", "td:24", "td:24"}));
    EXPECT_EQ(tables[1].front(), (Row{"td:Domain", "td:c01", "td:c02"}));
    EXPECT_EQ(tables[1].back(), (Row{"th:r049", "td:49", "td:49"}));
    EXPECT_EQ(tables[2].front(), (Row{"td:Domain", "td:c01", "td:c02"}));
    EXPECT_EQ(tables[2].back(), (Row{"th:SubTotal", "th:1830", "th:1830"}));
}

TEST(HtmlTable, EmptyLabelRowAndEmptyFirstNameGiveOneEmptyHeaderCell)
{
    TQueryRecord rec = gridQuery(0);
    rec.FirstBreakDown = "";  // counts nothing; the header label is empty too
    auto q = std::make_unique<TQueryObject>(rec);
    InitializeQuery(*q);
    FinishQueryGrid(*q);
    PageLines lines;
    appendQueryTable(lines, rec, *q->aGrid);
    // A row with an empty label is cut to its label cell. Here that includes the header row, so
    // the count column gets no heading, while SubTotal has a label and keeps its 0.
    EXPECT_EQ(lines, (PageLines{"<TABLE BORDER=1 WIDTH=\"100%\">", "<TR>", "<TH></TH>", "</TR>", "<TR>",
                                "<TH></TH>", "</TR>", "<TR>", "<TH>SubTotal</TH>", "<TH>0</TH>", "</TR>",
                                "</TABLE><P><P>"}));
}

TEST(HtmlTable, EveryInsertedTextIsEscaped)
{
    TQueryRecord rec;
    rec.Name = "Q <\"&\">";
    rec.FirstBreakDown = "File";
    rec.SecondBreakDown = "Command";
    rec.FirstSortByCount = 0;
    auto q = std::make_unique<TQueryObject>(rec);
    InitializeQuery(*q);
    DoQuery(*q, test::Rec{{fFile, "<script>a&b\"</script>"}, {fCommand, "G\"<T>"}}, 0);
    FinishQueryGrid(*q);
    PageLines lines;
    appendQuerySection(lines, rec, q->aGrid.get());
    const std::string page = pageFileBytes(lines);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("<B>Query: Q &lt;&quot;&amp;&quot;&gt;</B><P><P>"), std::string::npos);
    EXPECT_NE(page.find("<TH>&lt;script&gt;a&amp;b&quot;&lt;/script&gt;</TH>"), std::string::npos);
    EXPECT_NE(page.find("<TH>G&quot;&lt;T&gt;</TH>"), std::string::npos);
    // Every '<' of the page starts one of the page's own tags.
    for (size_t i = page.find('<'); i != std::string::npos; i = page.find('<', i + 1)) {
        // Takes the text from '<' through the next '>'. A '<' that came unescaped from a label or
        // name would give something outside the list.
        const std::string tag = page.substr(i, page.find('>', i) - i + 1);
        EXPECT_TRUE(tag == "<B>" || tag == "</B>" || tag == "<P>" || tag == "<TR>" || tag == "</TR>" ||
                    tag == "<TH>" || tag == "</TH>" || tag == "<TD>" || tag == "</TD>" ||
                    tag == "<TABLE BORDER=1 WIDTH=\"100%\">" || tag == "</TABLE>")
            << tag;
    }

    // The date text is escaped like the name, and the count is printed in plain digits without
    // grouping.
    EXPECT_EQ(reportHeaderLines("R&D <x>", "1/2/26 \"x\"", 1234),
              (PageLines{"<B>Report: R&amp;D &lt;x&gt;</B><P>", "Report run on 1/2/26 &quot;x&quot;.<P><P>",
                         "1234 requests analyzed.<P><P>"}));
}

TEST(HtmlTable, TitleOnlyWithoutTableOutput)
{
    TQueryRecord rec = gridQuery(0);
    // The grid is finished and passed in as usual; this setting alone suppresses the table.
    rec.OutputTable = 0;
    auto q = finishedQuery(rec, 3, 0);
    PageLines lines;
    appendQuerySection(lines, rec, q->aGrid.get());
    EXPECT_EQ(lines, PageLines{"<B>Query: Grid</B><P><P>"});
}

// ---- image lines and the linked graph page ----

TEST(HtmlImages, LinesWithAndWithoutLinkedGraph)
{
    // The larger graph adds a b to the name: the report links to Top_Pagesb.htm, and that page
    // shows Top_Pagesb.jpg and links back to the report. The three functions must build matching
    // names, or the links lead nowhere.
    EXPECT_EQ(graphImageLines("Top_Pages", false), PageLines{"<P><P><IMG SRC=\"Top_Pages.jpg\"><P><P>"});
    EXPECT_EQ(graphImageLines("Top_Pages", true),
              (PageLines{"<A HREF = \"Top_Pagesb.htm\">Click here to see a larger graph.</A><P>",
                         "<P><A HREF=\"Top_Pagesb.htm\"><IMG SRC=\"Top_Pages.jpg\"></A></P>"}));
    EXPECT_EQ(linkedGraphBackLine("My Report"), "<A HREF=\"My Report.htm\">Go back to Report</A><P>");
    EXPECT_EQ(linkedGraphImageLine("Top_Pages"), "<P><P><IMG SRC=\"Top_Pagesb.jpg\"><P><P>");
    // Names that a browser would read specially are encoded, then escaped.
    EXPECT_EQ(graphImageLines("100%_<#1>", false), PageLines{"<P><P><IMG SRC=\"100%25_&lt;%231&gt;.jpg\"><P><P>"});
    EXPECT_EQ(linkedGraphBackLine("A&B?"), "<A HREF=\"A&amp;B%3F.htm\">Go back to Report</A><P>");
}

// ---- page files ----

TEST(HtmlFile, LinesEndInCrLfAndAFailedSaveKeepsTheEarlierFile)
{
    test::TempDir dir;
    const std::string path = dir.file("r.htm");
    // The last line gets its line end too, so an empty entry becomes a bare CR LF and an empty
    // list an empty file. Bytes are written as given: '<' is not escaped here, as that happens
    // when the lines are built.
    savePageFile(path, {"a", "", "\xE9<"});
    EXPECT_EQ(test::readFile(path), "a\r\n\r\n\xE9<\r\n");
    savePageFile(path, {});
    EXPECT_EQ(test::readFile(path), "");
    savePageFile(path, {"kept"});
    // A missing folder makes the save fail; it is not created on the way.
    EXPECT_THROW(savePageFile(dir.file("missing/r.htm"), {"x"}), FileError);
    // A folder in the way of the file: nothing is replaced.
    test::writeFile(dir.file("sub"), "");
    EXPECT_THROW(savePageFile(dir.file("sub/r.htm"), {"x"}), FileError);
    EXPECT_EQ(test::readFile(path), "kept\r\n");
}

} // namespace
} // namespace vantrel
