/*
 * Turns a query definition into a byte block of fixed size and back, and compares and trims
 * definitions. Encoding and decoding place every field by the same offsets from QueryRecordLayout,
 * so a change to a field must be made in both, and in the comparison too. Numbers are written byte
 * by byte, lowest first, which makes the block independent of the machine's byte order and
 * alignment. A query object trims its texts when it is built, so that what it holds fits the text
 * fields of the block.
 */
#include "analysis/QueryObject.h"

#include <cstring>

#include "analysis/QueryGrid.h"
#include "base/ShortString.h"

namespace vantrel {

namespace L = QueryRecordLayout;

namespace {

using Bytes = std::array<unsigned char, kQueryRecordSize>;

void putString(Bytes &b, size_t at, size_t room, std::string_view s) { putShortString(b.data() + at, room, s); }

// Writes four bytes from at, lowest first: 258 becomes 2, 1, 0, 0. The shifts work on the unsigned
// value, so negative numbers keep their two's complement bits and -1 becomes four bytes of 255.
void putInt(Bytes &b, size_t at, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = static_cast<unsigned char>(u >> (8 * k));
}

// Stores the bit pattern of the double, not a rounded or converted value, so getDouble gives back
// exactly the same number. The memcpy reads those bits without breaking the aliasing rules.
void putDouble(Bytes &b, size_t at, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int k = 0; k < 8; ++k)
        b[at + size_t(k)] = static_cast<unsigned char>(u >> (8 * k));
}

std::string getString(const unsigned char *b, size_t at, size_t room) { return getShortString(b + at, room); }

// Reverses putInt. Each byte is widened to uint32_t before the shift; as a plain int, a byte of
// 128 or more shifted by 24 would run into the sign bit.
int32_t getInt(const unsigned char *b, size_t at)
{
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k)
        u |= uint32_t(b[at + size_t(k)]) << (8 * k);
    return static_cast<int32_t>(u);
}

// Reverses putDouble. The widening to uint64_t is needed here because the upper four bytes are
// shifted by 32 to 56 places, more than an int can take.
double getDouble(const unsigned char *b, size_t at)
{
    uint64_t u = 0;
    for (int k = 0; k < 8; ++k)
        u |= uint64_t(b[at + size_t(k)]) << (8 * k);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// True only when every listed field matches. Texts are compared in full and with regard to case,
// and a field left out of this list could change unnoticed.
bool TQueryRecord::sameAs(const TQueryRecord &o) const
{
    return Name == o.Name && FirstBreakDown == o.FirstBreakDown && SecondBreakDown == o.SecondBreakDown &&
           FirstSortByCount == o.FirstSortByCount && SecondSortByCount == o.SecondSortByCount &&
           FirstOnlyTableTop == o.FirstOnlyTableTop && SecondOnlyTableTop == o.SecondOnlyTableTop &&
           FirstOnlyGraphTop == o.FirstOnlyGraphTop && SecondOnlyGraphTop == o.SecondOnlyGraphTop &&
           FirstMaxTable == o.FirstMaxTable && SecondMaxTable == o.SecondMaxTable &&
           FirstMaxGraph == o.FirstMaxGraph && SecondMaxGraph == o.SecondMaxGraph &&
           GraphType == o.GraphType && BarType == o.BarType && Horizontal == o.Horizontal &&
           CountType == o.CountType && DateType == o.DateType && sameBits(FromDate, o.FromDate) &&
           sameBits(ToDate, o.ToDate) && FilterOn == o.FilterOn && FilterField == o.FilterField &&
           FilterOperator == o.FilterOperator && FilterText == o.FilterText &&
           Conjunction == o.Conjunction && GraphWidth == o.GraphWidth && GraphHeight == o.GraphHeight &&
           LinkedWidth == o.LinkedWidth && LinkedHeight == o.LinkedHeight && ThreeD == o.ThreeD &&
           LinkedGraph == o.LinkedGraph && OutputGraph == o.OutputGraph && OutputTable == o.OutputTable;
}

std::array<unsigned char, kQueryRecordSize> encodeQueryRecord(const TQueryRecord &r)
{
    // The block starts as zeros, so any byte that no field writes has a fixed value instead of an
    // indeterminate one.
    Bytes b{};
    putString(b, L::Name, kQueryNameRoom, r.Name);
    putString(b, L::FirstBreakDown, kBreakDownRoom, r.FirstBreakDown);
    putString(b, L::SecondBreakDown, kBreakDownRoom, r.SecondBreakDown);
    b[L::FirstSortByCount] = r.FirstSortByCount;
    b[L::SecondSortByCount] = r.SecondSortByCount;
    b[L::FirstOnlyTableTop] = r.FirstOnlyTableTop;
    b[L::SecondOnlyTableTop] = r.SecondOnlyTableTop;
    b[L::FirstOnlyGraphTop] = r.FirstOnlyGraphTop;
    b[L::SecondOnlyGraphTop] = r.SecondOnlyGraphTop;
    putInt(b, L::FirstMaxTable, r.FirstMaxTable);
    putInt(b, L::SecondMaxTable, r.SecondMaxTable);
    putInt(b, L::FirstMaxGraph, r.FirstMaxGraph);
    putInt(b, L::SecondMaxGraph, r.SecondMaxGraph);
    putInt(b, L::GraphType, r.GraphType);
    putInt(b, L::BarType, r.BarType);
    b[L::Horizontal] = r.Horizontal;
    putInt(b, L::CountType, r.CountType);
    putInt(b, L::DateType, r.DateType);
    putDouble(b, L::FromDate, r.FromDate);
    putDouble(b, L::ToDate, r.ToDate);
    // Each criterion's parts lie in separate arrays with their own step: one byte for the switch,
    // four for the field and operator numbers, FilterTextStride for the text. The field number of
    // criterion 2 is thus 8 bytes after that of criterion 0.
    for (int k = 0; k < kCriteria; ++k) {
        b[L::FilterOn + size_t(k)] = r.FilterOn[size_t(k)];
        putInt(b, L::FilterField + 4 * size_t(k), r.FilterField[size_t(k)]);
        putInt(b, L::FilterOperator + 4 * size_t(k), r.FilterOperator[size_t(k)]);
        putString(b, L::FilterText + L::FilterTextStride * size_t(k), kQueryNameRoom, r.FilterText[size_t(k)]);
    }
    // A conjunction joins two neighbouring criteria, so there is one fewer than there are
    // criteria.
    for (int k = 0; k < kCriteria - 1; ++k)
        putInt(b, L::Conjunction + 4 * size_t(k), r.Conjunction[size_t(k)]);
    putInt(b, L::GraphWidth, r.GraphWidth);
    putInt(b, L::GraphHeight, r.GraphHeight);
    putInt(b, L::LinkedWidth, r.LinkedWidth);
    putInt(b, L::LinkedHeight, r.LinkedHeight);
    b[L::ThreeD] = r.ThreeD;
    b[L::LinkedGraph] = r.LinkedGraph;
    b[L::OutputGraph] = r.OutputGraph;
    b[L::OutputTable] = r.OutputTable;
    return b;
}

// b must point to at least kQueryRecordSize readable bytes, since no length is passed or checked.
// Numbers are returned as stored, with no range check, so callers cannot assume that a type or
// operator number is a known one.
TQueryRecord decodeQueryRecord(const unsigned char *b)
{
    TQueryRecord r;
    r.Name = getString(b, L::Name, kQueryNameRoom);
    r.FirstBreakDown = getString(b, L::FirstBreakDown, kBreakDownRoom);
    r.SecondBreakDown = getString(b, L::SecondBreakDown, kBreakDownRoom);
    r.FirstSortByCount = b[L::FirstSortByCount];
    r.SecondSortByCount = b[L::SecondSortByCount];
    r.FirstOnlyTableTop = b[L::FirstOnlyTableTop];
    r.SecondOnlyTableTop = b[L::SecondOnlyTableTop];
    r.FirstOnlyGraphTop = b[L::FirstOnlyGraphTop];
    r.SecondOnlyGraphTop = b[L::SecondOnlyGraphTop];
    r.FirstMaxTable = getInt(b, L::FirstMaxTable);
    r.SecondMaxTable = getInt(b, L::SecondMaxTable);
    r.FirstMaxGraph = getInt(b, L::FirstMaxGraph);
    r.SecondMaxGraph = getInt(b, L::SecondMaxGraph);
    r.GraphType = getInt(b, L::GraphType);
    r.BarType = getInt(b, L::BarType);
    r.Horizontal = b[L::Horizontal];
    r.CountType = getInt(b, L::CountType);
    r.DateType = getInt(b, L::DateType);
    r.FromDate = getDouble(b, L::FromDate);
    r.ToDate = getDouble(b, L::ToDate);
    for (int k = 0; k < kCriteria; ++k) {
        r.FilterOn[size_t(k)] = b[L::FilterOn + size_t(k)];
        r.FilterField[size_t(k)] = getInt(b, L::FilterField + 4 * size_t(k));
        r.FilterOperator[size_t(k)] = getInt(b, L::FilterOperator + 4 * size_t(k));
        r.FilterText[size_t(k)] = getString(b, L::FilterText + L::FilterTextStride * size_t(k), kQueryNameRoom);
    }
    for (int k = 0; k < kCriteria - 1; ++k)
        r.Conjunction[size_t(k)] = getInt(b, L::Conjunction + 4 * size_t(k));
    r.GraphWidth = getInt(b, L::GraphWidth);
    r.GraphHeight = getInt(b, L::GraphHeight);
    r.LinkedWidth = getInt(b, L::LinkedWidth);
    r.LinkedHeight = getInt(b, L::LinkedHeight);
    r.ThreeD = b[L::ThreeD];
    r.LinkedGraph = b[L::LinkedGraph];
    r.OutputGraph = b[L::OutputGraph];
    r.OutputTable = b[L::OutputTable];
    return r;
}

// Works on its own copy, so the caller's record keeps its full texts. Lengths count bytes; a text
// exactly as long as its room stays whole, and the filter texts share the room size of the name.
TQueryRecord cutToRooms(TQueryRecord r)
{
    auto cut = [](std::string &s, size_t room) {
        if (s.size() > room)
            s.resize(room);
    };
    cut(r.Name, kQueryNameRoom);
    cut(r.FirstBreakDown, kBreakDownRoom);
    cut(r.SecondBreakDown, kBreakDownRoom);
    for (auto &t : r.FilterText)
        cut(t, kQueryNameRoom);
    return r;
}

// The cut happens before the record is stored, so a new object never holds a text longer than its
// field. Later assignments to Query do not pass through here and need their own cutToRooms.
TQueryObject::TQueryObject(const TQueryRecord &record) : Query(cutToRooms(record)) {}
TQueryObject::~TQueryObject() = default;

} // namespace vantrel
