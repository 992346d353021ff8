// Compiler and evaluator of the filter expression language (see FilterExpression.h for the language).
//
// The compiler is a recursive-descent parser over a token list. Operands are reduced while parsing:
// upper() of a literal is folded at once, upper() of a field becomes a flag on the field operand
// (compared folding byte by byte), ctod() of a literal becomes a constant date and ctod() of upper(x)
// is ctod(x), since month/day/year texts hold no letters. What remains is a small tree of logical
// nodes (n-ary .AND. and .OR., .NOT., text and date comparisons) that the evaluator walks per record.
#include "logs/FilterExpression.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Ascii.h"
#include "logs/Dates.h"
#include "logs/LogFields.h"

namespace vantrel {

namespace {

// BeginsWith is written "=", Equal "==" and NotBeginsWith "<>". For dates the first two mean the
// same.
enum class CmpOp : uint8_t { BeginsWith, Equal, NotBeginsWith, Less, LessEqual, Greater, GreaterEqual };

// Sorts before every date a text can denote.
constexpr int64_t kBlankDate = std::numeric_limits<int64_t>::min();

// A field (when field >= 0, folded to capitals when fold is set) or a literal in the program's pool.
struct TextOperand {
    int field = -1;
    bool fold = false;
    // An offset, not a pointer, because the pool may move in memory while later literals are
    // appended to it.
    uint32_t offset = 0;
    uint32_t length = 0;
};

// ctod() of a field (when field >= 0) or a constant date.
struct DateOperand {
    int field = -1;
    int64_t value = kBlankDate;
};

enum class NodeKind : uint8_t { All, Any, Not, CompareText, CompareDate };

// Which members count depends on kind: All and Any use first and count, Not uses first alone, and
// the comparisons use op with either the text pair or the date pair.
struct Node {
    NodeKind kind = NodeKind::All;
    CmpOp op = CmpOp::Equal;
    uint32_t first = 0;   // All, Any: first index into children; Not: the operand's node
    uint32_t count = 0;   // All, Any: number of children
    TextOperand leftText, rightText;
    DateOperand leftDate, rightDate;
};

inline unsigned char byteAt(std::string_view s, size_t i, bool fold)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    return fold ? foldByte(c) : c;
}

// Each side folds on its own flag, so a plain literal "abc" on the right is compared as written
// even when the left side is folded. An empty b matches every a, and is answered before memcmp
// could be given a null pointer.
bool beginsWith(std::string_view a, bool foldA, std::string_view b, bool foldB)
{
    if (b.size() > a.size())
        return false;
    if (!foldA && !foldB)
        return b.empty() || std::memcmp(a.data(), b.data(), b.size()) == 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (byteAt(a, i, foldA) != byteAt(b, i, foldB))
            return false;
    return true;
}

bool equalTexts(std::string_view a, bool foldA, std::string_view b, bool foldB)
{
    return a.size() == b.size() && beginsWith(a, foldA, b, foldB);
}

// <0, 0, >0 as a sorts before, with or after b, by unsigned byte codes.
int compareTexts(std::string_view a, bool foldA, std::string_view b, bool foldB)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = byteAt(a, i, foldA), y = byteAt(b, i, foldB);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common start equal, the shorter text sorts first: "ab" comes before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Equal takes the default branch. BeginsWith and NotBeginsWith must be dealt with by the caller,
// since here they too would test for equality.
template <typename T>
bool ordered(CmpOp op, const T &c)   // c is the sign of a comparison
{
    switch (op) {
    case CmpOp::Less: return c < 0;
    case CmpOp::LessEqual: return c <= 0;
    case CmpOp::Greater: return c > 0;
    case CmpOp::GreaterEqual: return c >= 0;
    default: return c == 0;
    }
}

} // namespace

// What one evaluation has learnt of its record: ctod() of each field, read at most once.
struct Evaluation {
    explicit Evaluation(const FieldSource &r) : record(r) {}
    const FieldSource &record;
    uint32_t datesRead = 0;
    // Left uninitialised; an element may be read only once its bit in datesRead is set.
    int64_t dates[kFieldCount];
};

// The compiled tree, stored flat: nodes refer to each other by index, so the vectors can grow
// during parsing without breaking links. The children of one All or Any node lie side by side in
// children. Bit i of fields is set when the expression names field i.
struct FilterExpression::Program {
    std::vector<Node> nodes;
    std::vector<uint32_t> children;
    std::string pool;   // the literals' bytes
    uint32_t root = 0;
    uint32_t fields = 0;

    std::string_view text(const TextOperand &o, const FieldSource &record) const
    {
        if (o.field >= 0)
            return record.field(o.field);
        return std::string_view(pool.data() + o.offset, o.length);
    }

    static int64_t date(const DateOperand &o, Evaluation &ev)
    {
        if (o.field < 0)
            return o.value;
        // Field 5 uses bit 32. The bit is set even when the text is not a date, so a failed
        // conversion is remembered as kBlankDate and not tried again for this record.
        uint32_t bit = uint32_t(1) << o.field;
        if (!(ev.datesRead & bit)) {
            ev.dates[o.field] = parseMdy(ev.record.field(o.field)).value_or(kBlankDate);
            ev.datesRead |= bit;
        }
        return ev.dates[o.field];
    }

    // Walks the tree from the given node and stops at the first child that settles an All or Any,
    // so later fields may go unread. The recursion goes no deeper than the nesting the parser
    // accepted under kMaxDepth.
    bool evaluate(uint32_t index, Evaluation &ev) const
    {
        const Node &n = nodes[index];
        switch (n.kind) {
        case NodeKind::All:
            for (uint32_t i = 0; i < n.count; ++i)
                if (!evaluate(children[n.first + i], ev))
                    return false;
            return true;
        case NodeKind::Any:
            for (uint32_t i = 0; i < n.count; ++i)
                if (evaluate(children[n.first + i], ev))
                    return true;
            return false;
        case NodeKind::Not:
            return !evaluate(n.first, ev);
        case NodeKind::CompareText: {
            std::string_view a = text(n.leftText, ev.record), b = text(n.rightText, ev.record);
            bool fa = n.leftText.fold, fb = n.rightText.fold;
            switch (n.op) {
            case CmpOp::BeginsWith: return beginsWith(a, fa, b, fb);
            case CmpOp::NotBeginsWith: return !beginsWith(a, fa, b, fb);
            case CmpOp::Equal: return equalTexts(a, fa, b, fb);
            default: return ordered(n.op, compareTexts(a, fa, b, fb));
            }
        }
        case NodeKind::CompareDate: {
            // Two texts that are not dates both give kBlankDate and so compare as equal, while one
            // such text is less than every real date.
            int64_t a = date(n.leftDate, ev), b = date(n.rightDate, ev);
            int c = a < b ? -1 : a > b ? 1 : 0;
            // "=" and "==" both mean the same date; "<>" different dates.
            if (n.op == CmpOp::BeginsWith)
                return c == 0;
            if (n.op == CmpOp::NotBeginsWith)
                return c != 0;
            return ordered(n.op, c);
        }
        }
        return false;
    }
};

namespace {

enum class Tok : uint8_t { Name, Literal, Number, Open, Close, Relation, And, Or, Not, End };

struct Token {
    Tok kind;
    size_t pos;              // 0-based byte offset of the token's first byte
    // Views into the source text, which must therefore outlive the tokens; compile keeps it alive
    // for as long as the parser runs.
    std::string_view text;   // as written; for a literal, its content without the delimiters
    CmpOp op = CmpOp::Equal;
};

enum class Type : uint8_t { Text, Date, Logical };

// The result of parsing an operand or a condition.
struct Value {
    // type says which member holds the result: text for Text, date for Date, node for Logical. A
    // text or date gets no node of its own until a comparison uses it.
    Type type = Type::Logical;
    size_t pos = 0;
    TextOperand text;
    DateOperand date;
    uint32_t node = 0;
};

// Bounds how far brackets, function calls and .NOT. may nest, and with that the recursion of both
// the parser and evaluate.
constexpr int kMaxDepth = 100;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string position(size_t pos) { return " at position " + std::to_string(pos + 1); }

// A short printable quotation of bytes from the expression.
std::string quoted(std::string_view s)
{
    std::string out = "\"";
    size_t n = s.size() < 24 ? s.size() : 24;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Control characters and bytes from 127 up are replaced, so a message stays printable
        // whatever the expression contains.
        out += (c < 32 || c >= 127) ? '?' : char(c);
    }
    if (n < s.size())
        out += "...";
    return out + "\"";
}

std::string describe(const Token &t)
{
    switch (t.kind) {
    case Tok::End: return "the end of the expression";
    case Tok::Literal: return "the literal " + quoted(t.text);
    case Tok::Number: return "the number " + quoted(t.text);
    default: return quoted(t.text);
    }
}

const char *typeName(Type t)
{
    switch (t) {
    case Type::Text: return "a text";
    case Type::Date: return "a date";
    default: return "a condition";
    }
}

// "<problem> at position <pos> of the filter expression[: <hint>]"
[[noreturn]] void fail(const std::string &problem, size_t pos, const std::string &hint = {})
{
    throw FilterSyntaxError(problem + position(pos) + " of the filter expression" +
                            (hint.empty() ? "" : ": " + hint));
}

// Cuts the whole text into tokens before any parsing, so a bad character near the end is reported
// ahead of a grammar error near the start. The list ends with an End token, on which the parser
// relies to stay in range.
std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (true) {
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i >= s.size())
            break;
        size_t start = i;
        char c = s[i];
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            // There is no escape character: the literal ends at the first closing delimiter. A
            // text holding both kinds of quote can be written in square brackets, as in [say
            // "it's"], but then cannot contain "]". Nothing between the delimiters gives an empty
            // literal.
            size_t end = s.find(close, i + 1);
            if (end == std::string_view::npos)
                fail(std::string("Literal without its closing ") + close, start);
            tokens.push_back({Tok::Literal, start, s.substr(i + 1, end - i - 1)});
            i = end + 1;
        } else if (isLetter(c)) {
            while (i < s.size() && (isLetter(s[i]) || isDigit(s[i])))
                ++i;
            tokens.push_back({Tok::Name, start, s.substr(start, i - start)});
        } else if (isDigit(c)) {
            // Letters are taken along, so "12ab" is one token and draws one message. The grammar
            // has no use for numbers; the token exists so that parseOperand can explain the error.
            while (i < s.size() && (isLetter(s[i]) || isDigit(s[i])))
                ++i;
            tokens.push_back({Tok::Number, start, s.substr(start, i - start)});
        } else if (c == '(' || c == ')') {
            tokens.push_back({c == '(' ? Tok::Open : Tok::Close, start, s.substr(start, 1)});
            ++i;
        } else if (c == '=' || c == '<' || c == '>') {
            CmpOp op;
            size_t len = 1;
            // The zero stands for "no next character" and matches none of the two-character
            // operators. Both characters must touch: "< =" becomes two relations, which the parser
            // rejects.
            char d = i + 1 < s.size() ? s[i + 1] : '\0';
            if (c == '=') {
                op = d == '=' ? CmpOp::Equal : CmpOp::BeginsWith;
                len = d == '=' ? 2 : 1;
            } else if (c == '<') {
                op = d == '>' ? CmpOp::NotBeginsWith : d == '=' ? CmpOp::LessEqual : CmpOp::Less;
                len = (d == '>' || d == '=') ? 2 : 1;
            } else {
                op = d == '=' ? CmpOp::GreaterEqual : CmpOp::Greater;
                len = d == '=' ? 2 : 1;
            }
            tokens.push_back({Tok::Relation, start, s.substr(start, len), op});
            i += len;
        } else if (c == '.') {
            size_t j = i + 1;
            while (j < s.size() && isLetter(s[j]))
                ++j;
            std::string_view word = s.substr(i + 1, j - i - 1);
            bool closed = j < s.size() && s[j] == '.';
            std::string_view written = s.substr(start, j - start + (closed ? 1 : 0));
            // End serves as the mark for "no operator recognised". A word without its closing dot,
            // such as ".AND", stays unrecognised even though the word itself is known.
            Tok kind = Tok::End;
            if (closed && equalsFolded(word, "AND"))
                kind = Tok::And;
            else if (closed && equalsFolded(word, "OR"))
                kind = Tok::Or;
            else if (closed && equalsFolded(word, "NOT"))
                kind = Tok::Not;
            if (kind == Tok::End)
                fail("Unknown operator " + quoted(written), start, "expected .AND., .OR. or .NOT.");
            tokens.push_back({kind, start, written});
            i = j + 1;
        } else {
            // Converted to unsigned first, because a byte such as 0xE9 is negative where char is
            // signed and would print with extra digits.
            unsigned char b = static_cast<unsigned char>(c);
            if (b >= 32 && b < 127)
                fail(std::string("Unexpected character \"") + c + "\"", start);
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", unsigned(b));
            fail(std::string("Unexpected byte ") + code + " outside a literal", start);
        }
    }
    // Positioned just past the last byte, so an error at the end of a five-byte expression is
    // reported at position 6.
    tokens.push_back({Tok::End, s.size(), {}});
    return tokens;
}

// Recursive descent with one method per level: .OR., .AND., .NOT., comparison, operand, from
// loosest to tightest. Nodes and literals go into the caller's Program as they are parsed,
// children before their parent. After an error the Program is incomplete and must be dropped,
// which compile does by letting its local one go.
class Parser {
public:
    Parser(std::string_view text, FilterExpression::Program &program)
        : tokens_(tokenize(text)), program_(program)
    {
    }

    void parse()
    {
        Value v = parseOr(0);
        if (peek().kind != Tok::End) {
            // parseOr stops at a ")" it did not open. Naming the stray bracket is clearer than
            // saying the end was expected.
            if (peek().kind == Tok::Close)
                fail("Unexpected \")\" without its \"(\"", peek().pos);
            unexpected("the end of the expression");
        }
        // A lone field or literal parses as a text and gets this far, since the type of an operand
        // is not checked until something uses it.
        if (v.type != Type::Logical)
            fail(std::string("The expression is ") + typeName(v.type) + ", not a condition", v.pos,
                 "compare it with something");
        program_.root = v.node;
    }

private:
    const Token &peek() const { return tokens_[next_]; }
    // Does not move past the End token, so peek stays in range. The token list is fixed after
    // construction, so references returned here remain valid while parsing goes on.
    const Token &take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }

    static bool startsOperand(Tok t)
    {
        return t == Tok::Name || t == Tok::Literal || t == Tok::Number || t == Tok::Open;
    }

    [[noreturn]] void unexpected(const std::string &expected) const
    {
        const Token &t = peek();
        fail("Expected " + expected + ", found " + describe(t), t.pos);
    }

    uint32_t addNode(const Node &n)
    {
        program_.nodes.push_back(n);
        return uint32_t(program_.nodes.size() - 1);
    }

    void requireCondition(const Value &v, const char *op) const
    {
        if (v.type != Type::Logical)
            fail(std::string(op) + " joins conditions, but this operand is " + typeName(v.type), v.pos);
    }

    // Serves both joining levels: for .OR. the operands are whole .AND. chains, for .AND. they are
    // .NOT. terms. So a .OR. b .AND. c becomes Any(a, All(b, c)).
    Value parseJoined(int depth, Tok joiner, NodeKind kind, const char *name)
    {
        Value first = joiner == Tok::Or ? parseJoined(depth, Tok::And, NodeKind::All, ".AND.")
                                        : parseNot(depth);
        // Without a joiner the operand passes through unchanged, text and date included. That is
        // what lets a bracketed text or a function argument be parsed through parseOr.
        if (peek().kind != joiner)
            return first;
        requireCondition(first, name);
        // The indices are gathered here and appended in one go. Nested chains add their own runs
        // to children while they are parsed, and would otherwise land in the middle of this one.
        std::vector<uint32_t> parts{first.node};
        while (peek().kind == joiner) {
            take();
            Value v = joiner == Tok::Or ? parseJoined(depth, Tok::And, NodeKind::All, ".AND.")
                                        : parseNot(depth);
            requireCondition(v, name);
            parts.push_back(v.node);
        }
        Node n;
        n.kind = kind;
        n.first = uint32_t(program_.children.size());
        n.count = uint32_t(parts.size());
        program_.children.insert(program_.children.end(), parts.begin(), parts.end());
        Value result;
        result.pos = first.pos;
        result.node = addNode(n);
        return result;
    }

    Value parseOr(int depth) { return parseJoined(depth, Tok::Or, NodeKind::Any, ".OR."); }

    // .NOT. binds more loosely than a comparison, so .NOT. a = b negates the whole comparison, and
    // more tightly than .AND. and .OR. Repeated .NOT. is allowed, each one counting towards the
    // depth limit.
    Value parseNot(int depth)
    {
        if (peek().kind != Tok::Not)
            return parseComparison(depth);
        const Token &t = take();
        if (depth >= kMaxDepth)
            fail("The expression is nested too deeply", t.pos);
        Value v = parseNot(depth + 1);
        if (v.type != Type::Logical)
            fail(std::string(".NOT. needs a condition, but its operand is ") + typeName(v.type), v.pos);
        Node n;
        n.kind = NodeKind::Not;
        n.first = v.node;
        Value result;
        result.pos = t.pos;
        result.node = addNode(n);
        return result;
    }

    void forbidMissingOperator() const
    {
        if (startsOperand(peek().kind))
            fail("Missing operator before " + describe(peek()), peek().pos);
    }

    Value parseComparison(int depth)
    {
        Value left = parseOperand(depth);
        if (peek().kind != Tok::Relation) {
            forbidMissingOperator();
            return left;
        }
        const Token &op = take();
        Value right = parseOperand(depth);
        if (peek().kind == Tok::Relation)
            fail("Comparisons cannot be chained", peek().pos, "put brackets around one of them");
        forbidMissingOperator();
        // Must come before the test for differing types: two conditions have the same type and
        // would pass that one, and the code below would then take them for dates.
        if (left.type == Type::Logical || right.type == Type::Logical)
            fail(quoted(op.text) + " compares texts or dates, not conditions", op.pos);
        if (left.type != right.type)
            fail(quoted(op.text) + " cannot compare " + typeName(left.type) + " with " +
                     typeName(right.type),
                 op.pos);
        Node n;
        n.op = op.op;
        if (left.type == Type::Text) {
            n.kind = NodeKind::CompareText;
            n.leftText = left.text;
            n.rightText = right.text;
        } else {
            n.kind = NodeKind::CompareDate;
            n.leftDate = left.date;
            n.rightDate = right.date;
        }
        Value result;
        result.pos = left.pos;
        result.node = addNode(n);
        return result;
    }

    void expectClose(const Token &open)
    {
        if (peek().kind == Tok::Close) {
            take();
            return;
        }
        // When the text simply ends, the position of the unclosed bracket helps more than the
        // position of the end.
        if (peek().kind == Tok::End)
            throw FilterSyntaxError("The \"(\"" + position(open.pos) +
                                    " of the filter expression has no matching \")\"");
        unexpected("\")\"");
    }

    // Each literal gets bytes of its own in the pool, even when the same text occurs twice.
    // parseCall depends on this when it changes a literal in place.
    TextOperand literal(std::string_view content)
    {
        TextOperand o;
        o.offset = uint32_t(program_.pool.size());
        o.length = uint32_t(content.size());
        program_.pool += content;
        return o;
    }

    Value parseOperand(int depth)
    {
        const Token &t = peek();
        // A bracket or a name may lead to deeper recursion; a literal cannot, so it is still
        // accepted at the limit.
        if (depth >= kMaxDepth && (t.kind == Tok::Open || t.kind == Tok::Name))
            fail("The expression is nested too deeply", t.pos);
        Value v;
        v.pos = t.pos;
        switch (t.kind) {
        case Tok::Open: {
            take();
            Value inner = parseOr(depth + 1);
            expectClose(t);
            // Later errors about this value then point at its opening bracket. The type is kept,
            // so ("abc") is still a text and can be compared.
            inner.pos = t.pos;
            return inner;
        }
        case Tok::Literal:
            take();
            v.type = Type::Text;
            v.text = literal(t.text);
            return v;
        case Tok::Name:
            take();
            // A name followed by "(" is taken as a function call without looking it up as a field.
            if (peek().kind == Tok::Open)
                return parseCall(t, depth);
            v.text.field = fieldIndexOf(t.text);
            if (v.text.field < 0)
                fail("Unknown field " + quoted(t.text), t.pos);
            // Recorded wherever the field is named, also inside upper() and ctod(), so fieldsUsed
            // covers every field evaluation may read.
            program_.fields |= uint32_t(1) << v.text.field;
            v.type = Type::Text;
            return v;
        case Tok::Number:
            fail("Unexpected number " + quoted(t.text), t.pos, "texts are written between quotes");
        default:
            unexpected("a field name, a literal, upper(), ctod() or \"(\"");
        }
    }

    // Turns a call into a plain operand, so no function remains to be called during evaluation.
    // The argument is parsed by parseOr, which allows brackets and nested calls such as
    // ctod(upper(x)); an argument that is a date or a condition is refused.
    Value parseCall(const Token &name, int depth)
    {
        bool isUpper = equalsFolded(name.text, "upper");
        bool isCtod = equalsFolded(name.text, "ctod");
        if (!isUpper && !isCtod)
            fail("Unknown function " + quoted(name.text), name.pos, "expected upper() or ctod()");
        const char *fn = isUpper ? "upper()" : "ctod()";
        const Token &open = take();
        if (peek().kind == Tok::Close)
            fail(std::string(fn) + " needs an argument", peek().pos);
        Value arg = parseOr(depth + 1);
        expectClose(open);
        if (arg.type != Type::Text)
            fail(std::string(fn) + " needs a text, but its argument is " + typeName(arg.type), arg.pos);
        Value v;
        v.pos = name.pos;
        if (isUpper) {
            v.type = Type::Text;
            if (arg.text.field >= 0) {
                v.text = arg.text;
                v.text.fold = true;
            } else {
                v.text = arg.text;
                // Rewrites the literal's own bytes in the pool, so upper("abc") leaves "ABC" there
                // and needs no fold flag.
                for (uint32_t i = 0; i < arg.text.length; ++i) {
                    char &c = program_.pool[arg.text.offset + i];
                    c = upperAscii(c);
                }
            }
            return v;
        }
        v.type = Type::Date;
        if (arg.text.field >= 0) {
            v.date.field = arg.text.field;   // upper() does not change a month/day/year text
        } else {
            std::string_view content(program_.pool.data() + arg.text.offset, arg.text.length);
            // ctod("1/1/1900") becomes the constant 2. A literal that is not a date raises no
            // error but becomes the blank date, which equals the date of a record whose field does
            // not convert either.
            v.date.value = parseMdy(content).value_or(kBlankDate);
        }
        return v;
    }

    std::vector<Token> tokens_;
    size_t next_ = 0;
    FilterExpression::Program &program_;
};

} // namespace

// Defaulted here, where Program is a complete type, because a unique_ptr needs the complete type
// to delete what it owns.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

// Builds into a local Program and hands it over after parsing has succeeded, so a syntax error
// leaves no half-built filter. A text of blanks alone is no error: it gives a filter without a
// program, though text() still returns the blanks.
FilterExpression FilterExpression::compile(std::string_view text)
{
    FilterExpression result;
    result.text_ = std::string(text);
    bool blank = true;
    for (char c : text)
        blank = blank && isBlank(c);
    if (blank)
        return result;
    auto program = std::make_unique<Program>();
    Parser(text, *program).parse();
    result.program_ = std::move(program);
    return result;
}

bool FilterExpression::empty() const { return !program_; }

bool FilterExpression::evaluate(const FieldSource &record) const
{
    // An empty filter accepts every record.
    if (!program_)
        return true;
    // Made afresh for each call, so dates remembered for one record cannot be taken for those of
    // the next.
    Evaluation ev(record);
    return program_->evaluate(program_->root, ev);
}

// One bit per field index: fields 0 and 3 give 9. The result is 0 for an empty filter and for one
// that compares literals alone.
uint32_t FilterExpression::fieldsUsed() const { return program_ ? program_->fields : 0; }

const std::string &FilterExpression::text() const { return text_; }

} // namespace vantrel
