#include "analysis/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>

#include <QImage>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "base/Errors.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::readFile;
using test::writeFile;

// What libjpeg itself reads back from a file's header.
struct JpegHeader {
    bool ok = false;
    int width = 0;
    int height = 0;
    int components = 0;
    bool baseline = false;
    bool progressive = false;
    int quantTables = 0;
    bool allQuantOnes = true;
};

struct ReadError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void readErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ReadError *>(cinfo->err)->jump, 1);
}

// Plain C data only in this frame: a libjpeg error jumps back into it.
bool readHeader(const unsigned char *data, unsigned long size, JpegHeader *out)
{
    jpeg_decompress_struct cinfo;
    ReadError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = readErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    out->width = static_cast<int>(cinfo.image_width);
    out->height = static_cast<int>(cinfo.image_height);
    out->components = cinfo.num_components;
    out->progressive = cinfo.progressive_mode;
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        if (!cinfo.quant_tbl_ptrs[t])
            continue;
        ++out->quantTables;
        for (int i = 0; i < DCTSIZE2; ++i) {
            if (cinfo.quant_tbl_ptrs[t]->quantval[i] != 1)
                out->allQuantOnes = false;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    out->ok = true;
    return true;
}

JpegHeader headerOf(const std::string &bytes)
{
    JpegHeader h;
    readHeader(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()), &h);
    // A baseline frame starts with the SOF0 marker; 0xFF is never followed by a marker code inside the
    // entropy-coded data, so a plain search is exact.
    h.baseline = bytes.find("\xFF\xC0") != std::string::npos;
    return h;
}

// A picture with edges, gradients and fine detail, where smoothing has something to change.
QImage samplePicture(int width = 123, int height = 77)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int checker = ((x / 3 + y / 3) % 2) * 120;
            image.setPixel(x, y, qRgb((x * 255 / width + checker) % 256, (y * 255 / height) % 256, (x * y) % 256));
        }
    }
    return image;
}

TEST(JpegWriterTest, WritesABaselineJpegOfTheImagesSizeWithQuality100Tables)
{
    TempDir dir;
    const std::string path = dir.file("graph.jpg");
    writeJpeg(samplePicture(), path, JpegSettings{100, 0});

    const JpegHeader h = headerOf(readFile(path));
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, 123);
    EXPECT_EQ(h.height, 77);
    EXPECT_EQ(h.components, 3);
    EXPECT_TRUE(h.baseline);
    EXPECT_FALSE(h.progressive);
    EXPECT_EQ(h.quantTables, 2);  // luminance and chrominance
    EXPECT_TRUE(h.allQuantOnes);

    // Qt's own reader opens it too, and at quality 100 the colours come back close to the original.
    const QImage back(QString::fromStdString(path));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(123, 77));
    const QImage original = samplePicture();
    int worst = 0;
    for (int y = 0; y < 77; ++y) {
        for (int x = 0; x < 123; ++x) {
            const QRgb a = original.pixel(x, y), b = back.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 12);
}

TEST(JpegWriterTest, LowerQualityGivesCoarserTables)
{
    const JpegHeader h = headerOf(encodeJpeg(samplePicture(), JpegSettings{75, 0}).toStdString());
    ASSERT_TRUE(h.ok);
    EXPECT_FALSE(h.allQuantOnes);
}

TEST(JpegWriterTest, SmoothingChangesTheOutput)
{
    const QImage image = samplePicture();
    const QByteArray sharp = encodeJpeg(image, JpegSettings{100, 0});
    const QByteArray smooth = encodeJpeg(image, JpegSettings{100, 5});
    EXPECT_NE(sharp, smooth);
    // Same picture otherwise: both are valid and of the same size, and encoding is repeatable.
    EXPECT_EQ(encodeJpeg(image, JpegSettings{100, 5}), smooth);
    const JpegHeader h = headerOf(smooth.toStdString());
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, 123);
    EXPECT_TRUE(h.allQuantOnes);
}

TEST(JpegWriterTest, ReplacesAnExistingFile)
{
    TempDir dir;
    const std::string path = dir.file("graph.jpg");
    writeFile(path, "old contents");
    writeJpeg(samplePicture(40, 30), path, JpegSettings{});
    const JpegHeader h = headerOf(readFile(path));
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, 40);
    EXPECT_EQ(h.height, 30);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Ways a write can fail; each must raise a FileError naming the path and leave the old file intact.
struct FailureCase {
    const char *name;
    // Prepares dir and returns the target path; the old file, when there is one, is dir/"graph.jpg".
    std::string (*target)(const TempDir &dir);
    QImage (*picture)();
};

class JpegWriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(JpegWriteFailureTest, ReportsAndKeepsThePreviousFile)
{
    TempDir dir;
    const std::string old = dir.file("graph.jpg");
    writeFile(old, "previous image");
    const std::string target = GetParam().target(dir);
    try {
        writeJpeg(GetParam().picture(), target, JpegSettings{100, 5});
        FAIL() << "no error raised";
    } catch (const FileError &e) {
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(old), "previous image");
    // No temporary file is left behind beside the old one.
    for (const auto &entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "graph.jpg" || name == "plain" || name == "folder.jpg") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegWriteFailureTest,
    ::testing::Values(
        FailureCase{"MissingFolder", [](const TempDir &d) { return d.file("missing/graph.jpg"); },
                    [] { return samplePicture(); }},
        FailureCase{"FolderIsAFile",
                    [](const TempDir &d) {
                        writeFile(d.file("plain"), "x");
                        return d.file("plain/graph.jpg");
                    },
                    [] { return samplePicture(); }},
        FailureCase{"TargetIsAFolder",
                    [](const TempDir &d) {
                        fs::create_directory(d.file("folder.jpg"));
                        return d.file("folder.jpg");
                    },
                    [] { return samplePicture(); }},
        // The encoder itself fails (wider than JPEG allows): its error must come back as an exception.
        FailureCase{"EncoderRefusesTheSize", [](const TempDir &d) { return d.file("graph.jpg"); },
                    [] {
                        QImage wide(70000, 1, QImage::Format_RGB32);
                        wide.fill(Qt::white);
                        return wide;
                    }},
        FailureCase{"NullPicture", [](const TempDir &d) { return d.file("graph.jpg"); }, [] { return QImage(); }}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
