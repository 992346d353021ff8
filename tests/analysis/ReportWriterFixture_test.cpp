// The eight-query report over a small log from the log generator (plus a few hand-written lines whose
// paths hold markup characters): the page must come out byte for byte as the fixture holds it, the
// linked graph pages likewise, and every image at its size.
//
// After a deliberate change of the page format, VANTREL_UPDATE_FIXTURES=1 rewrites the fixture page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImageReader>

#include "analysis/ReportPass.h"
#include "analysis/ReportWriter.h"
#include "base/Clock.h"
#include "analysis/fixtures/report/EightQueryReport.h"
#include "analysis/fixtures/report/ReportTestGrids.h"
#include "logs/ClogImport.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// The pass counting on the calling thread alone, and on four threads (the small table split as a large
// one is): the same page.
struct Counting {
    const char *name;
    int threads;
};

class EightQueryReport : public testing::TestWithParam<Counting> {
protected:
    void SetUp() override { ReportPass::setDefaultThreads(GetParam().threads, 0); }
    void TearDown() override { ReportPass::setDefaultThreads(0); }
};

TEST_P(EightQueryReport, PageByteForByteAndImageSizes)
{
    if (!test::ensureGuiApplication())
        GTEST_SKIP() << "another test made a non-GUI application object";
    test::TempDir dir;
    LogTable table;
    ImportCLOGFile(table, test::fixturePath("analysis/fixtures/report/access.log"), dir.file("log.dbf"));
    ASSERT_TRUE(table.isOpen());
    ASSERT_EQ(table.count(), 2080);

    std::vector<std::unique_ptr<TQueryObject>> copies;
    std::vector<TQueryObject *> list;
    for (const TQueryRecord &r : test::eightQueryReport())
        list.push_back(copies.emplace_back(std::make_unique<TQueryObject>(r)).get());
    ReportOutput output;
    const FixedClock fixed(QDate(2026, 12, 24));
    ReportRunSettings settings;
    settings.reportName = "Eight Queries";
    settings.outDir = dir.file("Eight Queries");
    ASSERT_EQ(writeReportRun(output, table, list, settings), 8u);

    const std::string out = dir.file("Eight Queries") + "/";
    const std::string page = test::readFile(out + "Eight Queries.htm");
    const std::string fixture = test::fixturePath("analysis/fixtures/report/eight_queries.htm");
    if (qEnvironmentVariableIntValue("VANTREL_UPDATE_FIXTURES") == 1)
        test::writeFile(fixture, page);
    EXPECT_EQ(page, test::readFile(fixture));
    EXPECT_EQ(page.find("<script>"), std::string::npos);

    EXPECT_EQ(test::readFile(out + "Top_Filesb.htm"),
              "<A HREF=\"Eight Queries.htm\">Go back to Report</A><P>\r\n<P><P><IMG SRC=\"Top_Filesb.jpg\"><P><P>\r\n");
    EXPECT_EQ(test::readFile(out + "Weekly_Hits_by_Statusb.htm"),
              "<A HREF=\"Eight Queries.htm\">Go back to Report</A><P>\r\n"
              "<P><P><IMG SRC=\"Weekly_Hits_by_Statusb.jpg\"><P><P>\r\n");

    struct Image {
        std::string file;
        QSize size;
    };
    const std::vector<Image> images{
        {"Hits_by_Hour.jpg", {600, 360}},          {"Top_Files.jpg", {600, 400}},
        {"Top_Filesb.jpg", {1000, 700}},           {"Bytes_by_Day_of_Week.jpg", {520, 380}},
        {"Status_Codes_by_Month.jpg", {640, 420}}, {"Client_Domains.jpg", {480, 400}},
        {"Commands.jpg", {420, 340}},              {"Directories_by_Status.jpg", {700, 450}},
        {"Weekly_Hits_by_Status.jpg", {700, 400}}, {"Weekly_Hits_by_Statusb.jpg", {1200, 800}},
    };
    std::vector<std::string> listed;
    for (const Image &image : images) {
        QImageReader reader(QString::fromStdString(out + image.file));
        EXPECT_EQ(reader.format(), "jpeg") << image.file;
        EXPECT_EQ(reader.size(), image.size) << image.file;
    }
    EXPECT_EQ(output.FilesUsedLB.entries(),
              (std::vector<std::string>{
                  out + "Hits_by_Hour.jpg", out + "Top_Files.jpg", out + "Top_Filesb.jpg", out + "Top_Filesb.htm",
                  out + "Bytes_by_Day_of_Week.jpg", out + "Status_Codes_by_Month.jpg", out + "Client_Domains.jpg",
                  out + "Commands.jpg", out + "Directories_by_Status.jpg", out + "Weekly_Hits_by_Status.jpg",
                  out + "Weekly_Hits_by_Statusb.jpg", out + "Weekly_Hits_by_Statusb.htm"}));
}

INSTANTIATE_TEST_SUITE_P(Passes, EightQueryReport, testing::Values(Counting{"OneThread", 1}, Counting{"FourThreads", 4}),
                         [](const testing::TestParamInfo<Counting> &i) { return std::string(i.param.name); });

} // namespace
} // namespace vantrel
