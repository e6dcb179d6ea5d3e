/*
 * Compiles a filter condition text into a tree once, then evaluates that tree against rows of a
 * RowStore by row number. The Parser reads tokens on demand and descends by precedence: OR, AND,
 * NOT or parentheses, then predicates. It binds field names to column positions and static types
 * up front, so type mismatches fail in the constructor with a VeskError that carries a 1-based
 * position. Evaluation reads values from the store into the small Val struct, with text held as
 * views rather than copies, and a Null operand makes any comparison false. Evaluation is non-const
 * because UPPER and LOWER reuse a scratch buffer from row to row.
 */
#include "FilterExpression.h"

#include "RowStore.h"
#include "VeskError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace vesk {

namespace {

// Deeper nesting than any window writes; bounds the parser's recursion.
constexpr int maxDepth = 128;

// Op covers the comparison operators and the minus sign.
enum class Tok { End, Ident, Number, String, LParen, RParen, Comma, Op };

struct Token
{
    Tok kind = Tok::End;
    QString text; // identifier (as written), string value, number text or operator
    int pos = 0;  // 0-based offset in the filter text
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

// What an operand yields, decided once at parse time.
enum class Static { Number, Text, Date, Bytes };

// One operand's value for one row. s is a view, not a copy, into the row store, a literal's text
// or an UPPER/LOWER scratch buffer.
struct Val
{
    enum Kind : quint8 { Null, Int, Float, Text, Date };
    Kind kind = Null;
    qint64 i = 0;
    double d = 0;
    QStringView s;
};

// Positions are kept 0-based and reported 1-based.
[[noreturn]] void fail(int pos, const QString &what)
{
    throw VeskError(QStringLiteral("Ошибка в условии фильтра (позиция %1): %2")
                        .arg(pos + 1)
                        .arg(what));
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Reads "dd.MM.yyyy", optionally followed by "hh:mm" or "hh:mm:ss"; also ISO dates.
std::optional<QDateTime> parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // Formats are tried in order and the first valid parse wins; the single-letter day, month and
    // hour patterns accept unpadded as well as padded values.
    static const char *const dateTimeFormats[] = {
        "d.M.yyyy H:m:s", "d.M.yyyy H:m", "d.M.yyyy", "yyyy-MM-dd HH:mm:ss",
        "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd",
    };
    for (const char *format : dateTimeFormats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

} // namespace

// A parsed operand: a field column, a literal, or UPPER/LOWER over an inner operand. type is its
// static type, fixed by the parser, and for literals unify may rewrite it.
struct Operand
{
    enum class Kind { Field, Int, Float, Text, Date, Upper, Lower };
    Kind kind = Kind::Int;
    Static type = Static::Number;
    int pos = 0;
    // An index into the FieldDef list given to the parser, and read from the RowStore under the
    // same index.
    int column = -1;
    FieldType fieldType = FieldType::Integer;
    qint64 i = 0;
    double d = 0;
    QString text;    // Text literal, or the source text of a number literal
    QString scratch; // UPPER/LOWER result, reused row after row
    std::unique_ptr<Operand> inner;

    bool isLiteral() const
    {
        return kind == Kind::Int || kind == Kind::Float || kind == Kind::Text
            || kind == Kind::Date;
    }

    Val eval(const RowStore &rows, int row)
    {
        Val v;
        switch (kind) {
        case Kind::Field:
            // A Null stored value yields Val::Null whatever the field type.
            if (rows.isNull(row, column))
                return v;
            switch (fieldType) {
            case FieldType::Integer:
            case FieldType::AutoInc:
            case FieldType::Boolean:
                v.kind = Val::Int;
                v.i = rows.integerAt(row, column);
                break;
            case FieldType::Float:
            // Decimal fields are read as doubles through numberAt and compared as such.
            case FieldType::Decimal:
                v.kind = Val::Float;
                v.d = rows.numberAt(row, column);
                break;
            case FieldType::DateTime:
                v.kind = Val::Date;
                // Dates are compared as integers from integerAt; date literals get their integer
                // from RowStore::localMSecs.
                v.i = rows.integerAt(row, column);
                break;
            case FieldType::String:
            case FieldType::FixedString:
            case FieldType::Memo:
                v.kind = Val::Text;
                v.s = rows.textAt(row, column);
                break;
            // Bytes fields stay Null; the parser rejects them in comparisons.
            case FieldType::Bytes:
                break;
            }
            return v;
        case Kind::Int:
            v.kind = Val::Int;
            v.i = i;
            return v;
        case Kind::Float:
            v.kind = Val::Float;
            v.d = d;
            return v;
        case Kind::Text:
            v.kind = Val::Text;
            v.s = text;
            return v;
        case Kind::Date:
            v.kind = Val::Date;
            v.i = i;
            return v;
        case Kind::Upper:
        case Kind::Lower: {
            const Val src = inner->eval(rows, row);
            // A Null or other non-text inner value passes through unchanged, so IS NULL still sees
            // it.
            if (src.kind != Val::Text)
                return src;
            // Each character maps to one character in the reused buffer, so the result has the
            // source's length.
            scratch.resize(src.s.size());
            QChar *out = scratch.data();
            for (qsizetype k = 0; k < src.s.size(); ++k)
                out[k] = kind == Kind::Upper ? src.s[k].toUpper() : src.s[k].toLower();
            v.kind = Val::Text;
            v.s = scratch;
            return v;
        }
        }
        return v;
    }
};

// A node of the condition tree. And, Or and Not use left and right, predicates use a and b, and
// Const returns constant.
struct FilterExpression::Node
{
    enum class Kind { And, Or, Not, Compare, IsNull, Like, Truth, Const };
    Kind kind = Kind::Const;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    std::unique_ptr<Operand> a;
    std::unique_ptr<Operand> b;
    CmpOp op = CmpOp::Eq;
    bool negate = false; // IS NOT NULL, NOT LIKE
    // Used by Const nodes only; an empty filter yields a true Const.
    bool constant = true;
    QChar escape;        // LIKE ... ESCAPE 'c': the character that makes the next one literal
    Qt::CaseSensitivity cs = Qt::CaseSensitive;

    bool eval(const RowStore &rows, int row);
};

namespace {

int compareValues(const Val &x, const Val &y, Qt::CaseSensitivity cs)
{
    // After unify, text on the left means text on the right; cs matters only for text.
    if (x.kind == Val::Text)
        return x.s.compare(y.s, cs);
    // Int against Int and Date against Date compare exactly as integers; any mix that involves
    // Float is compared as double.
    if ((x.kind == Val::Int || x.kind == Val::Date) && x.kind == y.kind)
        return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
    const double a = x.kind == Val::Float ? x.d : double(x.i);
    const double b = y.kind == Val::Float ? y.d : double(y.i);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool sameChar(QChar a, QChar b, Qt::CaseSensitivity cs)
{
    // Case folding is tried only when the plain characters differ and the comparison is
    // case-insensitive.
    return a == b || (cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
}

// '%' any run, '_' one character, the escape character (when set) makes the next pattern
// character literal; iterative with one backtrack point, so linear in practice and never
// recursive.
bool likeMatch(QStringView text, QStringView pattern, Qt::CaseSensitivity cs, QChar escape)
{
    // starP and starT remember the last '%' and the text position where it began. On a mismatch,
    // the '%' swallows one more character and matching resumes after it.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        // An escape counts only when a pattern character follows it; an escape character in the
        // last pattern position is matched as itself.
        const bool escaped = !escape.isNull() && p + 1 < pattern.size() && pattern[p] == escape;
        if (!escaped && p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (escaped && sameChar(pattern[p + 1], text[t], cs)) {
            p += 2;
            ++t;
        } else if (!escaped && p < pattern.size()
                   && (pattern[p] == u'_' || sameChar(pattern[p], text[t], cs))) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Once the text is used up, only trailing '%' may remain. So 'ab%' matches "abc", and 'a_'
    // does not match "a".
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

} // namespace

bool FilterExpression::Node::eval(const RowStore &rows, int row)
{
    switch (kind) {
    case Kind::And:
        // && and || short-circuit, so the right subtree is skipped for a row when the left one
        // decides it.
        return left->eval(rows, row) && right->eval(rows, row);
    case Kind::Or:
        return left->eval(rows, row) || right->eval(rows, row);
    case Kind::Not:
        return !left->eval(rows, row);
    case Kind::Const:
        return constant;
    case Kind::IsNull:
        // negate turns the test into IS NOT NULL.
        return (a->eval(rows, row).kind == Val::Null) != negate;
    case Kind::Truth: {
        const Val v = a->eval(rows, row);
        // A numeric operand used alone is true when it is non-zero; Null is false.
        return v.kind == Val::Int ? v.i != 0 : (v.kind == Val::Float && v.d != 0);
    }
    case Kind::Like: {
        const Val v = a->eval(rows, row);
        // Null values never match, not even under NOT LIKE.
        if (v.kind != Val::Text)
            return false;
        return likeMatch(v.s, b->text, cs, escape) != negate;
    }
    case Kind::Compare: {
        const Val x = a->eval(rows, row);
        // Null on either side makes every comparison false, including <>.
        if (x.kind == Val::Null)
            return false;
        const Val y = b->eval(rows, row);
        if (y.kind == Val::Null)
            return false;
        const int c = compareValues(x, y, cs);
        switch (op) {
        case CmpOp::Eq: return c == 0;
        case CmpOp::Ne: return c != 0;
        case CmpOp::Lt: return c < 0;
        case CmpOp::Gt: return c > 0;
        case CmpOp::Le: return c <= 0;
        case CmpOp::Ge: return c >= 0;
        }
        return false;
    }
    }
    return false;
}

namespace {

using Node = FilterExpression::Node;

// A recursive-descent parser holding one lookahead token in m_tok, with m_next marking where the
// next token starts.
class Parser
{
public:
    Parser(const QString &text, const QList<FieldDef> &fields, bool caseInsensitive)
        : m_text(text), m_fields(fields),
          m_cs(caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
    {
        // Reads the first token so that m_tok is valid before parsing begins.
        advance();
    }

    std::unique_ptr<Node> parseAll()
    {
        // A blank filter becomes a Const node that accepts every row.
        if (m_tok.kind == Tok::End) {
            auto all = std::make_unique<Node>();
            all->constant = true;
            return all;
        }
        auto root = parseOr(0);
        // Anything left after a complete condition is an error, for example a stray ')'.
        if (m_tok.kind != Tok::End)
            fail(m_tok.pos, QStringLiteral("лишний текст «%1»").arg(m_tok.text));
        return root;
    }

private:
    void advance()
    {
        const QString &s = m_text;
        qsizetype i = m_next;
        while (i < s.size() && s[i].isSpace())
            ++i;
        m_tok = Token{};
        m_tok.pos = int(i);
        if (i >= s.size()) {
            m_next = i;
            return;
        }
        const QChar c = s[i];
        // Quoted strings use doubled quotes for a quote character: 'it''s' yields it's.
        if (c == u'\'') {
            QString value;
            ++i;
            while (true) {
                if (i >= s.size())
                    fail(m_tok.pos, QStringLiteral("не закрыта кавычка строки"));
                if (s[i] == u'\'') {
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            m_tok.kind = Tok::String;
            m_tok.text = value;
        } else if (c == u'[') {
            // Bracketed names may hold spaces and any character except ']'. They are flagged so
            // they are never taken for keywords.
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0)
                fail(m_tok.pos, QStringLiteral("не закрыта скобка имени поля"));
            m_tok.kind = Tok::Ident;
            m_tok.text = s.mid(i + 1, close - i - 1);
            m_quotedIdent = true;
            i = close + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            const qsizetype start = i;
            while (i < s.size() && s[i].isDigit())
                ++i;
            if (i < s.size() && s[i] == u'.') {
                ++i;
                while (i < s.size() && s[i].isDigit())
                    ++i;
            }
            if (i < s.size() && isIdentPart(s[i]))
                fail(int(i), QStringLiteral("неверное число"));
            m_tok.kind = Tok::Number;
            m_tok.text = s.mid(start, i - start);
        } else if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < s.size() && isIdentPart(s[i]))
                ++i;
            m_tok.kind = Tok::Ident;
            m_tok.text = s.mid(start, i - start);
            m_quotedIdent = false;
        } else if (c == u'(' || c == u')' || c == u',') {
            m_tok.kind = c == u'(' ? Tok::LParen : (c == u')' ? Tok::RParen : Tok::Comma);
            m_tok.text = c;
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!' || c == u'-') {
            QString op(c);
            ++i;
            if (i < s.size() && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) {
                op += s[i];
                ++i;
            }
            if (op == u"!")
                fail(m_tok.pos, QStringLiteral("недопустимый символ «!»"));
            m_tok.kind = Tok::Op;
            m_tok.text = op;
        } else {
            fail(m_tok.pos, QStringLiteral("недопустимый символ «%1»").arg(c));
        }
        m_next = i;
    }

    // Keywords match case-insensitively and only when unquoted, so [And] names a field.
    bool isKeyword(const char *word) const
    {
        return m_tok.kind == Tok::Ident && !m_quotedIdent
            && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void expect(Tok kind, const char *what)
    {
        if (m_tok.kind != kind)
            fail(m_tok.pos, QStringLiteral("ожидалось %1").arg(QString::fromUtf8(what)));
        advance();
    }

    // Depth grows by one at each grammar level, and each nested parenthesis costs three levels
    // (parseNot, parseOr, parseAnd), so about forty nested pairs fit.
    void enter(int depth) const
    {
        if (depth > maxDepth)
            fail(m_tok.pos, QStringLiteral("слишком глубокая вложенность"));
    }

    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l,
                                 std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<Node> parseOr(int depth)
    {
        enter(depth);
        auto left = parseAnd(depth + 1);
        // The loop builds left-nested trees, so a OR b OR c groups as (a OR b) OR c, with AND
        // binding tighter through parseAnd.
        while (isKeyword("OR")) {
            advance();
            left = binary(Node::Kind::Or, std::move(left), parseAnd(depth + 1));
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd(int depth)
    {
        enter(depth);
        auto left = parseNot(depth + 1);
        while (isKeyword("AND")) {
            advance();
            left = binary(Node::Kind::And, std::move(left), parseNot(depth + 1));
        }
        return left;
    }

    std::unique_ptr<Node> parseNot(int depth)
    {
        enter(depth);
        // NOT applies only to the next NOT, parenthesis or predicate, so NOT a = 1 AND b = 2
        // negates just a = 1.
        if (isKeyword("NOT")) {
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Not;
            n->left = parseNot(depth + 1);
            return n;
        }
        // The parentheses themselves produce no node.
        if (m_tok.kind == Tok::LParen) {
            advance();
            auto inner = parseOr(depth + 1);
            expect(Tok::RParen, "«)»");
            return inner;
        }
        return parsePredicate(depth + 1);
    }

    std::unique_ptr<Node> parsePredicate(int depth)
    {
        auto a = parseOperand(depth);
        auto n = std::make_unique<Node>();
        n->cs = m_cs;
        // After the first operand, the next token picks the predicate: IS [NOT] NULL, [NOT] LIKE,
        // a comparison, or a bare numeric operand.
        if (isKeyword("IS")) {
            advance();
            n->kind = Node::Kind::IsNull;
            if (isKeyword("NOT")) {
                advance();
                n->negate = true;
            }
            if (!isKeyword("NULL"))
                fail(m_tok.pos, QStringLiteral("ожидалось NULL"));
            advance();
            n->a = std::move(a);
            return n;
        }
        bool negate = false;
        if (isKeyword("NOT")) {
            advance();
            negate = true;
            // NOT after an operand is valid only before LIKE.
            if (!isKeyword("LIKE"))
                fail(m_tok.pos, QStringLiteral("ожидалось LIKE"));
        }
        if (isKeyword("LIKE")) {
            const int pos = m_tok.pos;
            advance();
            auto pattern = parseOperand(depth);
            // The left side must have the text type. The pattern must end up as a string literal,
            // which UPPER or LOWER of a literal also satisfies, so every pattern is fixed at parse
            // time.
            if (a->type != Static::Text)
                fail(a->pos, QStringLiteral("LIKE применим только к строкам"));
            if (pattern->kind != Operand::Kind::Text)
                fail(pos, QStringLiteral("после LIKE ожидалась строка в кавычках"));
            n->kind = Node::Kind::Like;
            if (isKeyword("ESCAPE")) {
                const int escapePos = m_tok.pos;
                advance();
                auto escape = parseOperand(depth);
                // ESCAPE takes exactly one quoted character.
                if (escape->kind != Operand::Kind::Text || escape->text.size() != 1)
                    fail(escapePos, QStringLiteral("после ESCAPE ожидался один символ в кавычках"));
                n->escape = escape->text.at(0);
            }
            n->negate = negate;
            n->a = std::move(a);
            n->b = std::move(pattern);
            return n;
        }
        // A '-' here would start an operand rather than a comparison, so it falls through to the
        // checks below.
        if (m_tok.kind == Tok::Op && m_tok.text != u"-") {
            const CmpOp op = comparison(m_tok);
            const int pos = m_tok.pos;
            advance();
            auto b = parseOperand(depth);
            // unify may convert a literal on either side, so both operands share one static type
            // before any row is evaluated.
            unify(*a, *b, pos);
            n->kind = Node::Kind::Compare;
            n->op = op;
            n->a = std::move(a);
            n->b = std::move(b);
            return n;
        }
        // Without a comparison, only a numeric operand is accepted, and it is read as a truth
        // value.
        if (a->type != Static::Number)
            fail(m_tok.pos, QStringLiteral("ожидалось условие сравнения"));
        // Numeric literals fold to Const, so a filter of 1 accepts every row and 0 accepts none.
        if (a->kind == Operand::Kind::Int || a->kind == Operand::Kind::Float) {
            n->kind = Node::Kind::Const;
            n->constant = a->kind == Operand::Kind::Int ? a->i != 0 : a->d != 0;
            return n;
        }
        n->kind = Node::Kind::Truth;
        n->a = std::move(a);
        return n;
    }

    CmpOp comparison(const Token &t) const
    {
        const QString &s = t.text;
        if (s == u"=") return CmpOp::Eq;
        if (s == u"<>" || s == u"!=") return CmpOp::Ne;
        if (s == u"<") return CmpOp::Lt;
        if (s == u">") return CmpOp::Gt;
        if (s == u"<=") return CmpOp::Le;
        if (s == u">=") return CmpOp::Ge;
        fail(t.pos, QStringLiteral("неизвестная операция «%1»").arg(s));
    }

    std::unique_ptr<Operand> parseOperand(int depth)
    {
        enter(depth);
        auto o = std::make_unique<Operand>();
        o->pos = m_tok.pos;
        switch (m_tok.kind) {
        case Tok::Number:
            setNumber(*o, m_tok.text, false);
            advance();
            return o;
        case Tok::String:
            o->kind = Operand::Kind::Text;
            o->type = Static::Text;
            o->text = m_tok.text;
            advance();
            return o;
        case Tok::Op:
            // Minus is accepted only directly before a number literal, so -[Qty] is an error.
            if (m_tok.text == u"-") {
                advance();
                if (m_tok.kind != Tok::Number)
                    fail(m_tok.pos, QStringLiteral("ожидалось число"));
                setNumber(*o, m_tok.text, true);
                advance();
                return o;
            }
            break;
        case Tok::Ident:
            return parseName(std::move(o), depth);
        default:
            break;
        }
        if (m_tok.kind == Tok::End)
            fail(m_tok.pos, QStringLiteral("неожиданный конец условия"));
        fail(m_tok.pos, QStringLiteral("ожидалось поле или значение, найдено «%1»")
                            .arg(m_tok.text));
    }

    std::unique_ptr<Operand> parseName(std::unique_ptr<Operand> o, int depth)
    {
        // TRUE and FALSE become Int literals 1 and 0 with matching text, so they compare with
        // numeric and boolean fields.
        if (isKeyword("TRUE") || isKeyword("FALSE")) {
            o->kind = Operand::Kind::Int;
            o->i = isKeyword("TRUE") ? 1 : 0;
            o->text = QString::number(o->i);
            advance();
            return o;
        }
        if (isKeyword("UPPER") || isKeyword("LOWER")) {
            o->kind = isKeyword("UPPER") ? Operand::Kind::Upper : Operand::Kind::Lower;
            advance();
            if (m_tok.kind == Tok::LParen) {
                advance();
                o->inner = parseOperand(depth + 1);
                expect(Tok::RParen, "«)»");
                if (o->inner->type != Static::Text)
                    fail(o->inner->pos,
                         QStringLiteral("UPPER и LOWER применимы только к строкам"));
                o->type = Static::Text;
                // UPPER or LOWER of a string literal folds at parse time into a plain Text
                // literal, which also lets it serve as a LIKE pattern.
                if (o->inner->kind == Operand::Kind::Text) {
                    o->text = o->kind == Operand::Kind::Upper ? o->inner->text.toUpper()
                                                               : o->inner->text.toLower();
                    o->kind = Operand::Kind::Text;
                    o->inner.reset();
                }
                return o;
            }
            fail(m_tok.pos, QStringLiteral("ожидалось «(»"));
        }
        const QString name = m_tok.text;
        // Field names match case-insensitively, and the first match in field order wins.
        for (int k = 0; k < m_fields.size(); ++k) {
            if (m_fields[k].name.compare(name, Qt::CaseInsensitive) == 0) {
                o->kind = Operand::Kind::Field;
                o->column = k;
                o->fieldType = m_fields[k].type;
                o->type = staticOf(m_fields[k].type);
                advance();
                return o;
            }
        }
        fail(o->pos, QStringLiteral("поле «%1» не найдено").arg(name));
    }

    static Static staticOf(FieldType type)
    {
        switch (type) {
        case FieldType::String:
        case FieldType::FixedString:
        case FieldType::Memo:
            return Static::Text;
        case FieldType::DateTime:
            return Static::Date;
        case FieldType::Bytes:
            return Static::Bytes;
        default:
            return Static::Number;
        }
    }

    static void setNumber(Operand &o, const QString &text, bool negative)
    {
        bool ok = false;
        o.type = Static::Number;
        o.text = negative ? QStringLiteral("-") + text : text;
        // Integers that fit qint64 become Int. Text with a point, or too large for qint64, becomes
        // Float parsed in the C locale. The sign is applied after parsing, and text keeps the
        // source form.
        const qint64 i = text.toLongLong(&ok);
        if (ok) {
            o.kind = Operand::Kind::Int;
            o.i = negative ? -i : i;
        } else {
            o.kind = Operand::Kind::Float;
            o.d = QLocale::c().toDouble(text, &ok);
            if (negative)
                o.d = -o.d;
        }
    }

    // Brings a literal to the type of the other side; other mismatches are mistakes.
    void unify(Operand &a, Operand &b, int pos)
    {
        if (a.type == Static::Bytes || b.type == Static::Bytes)
            fail(pos, QStringLiteral("двоичные поля нельзя сравнивать"));
        // Equal static types need no conversion. Otherwise b is tried against a's type first, then
        // a against b's.
        if (a.type == b.type)
            return;
        if (convertLiteral(b, a.type) || convertLiteral(a, b.type))
            return;
        fail(pos, QStringLiteral("несовместимые типы в сравнении"));
    }

    bool convertLiteral(Operand &lit, Static to)
    {
        if (!lit.isLiteral())
            return false;
        // A text literal compared with a date must parse as a date; if it does not, that is a
        // parse error, not a false comparison.
        if (lit.kind == Operand::Kind::Text && to == Static::Date) {
            const auto dt = parseDate(lit.text);
            if (!dt)
                fail(lit.pos, QStringLiteral("«%1» не является датой").arg(lit.text));
            lit.kind = Operand::Kind::Date;
            lit.type = Static::Date;
            lit.i = RowStore::localMSecs(*dt);
            return true;
        }
        // A text literal compared with a number accepts ',' as the point, so '12,5' becomes 12.5.
        // The sign is split off so setNumber sees the same form as a typed literal.
        if (lit.kind == Operand::Kind::Text && to == Static::Number) {
            QString t = lit.text.trimmed();
            t.replace(u',', u'.');
            bool ok = false;
            QLocale::c().toDouble(t, &ok);
            if (!ok)
                fail(lit.pos, QStringLiteral("«%1» не является числом").arg(lit.text));
            setNumber(lit, t.startsWith(u'-') ? t.mid(1) : t, t.startsWith(u'-'));
            return true;
        }
        // A number literal compared with text uses its source text: 5 compares as "5", while 5.0
        // stays "5.0".
        if ((lit.kind == Operand::Kind::Int || lit.kind == Operand::Kind::Float)
            && to == Static::Text) {
            lit.kind = Operand::Kind::Text;
            lit.type = Static::Text;
            return true; // text already holds the number as written
        }
        // Two fields of different static types, or a non-literal on the side that would need
        // converting, end here and make unify fail.
        return false;
    }

    // Held by reference only, so the text and the field list must outlive the parser.
    const QString &m_text;
    const QList<FieldDef> &m_fields;
    Qt::CaseSensitivity m_cs;
    Token m_tok;
    qsizetype m_next = 0;
    // Set by advance for identifier tokens and checked by isKeyword for the current token.
    bool m_quotedIdent = false;
};

} // namespace

FilterExpression::FilterExpression(const QString &text, const QList<FieldDef> &fields,
                                   bool caseInsensitive)
{
    Parser parser(text, fields, caseInsensitive);
    // Parse errors throw out of the constructor, so a constructed FilterExpression always has a
    // root.
    m_root = parser.parseAll();
}

FilterExpression::~FilterExpression() = default;

// Non-const because operands reuse their scratch buffers. row indexes the store whose columns
// match the field list the expression was parsed against.
bool FilterExpression::matches(const RowStore &rows, int row)
{
    return m_root->eval(rows, row);
}

} // namespace vesk
