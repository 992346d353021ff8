// Evaluates typical filter expressions over 1M records held in memory and prints the cost per record.
//   filter_eval [RECORDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logs/FilterExpression.h"
#include "logs/LogFields.h"
#include "support/BenchSupport.h"

using namespace vantrel;

namespace {

// Times filter expressions against a baseline that only reads the bytes they need. main builds one
// set of records and passes it to run for each expression; run compiles the text, lets readOnly
// time the fields it names, then times evaluate over the same records. Both loops share one
// adapter per pass and move its pointer from record to record, so record must be set before field
// is called.
class RecordView : public FieldSource {
public:
    const Record *record = nullptr;
    std::string_view field(int index) const override { return (*record)[size_t(index)]; }
};

std::vector<Record> makeRecords(size_t count)
{
    static const char *const codes[] = {"200", "304", "404", "500", "301"};
    static const char *const hosts[] = {"www.example.com", "abc.example.org", "Alpha.net", "10.0.0.7",
                                        "crawler.search.example"};
    std::vector<Record> records(count);
    for (size_t i = 0; i < count; ++i) {
        Record &r = records[i];
        r[fDomain] = hosts[i % 5];
        // Days cycle through 01 to 28, with a zero put before one-digit days: i = 8 gives
        // 03/09/26, i = 9 gives 04/10/26.
        r[fDate] = std::string(i % 3 ? "03/" : "04/") + (i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
                   "/26";
        // The code changes every seven records while the host changes every record, so codes and
        // hosts mix: i = 14 pairs 404 with the fifth host.
        r[fCode] = codes[(i / 7) % 5];
        r[fFile] = "page" + std::to_string(i % 100) + ".html";
    }
    return records;
}

// Reads every byte of the fields an expression names, as the cheapest possible filter would: the
// figure the evaluator is measured against.
double readOnly(const std::vector<Record> &records, uint32_t fields, unsigned &sink)
{
    RecordView view;
    bench::Stopwatch clock;
    for (const Record &r : records) {
        view.record = &r;
        // Bit f of the mask stands for field f; fields the expression doesn't name cost only the
        // bit test.
        for (int f = 0; f < kFieldCount; ++f)
            if (fields & (1u << f))
                for (char c : view.field(f))
                    sink += static_cast<unsigned char>(c);
    }
    return clock.seconds();
}

void run(const std::vector<Record> &records, const char *text)
{
    // Compiled before the clock starts, so parsing isn't in the figure.
    FilterExpression e = FilterExpression::compile(text);
    unsigned sink = 0;
    double baseline = readOnly(records, e.fieldsUsed(), sink);
    RecordView view;
    size_t passed = 0;
    bench::Stopwatch clock;
    for (const Record &r : records) {
        view.record = &r;
        passed += e.evaluate(view);
    }
    double seconds = clock.seconds();
    double n = double(records.size());
    // Seconds become nanoseconds per record: 0.05 s over 1,000,000 records prints 50.0. Testing
    // sink makes the baseline's sum count towards the output, so the compiler can't drop its
    // reads.
    std::printf("%7.1f ns/record (reading the fields alone %5.1f)  %8zu passed  %s%s\n", seconds * 1e9 / n,
                baseline * 1e9 / n, passed, text, sink == 1 ? " " : "");
}

} // namespace

int main(int argc, char **argv)
{
    size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    std::vector<Record> records = makeRecords(count);
    std::printf("%zu records\n", records.size());
    run(records, "(upper(Code)==\"404\")");
    run(records, "(upper(Code)==\"404\") .AND. (upper(Domain)=\"A\")");
    run(records, ".NOT.(upper(Domain)=\"ABC\") .OR. (upper(File)>=\"PAGE5\")");
    run(records, "((ctod(date) >= ctod(\"03/01/26\")) .AND. (ctod(date) <= ctod(\"03/15/26\")))");
    run(records, "((upper(Code)==\"404\") .OR. (upper(Code)==\"500\")) .AND. "
                 "((ctod(date) >= ctod(\"03/01/26\")) .AND. (ctod(date) <= ctod(\"03/31/26\")))");
    std::printf("peak memory %.1f MiB\n", bench::peakMemoryMiB());
    return 0;
}
