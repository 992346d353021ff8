#include "logs/ClogParser.h"

#include <string>

#include "logs/Dates.h"
#include "logs/LogTable.h"

namespace vantrel {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthNumbers{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upperAZ(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char lowerAZ(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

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
        size_t end = line_.find(stop, pos_);
        if (end == std::string_view::npos)
            end = line_.size();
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
            out.domExt_[n++] = lowerAZ(c);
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
        char name[3];
        size_t n = 0;
        if (t.size() >= 4)
            name[n++] = upperAZ(t[3]);
        if (t.size() >= 5)
            name[n++] = lowerAZ(t[4]);
        if (t.size() >= 6)
            name[n++] = lowerAZ(t[5]);
        const int month = MonthToInt(std::string_view(name, n));

        const std::string_view dayText = part(t, 0, 2);
        const std::string_view yearText = part(t, 7, 4);
        int day = 0, year = 0;
        if (!toInteger(dayText, day))
            notAnInteger(dayText);
        if (!toInteger(yearText, year))
            notAnInteger(yearText);
        if (!isValidDate(year, month, day))
            throw ConversionError("Invalid argument to date encode");

        const CivilDate date{year, month, day};
        f[fDayOfWeek] = kWeekdayNames[size_t(weekdaySunday0(date))];
        const int week = weekNumber(date);
        if (week >= 10) {
            out.week_[0] = char('0' + week / 10);
            out.week_[1] = char('0' + week % 10);
            f[fWeek] = std::string_view(out.week_, 2);
        } else {
            out.week_[0] = char('0' + week);
            f[fWeek] = std::string_view(out.week_, 1);
        }

        if (digitAt(t, 1) && digitAt(t, 2) && digitAt(t, 8) && digitAt(t, 9) && digitAt(t, 10)
            && digitAt(t, 11)) {
            const std::string_view mm = IntToMonth(month);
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
