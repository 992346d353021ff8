// The file encoders write to a device: one that fails part of the way is reported, never passed over.
#include <gtest/gtest.h>

#include <functional>

#include <QImage>

#include "analysis/HtmlPage.h"
#include "analysis/JpegWriter.h"
#include "analysis/QueriesFile.h"
#include "base/Errors.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// The encoder is wrapped in a function that needs only the device, so one test body serves the
// different writers.
struct EncoderCase {
    const char *name;
    std::function<void(QIODevice &)> encode;
};

class EncoderOnAFailingDevice : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderOnAFailingDevice, ReportsTheDevicesError)
{
    // The device takes ten bytes and then fails, so an encoder has already written something when
    // the error comes.
    test::FailingDevice device(10);
    try {
        GetParam().encode(device);
        // Reached only if nothing was thrown; FAIL also leaves the test at once.
        FAIL() << "the encoder passed the failure over";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "No space left on device");
    }
    // The bytes before the failure must have reached the device, with none accepted after it.
    EXPECT_EQ(device.taken.size(), 10);
}

// The list owns its queries and is handed over by value.
QueryList twoQueries()
{
    QueryList list;
    for (const char *name : {"Hours", "Caf\xE9"}) {
        TQueryRecord r;
        r.Name = name;
        list.add(std::make_unique<TQueryObject>(r));
    }
    return list;
}

// Each encoder has to produce more than ten bytes, or the device would not fail.
const EncoderCase kEncoders[] = {
    {"QueriesDat", [](QIODevice &d) { writeQueryRecords(d, twoQueries()); }},
    {"Page", [](QIODevice &d) { writePageFile(d, PageLines{"<B>Report: Caf\xE9</B><P>", "<P>"}); }},
    {"Jpeg",
     [](QIODevice &d) {
         QImage image(64, 48, QImage::Format_RGB32);
         image.fill(Qt::red);
         writeJpeg(d, image, JpegSettings{100, 0});
     }},
};

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderOnAFailingDevice, testing::ValuesIn(kEncoders),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
