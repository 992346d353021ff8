#pragma once
// Records of the fixed-layout files (logs.dat, Queries.dat) built by hand: each field's bytes at the
// offset the test writes out, independent of the encoders' own constants. And a temporary home that
// holds one such file, written and read back as bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vantrel::test {

// A short string as a record stores it: the length byte, the characters, 0 to the end of the room.
std::string storedShortString(const std::string &text, size_t room);
// A 32-bit integer and a 64-bit floating-point number, little-endian.
std::string le32(uint32_t v);
std::string le64(double d);

// One field of a hand-built record.
struct LayoutRow {
    const char *field;
    size_t offset;
    std::string bytes;
};

// The record of `size` bytes with each row's bytes at its offset and 0 between them.
std::string recordOf(const std::vector<LayoutRow> &rows, size_t size);
// Each row starts where the one before it ends, and the last ends at size: the rows leave no byte of
// the record out and write none twice.
void expectRowsCoverTheRecord(const std::vector<LayoutRow> &rows, size_t size);

// An encoded record's bytes as a string, and a string's bytes as a decoder takes them.
template <size_t N>
std::string asString(const std::array<unsigned char, N> &bytes)
{
    return std::string(reinterpret_cast<const char *>(bytes.data()), N);
}
inline const unsigned char *recordBytes(const std::string &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

// A fresh temporary home and the path of one file in it (not made until written).
class HomeFile {
public:
    explicit HomeFile(const std::string &name) : path_(home_.file(name)) {}
    const std::string &home() const { return home_.path(); }
    const std::string &path() const { return path_; }
    void write(const std::string &bytes) const { writeFile(path_, bytes); }
    std::string read() const { return readFile(path_); }

private:
    TempDir home_;
    std::string path_;
};

} // namespace vantrel::test
