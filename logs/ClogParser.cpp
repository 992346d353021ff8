#include "logs/ClogParser.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Ascii.h"
#include "logs/Dates.h"
#include "logs/LogTable.h"

namespace vantrel {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthNumbers{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }


// Index of the first c in p[0..n), or n.
inline size_t findByte(const char *p, size_t n, char c)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(block, needle));
        if (hits)
            return i + size_t(__builtin_ctz(unsigned(hits)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return n;
}

// The line read left to right. Positions past the end hold nothing: a token read there is empty.
class Cursor {
public:
    explicit Cursor(std::string_view line) : line_(line) {}

    // The characters up to, not including, the first stop character (or up to the end); the position
    // then stands on the stop character.
    std::string_view token(char stop)
    {
        if (pos_ >= line_.size())
            return {};
        const size_t end = pos_ + findByte(line_.data() + pos_, line_.size() - pos_, stop);
        std::string_view t = line_.substr(pos_, end - pos_);
        pos_ = end;
        return t;
    }

    void skip(size_t n) { pos_ = pos_ + n > line_.size() ? line_.size() : pos_ + n; }

private:
    std::string_view line_;
    size_t pos_ = 0;
};

// Characters from..from+n-1 (0-based) of t, fewer (or none) where t ends first.
std::string_view part(std::string_view t, size_t from, size_t n)
{
    return from >= t.size() ? std::string_view{} : t.substr(from, n);
}

// Decimal digits, which may follow blanks and a sign; anything else does not convert.
bool toInteger(std::string_view text, int &value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    int v = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
        v = v * 10 + (text[i] - '0');   // at most four digits reach here
    }
    value = negative ? -v : v;
    return true;
}

[[noreturn]] void notAnInteger(std::string_view text)
{
    throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}

// 1-based position k of t is a decimal digit (an absent character is not).
bool digitAt(std::string_view t, size_t k) { return k <= t.size() && isDigit(t[k - 1]); }

} // namespace

int MonthToInt(std::string_view name)
{
    for (size_t i = 0; i < kMonthNames.size(); ++i)
        if (kMonthNames[i] == name)
            return int(i) + 1;
    return 1;
}

std::string_view IntToMonth(int month)
{
    return month >= 1 && month <= 12 ? kMonthNumbers[size_t(month - 1)] : kMonthNumbers[0];
}

namespace {

struct DecodedDate {
    int month = 1;
    int weekday = 0;
    int week = 0;
    bool digits = false;   // day and year written as plain digits
};

DecodedDate decodeDateUncached(std::string_view t)
{
    char name[3];
    size_t n = 0;
    if (t.size() >= 4)
        name[n++] = upperAscii(t[3]);
    if (t.size() >= 5)
        name[n++] = lowerAscii(t[4]);
    if (t.size() >= 6)
        name[n++] = lowerAscii(t[5]);
    DecodedDate dd;
    dd.month = MonthToInt(std::string_view(name, n));

    const std::string_view dayText = part(t, 0, 2);
    const std::string_view yearText = part(t, 7, 4);
    int day = 0, year = 0;
    if (!toInteger(dayText, day))
        notAnInteger(dayText);
    if (!toInteger(yearText, year))
        notAnInteger(yearText);
    if (!isValidDate(year, dd.month, day))
        throw ConversionError("Invalid argument to date encode");

    const CivilDate date{year, dd.month, day};
    dd.weekday = weekdaySunday0(date);
    dd.week = weekNumber(date);
    dd.digits = digitAt(t, 1) && digitAt(t, 2) && digitAt(t, 8) && digitAt(t, 9) && digitAt(t, 10) && digitAt(t, 11);
    return dd;
}

// Only the first 11 characters of the token count, and lines of one log mostly repeat the date of the
// line before: the last date decoded is kept.
const DecodedDate &decodeDate(std::string_view t)
{
    struct Last {
        char key[11];
        size_t size = SIZE_MAX;
        DecodedDate date;
    };
    thread_local Last last;
    const std::string_view key = t.substr(0, sizeof last.key);
    if (key.size() != last.size || std::memcmp(key.data(), last.key, key.size()) != 0) {
        last.size = SIZE_MAX;
        last.date = decodeDateUncached(key);
        std::memcpy(last.key, key.data(), key.size());
        last.size = key.size();
    }
    return last.date;
}

} // namespace

void parseClogLine(std::string_view line, ClogRecord &out)
{
    auto &f = out.fields;
    f = {};
    Cursor at(line);

    const std::string_view host = at.token(' ');
    at.skip(1);
    f[fDomain] = host;
    f[fPassword] = at.token(' ');
    at.skip(1);
    f[fUser] = at.token(' ');
    at.skip(1);

    // The host's suffix: after its last ".", without digits, letters lower-cased, cut to the width.
    {
        const size_t dot = host.rfind('.');
        const std::string_view suffix = dot == std::string_view::npos ? host : host.substr(dot + 1);
        constexpr size_t room = size_t(kLogFields[fDomExt].width);
        static_assert(room <= sizeof out.domExt_);
        size_t n = 0;
        for (char c : suffix) {
            if (isDigit(c))
                continue;
            out.domExt_[n++] = lowerAscii(c);
            if (n == room)
                break;
        }
        f[fDomExt] = std::string_view(out.domExt_, n);
    }

    at.skip(1);   // the opening bracket
    const std::string_view t = at.token(':');
    at.skip(1);

    // The date token: day "/" month name "/" year, at fixed positions.
    {
        const DecodedDate &dd = decodeDate(t);
        f[fDayOfWeek] = kWeekdayNames[size_t(dd.weekday)];
        if (dd.week >= 10) {
            out.week_[0] = char('0' + dd.week / 10);
            out.week_[1] = char('0' + dd.week % 10);
            f[fWeek] = std::string_view(out.week_, 2);
        } else {
            out.week_[0] = char('0' + dd.week);
            f[fWeek] = std::string_view(out.week_, 1);
        }
        if (dd.digits) {
            const std::string_view mm = IntToMonth(dd.month);
            char *d = out.date_;
            d[0] = mm[0];
            d[1] = mm[1];
            d[2] = '/';
            d[3] = t[0];
            d[4] = t[1];
            d[5] = '/';
            d[6] = t[9];
            d[7] = t[10];
            f[fDate] = std::string_view(out.date_, 8);
            f[fMonth] = mm;
        } else {
            f[fDate] = "01/01/96";
            f[fMonth] = "01";
        }
    }

    const std::string_view time = at.token(']');
    f[fTime] = time;
    f[fHour] = time.substr(0, 2);
    at.skip(3);   // the bracket, the blank and the opening double quote

    f[fCommand] = at.token(' ');
    at.skip(1);

    const std::string_view path = at.token(' ');
    at.skip(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        f[fDirectory] = {};
        f[fFile] = path;
    } else {
        f[fDirectory] = path.substr(0, slash + 1);
        f[fFile] = path.substr(slash + 1);
    }

    f[fProtocol] = at.token('"');
    at.skip(2);
    f[fCode] = at.token(' ');
    at.skip(1);
    f[fBytes] = at.token(' ');
}

void ImportCLOGLine(LogTable &table, std::string_view line)
{
    ClogRecord record;
    parseClogLine(line, record);
    table.append(record.fields.data(), kFieldCount);
}

} // namespace vantrel
