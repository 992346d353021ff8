#pragma once
// A query definition: the fixed-layout record TQueryRecord, which is also one 1508-byte record of
// Queries.dat, and TQueryObject, the record plus the grid of the current run.
//
// The record keeps what the file holds: booleans as their stored byte (0 false, anything else true; the
// Query Editor tells 0, 1 and other values apart), integers as stored, dates as the stored 64-bit
// floating-point day numbers (bit for bit). Texts are cut to their room (255, or 50 for the break-down
// names) whenever a record is copied or written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

class QueryGrid;

constexpr size_t kQueryRecordSize = 1508;
constexpr size_t kQueryNameRoom = 255;
constexpr size_t kBreakDownRoom = 50;
constexpr int kCriteria = 4;

// One record byte holding a boolean: 0 is false, any other value true.
using RecordBool = uint8_t;
inline bool isOn(RecordBool b) { return b != 0; }

struct TQueryRecord {
    std::string Name;
    std::string FirstBreakDown;
    std::string SecondBreakDown;
    RecordBool FirstSortByCount = 1;
    RecordBool SecondSortByCount = 1;
    RecordBool FirstOnlyTableTop = 1;
    RecordBool SecondOnlyTableTop = 1;
    RecordBool FirstOnlyGraphTop = 0;
    RecordBool SecondOnlyGraphTop = 0;
    int32_t FirstMaxTable = 20;
    int32_t SecondMaxTable = 20;
    int32_t FirstMaxGraph = 50;
    int32_t SecondMaxGraph = 50;
    int32_t GraphType = 0;     // 0 line, 1 bar, 3 pie
    int32_t BarType = 0;       // 0 standard, 1 stacked, 2 percentage stacked
    RecordBool Horizontal = 0;
    int32_t CountType = 0;     // 0 hits, 1 bytes
    int32_t DateType = 0;      // 0 all, 1 last month, 2 last week, 3 last 24 hours, 4 FromDate..ToDate
    double FromDate = 0;
    double ToDate = 0;
    std::array<RecordBool, kCriteria> FilterOn{0, 0, 0, 0};
    std::array<int32_t, kCriteria> FilterField{-1, -1, -1, -1};      // Filter Editor list position
    std::array<int32_t, kCriteria> FilterOperator{-1, -1, -1, -1};   // 0 "Contains" .. 7 "<="
    std::array<std::string, kCriteria> FilterText;
    std::array<int32_t, kCriteria - 1> Conjunction{-1, -1, -1};      // joiner before criterion k+1
    int32_t GraphWidth = 500;
    int32_t GraphHeight = 500;
    int32_t LinkedWidth = 500;
    int32_t LinkedHeight = 500;
    RecordBool ThreeD = 1;
    RecordBool LinkedGraph = 0;
    RecordBool OutputGraph = 1;
    RecordBool OutputTable = 1;

    // Field-by-field equality; dates compare by their stored bits.
    bool sameAs(const TQueryRecord &other) const;
};

// Byte offsets of the record's fields in Queries.dat.
namespace QueryRecordLayout {
constexpr size_t Name = 0, FirstBreakDown = 256, SecondBreakDown = 307, FirstSortByCount = 358,
                 SecondSortByCount = 359, FirstOnlyTableTop = 360, SecondOnlyTableTop = 361,
                 FirstOnlyGraphTop = 362, SecondOnlyGraphTop = 363, FirstMaxTable = 364,
                 SecondMaxTable = 368, FirstMaxGraph = 372, SecondMaxGraph = 376, GraphType = 380,
                 BarType = 384, Horizontal = 388, Reserved = 389, CountType = 392, DateType = 396,
                 FromDate = 400, ToDate = 408, FilterOn = 416, FilterField = 420, FilterOperator = 436,
                 FilterText = 452, FilterTextStride = 256, Conjunction = 1476, GraphWidth = 1488,
                 GraphHeight = 1492, LinkedWidth = 1496, LinkedHeight = 1500, ThreeD = 1504,
                 LinkedGraph = 1505, OutputGraph = 1506, OutputTable = 1507;
}

// The 1508 bytes of a record. Texts longer than their room are cut; the bytes past each text, and the
// reserved bytes 389-391, are written as 0.
std::array<unsigned char, kQueryRecordSize> encodeQueryRecord(const TQueryRecord &record);
// A record from its 1508 bytes. Never fails: a length byte larger than its room takes the whole room;
// the bytes past each text and the reserved bytes are ignored.
TQueryRecord decodeQueryRecord(const unsigned char *bytes);

// The record as TQueryObject.Create keeps it: name and criterion texts cut to 255 characters, the
// break-down names to 50.
TQueryRecord cutToRooms(TQueryRecord record);

class TQueryObject {
public:
    // TQueryObject.Create: a copy of the record (texts cut to their rooms), no grid.
    explicit TQueryObject(const TQueryRecord &record);
    ~TQueryObject();
    TQueryObject(const TQueryObject &) = delete;
    TQueryObject &operator=(const TQueryObject &) = delete;

    TQueryRecord Query;
    // The grid of the current run: made by InitializeQuery, absent outside a run.
    std::unique_ptr<QueryGrid> aGrid;

    // What InitializeQuery resolves once for the records of a run: the log table fields of the two
    // break-downs (-1 for none), whether the query can count anything, whether DoQuery must test dates
    // and criteria.
    struct RunFields {
        int first = -1;
        int second = -1;
        bool counts = false;
        bool tests = false;
    } run;
};

} // namespace vantrel
