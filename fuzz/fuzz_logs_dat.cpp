// libFuzzer target of the logs.dat reader: any bytes as a file of log records. Every whole record must
// decode and survive a write unchanged apart from its emptied passwords; a tail shorter than a record
// must be reported, never read past.
#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "logs/LogsFile.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    LogList list;
    bool threw = false;
    try {
        readLogRecords(in, list, "logs.dat");
    } catch (const FileError &) {
        threw = true;
    }
    if (threw != (size % kLogRecordSize != 0) || list.size() != size / kLogRecordSize)
        __builtin_trap();

    // What is read is written back and reads the same, passwords emptied.
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    writeLogRecords(out, list);
    if (size_t(written.size()) != list.size() * kLogRecordSize)
        __builtin_trap();
    out.close();
    out.open(QIODevice::ReadOnly);
    LogList again;
    readLogRecords(out, again, "logs.dat");
    if (again.size() != list.size())
        __builtin_trap();
    for (size_t i = 0; i < list.size(); ++i) {
        TLogRecord expected = list.at(i).Log;
        expected.RemotePassword.clear();
        expected.UploadPassword.clear();
        if (!(again.at(i).Log == expected))
            __builtin_trap();
    }
    return 0;
}
