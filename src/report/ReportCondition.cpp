/*
 * Reads a condition once, in the constructor, into a tree of nodes, and computes it from that tree
 * on each Evaluate. Parser has one method per precedence level; each reads its operands through
 * the next tighter level and joins them with Make. Eval then walks the tree, asking the caller's
 * lookup for names. Every value is a double, truth included. Syntax errors throw EReportError from
 * the constructor, unknown names and bad arithmetic from Evaluate.
 */
#include "report/ReportCondition.h"

#include "report/ReportError.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A leaf uses number or name and has no children; Neg and Not fill only left.
struct TReportCondition::Node
{
    enum class Op { Number, Name, Neg, Not, Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Gt, Le, Ge, And, Or };
    Op op = Op::Number;
    double number = 0;
    QString name;
    int depth = 1; // levels of the tree under and with this node
    std::shared_ptr<const Node> left, right;
};

namespace {

using Node = TReportCondition::Node;
using Op = Node::Op;
using NodePtr = std::shared_ptr<const Node>;

// The condition as a message shows it: a long text by its start.
QString Shown(const QString &text)
{
    constexpr qsizetype kShown = 80;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

// Recursive descent, lowest precedence first: OR, AND, NOT, comparison,
// addition, multiplication, unary minus, primary.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Text left over is an error: in "1 2" the reading stops after 1, and the 2 is reported.
    NodePtr Parse()
    {
        NodePtr n = ParseOr();
        SkipBlanks();
        if (m_pos < m_text.size())
            Fail(QStringLiteral("unexpected '%1'").arg(m_text.mid(m_pos, 10)));
        return n;
    }

private:
    [[noreturn]] void Fail(const QString &why) const
    {
        // Both values go into one arg call, so a "%1" inside the condition's text is not taken for
        // a placeholder.
        throw EReportError(QStringLiteral("Invalid condition \"%1\": %2").arg(Shown(m_text), why));
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // A keyword operator, not followed by a letter or digit of a longer word.
    bool Keyword(const char *word)
    {
        SkipBlanks();
        const QString w = QString::fromLatin1(word);
        // On a mismatch m_pos has passed the blanks but stays before the word, so the next
        // operator can be tried.
        if (m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // "MOD(2)" is read as MOD, but "MOD2" is not.
        const qsizetype end = m_pos + w.size();
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }

    bool Symbol(const char *symbol)
    {
        SkipBlanks();
        const QString s = QString::fromLatin1(symbol);
        if (!m_text.mid(m_pos).startsWith(s))
            return false;
        m_pos += s.size();
        return true;
    }

    // Loops build chains such as 1+1+1 without nesting calls, yet Eval recurses through them, so
    // the depth is checked here too: 200 added numbers pass, 201 fail.
    NodePtr Make(Op op, NodePtr left, NodePtr right = nullptr)
    {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->depth = 1 + std::max(left->depth, right ? right->depth : 0);
        if (n->depth > kMaxDepth)
            Fail(QStringLiteral("la condición anida más de %1 niveles").arg(kMaxDepth));
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }

    // Every level is a call while the text is read and while it is
    // evaluated; a template is a file anyone may edit, so the levels are
    // bounded well inside the stack.
    static constexpr int kMaxDepth = 200;

    // Parentheses, signs and NOT each go one call deeper before any node
    // exists to count them.
    struct Nested
    {
        // Counts open levels only: the destructor lowers the count, so "(1)+(2)" never goes beyond
        // one.
        explicit Nested(Parser &p) : parser(p)
        {
            if (++parser.m_nesting > kMaxDepth)
                parser.Fail(QStringLiteral("la condición anida más de %1 niveles").arg(kMaxDepth));
        }
        ~Nested() { --parser.m_nesting; }
        Parser &parser;
    };

    NodePtr ParseOr()
    {
        NodePtr n = ParseAnd();
        while (Keyword("OR"))
            n = Make(Op::Or, n, ParseAnd());
        return n;
    }

    NodePtr ParseAnd()
    {
        NodePtr n = ParseNot();
        while (Keyword("AND"))
            n = Make(Op::And, n, ParseNot());
        return n;
    }

    NodePtr ParseNot()
    {
        // NOT takes a whole comparison: "NOT <Line>=1" means NOT (<Line>=1).
        if (Keyword("NOT")) {
            const Nested level(*this);
            return Make(Op::Not, ParseNot());
        }
        return ParseComparison();
    }

    // Takes one comparison at most; in "1<2<3" the rest, "<3", is left for Parse to reject.
    NodePtr ParseComparison()
    {
        NodePtr n = ParseAdditive();
        // Two-character operators first, so "<=" is not read as "<".
        static const std::pair<const char *, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                          {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (const auto &[symbol, op] : ops) {
            if (Symbol(symbol))
                return Make(op, n, ParseAdditive());
        }
        return n;
    }

    // The loop groups from the left: 10-4-3 is (10-4)-3 = 3.
    NodePtr ParseAdditive()
    {
        NodePtr n = ParseMultiplicative();
        for (;;) {
            if (Symbol("+"))
                n = Make(Op::Add, n, ParseMultiplicative());
            else if (Symbol("-"))
                n = Make(Op::Sub, n, ParseMultiplicative());
            else
                return n;
        }
    }

    // The four operators rank equally, from the left: 7 MOD 4*2 is (7 MOD 4)*2 = 6.
    NodePtr ParseMultiplicative()
    {
        NodePtr n = ParseUnary();
        for (;;) {
            if (Symbol("*"))
                n = Make(Op::Mul, n, ParseUnary());
            else if (Symbol("/"))
                n = Make(Op::Div, n, ParseUnary());
            else if (Keyword("MOD"))
                n = Make(Op::Mod, n, ParseUnary());
            else if (Keyword("DIV"))
                n = Make(Op::IntDiv, n, ParseUnary());
            else
                return n;
        }
    }

    // Binds tighter than the two-sided operators: -7 MOD 4 is (-7) MOD 4. There is no unary plus.
    NodePtr ParseUnary()
    {
        if (Symbol("-")) {
            const Nested level(*this);
            return Make(Op::Neg, ParseUnary());
        }
        return ParsePrimary();
    }

    NodePtr ParsePrimary()
    {
        SkipBlanks();
        if (m_pos >= m_text.size())
            Fail(QStringLiteral("unexpected end"));
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('(')) {
            ++m_pos;
            const Nested level(*this);
            NodePtr n = ParseOr();
            if (!Symbol(")"))
                Fail(QStringLiteral("missing ')'"));
            return n;
        }
        // An operand is due here, so '<' can only open a name: in "<Line><>0" the name ends at the
        // first '>', and "<>" is left to ParseComparison.
        if (c == QLatin1Char('<')) {
            const qsizetype close = m_text.indexOf(QLatin1Char('>'), m_pos + 1);
            const QString name = close < 0 ? QString() : m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            if (name.isEmpty())
                Fail(QStringLiteral("a name in angle brackets is expected"));
            m_pos = close + 1;
            auto n = std::make_shared<Node>();
            n->op = Op::Name;
            n->name = name;
            return n;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            const double v = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                Fail(QStringLiteral("bad number"));
            auto n = std::make_shared<Node>();
            n->number = v;
            return n;
        }
        Fail(QStringLiteral("unexpected '%1'").arg(m_text.mid(m_pos, 10)));
    }

    // A reference, so the text must outlive the parser.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_nesting = 0;
};

// The integer operators work on 64-bit integers; an operand outside them
// (or not a number) has no integer value, and the one quotient that
// overflows, the lowest integer by -1, is kept out by the same bound.
bool ToInteger(double v, long long &out)
{
    constexpr double kLimit = 9223372036854775807.0; // rounds to 2^63
    // NaN would slip through the bound below, since its comparisons are false, and converting it
    // to an integer is undefined.
    if (!std::isfinite(v))
        return false;
    v = std::trunc(v);
    if (v >= kLimit || v <= -kLimit)
        return false;
    out = static_cast<long long>(v);
    return true;
}

double Eval(const Node &n, const TReportCondition::Lookup &lookup, const QString &text)
{
    auto fail = [&](const QString &why) -> double {
        throw EReportError(QStringLiteral("Condition \"%1\": %2").arg(Shown(text), why));
    };
    // Called on demand: leaves have no children, and AND and OR may leave the right side
    // uncomputed.
    auto l = [&] { return Eval(*n.left, lookup, text); };
    auto r = [&] { return Eval(*n.right, lookup, text); };
    switch (n.op) {
    case Op::Number: return n.number;
    case Op::Name: {
        double v = 0;
        if (!lookup || !lookup(n.name, v))
            return fail(QStringLiteral("unknown name <%1>").arg(n.name));
        return v;
    }
    case Op::Neg: return -l();
    case Op::Not: return l() == 0.0 ? 1 : 0;
    case Op::Add: return l() + r();
    case Op::Sub: return l() - r();
    case Op::Mul: return l() * r();
    case Op::Div: {
        // The divisor is computed first, so a zero throws before the left side is looked at.
        const double d = r();
        return d == 0.0 ? fail(QStringLiteral("division by zero")) : l() / d;
    }
    case Op::IntDiv:
    case Op::Mod: {
        // Integer operands, truncated, as the integer operators work.
        const double x = l(), y = r();
        long long a = 0, b = 0;
        const bool integers = ToInteger(x, a) && ToInteger(y, b);
        if (!integers)
            return fail(QStringLiteral("%1 %2 %3: los operandos deben ser enteros de 64 bits")
                            .arg(QString::number(x, 'g', 17), n.op == Op::Mod ? QStringLiteral("MOD") : QStringLiteral("DIV"),
                                 QString::number(y, 'g', 17)));
        // Tested after truncation: a divisor of 0.5 is already 0 here.
        if (b == 0)
            return fail(QStringLiteral("division by zero"));
        // The remainder takes the sign of the left operand: -7 MOD 4 is -3, and 7.9 MOD 4 is 3.
        return static_cast<double>(n.op == Op::Mod ? a % b : a / b);
    }
    // Exact comparison of doubles: 0.1+0.2=0.3 gives 0.
    case Op::Eq: return l() == r() ? 1 : 0;
    case Op::Ne: return l() != r() ? 1 : 0;
    case Op::Lt: return l() < r() ? 1 : 0;
    case Op::Gt: return l() > r() ? 1 : 0;
    case Op::Le: return l() <= r() ? 1 : 0;
    case Op::Ge: return l() >= r() ? 1 : 0;
    case Op::And: return (l() != 0.0 && r() != 0.0) ? 1 : 0;
    case Op::Or: return (l() != 0.0 || r() != 0.0) ? 1 : 0;
    }
    return 0;
}

} // namespace

TReportCondition::TReportCondition() = default;
TReportCondition::~TReportCondition() = default;
TReportCondition::TReportCondition(const TReportCondition &other) = default;
TReportCondition &TReportCondition::operator=(const TReportCondition &other) = default;

// Blank text is an error; a condition without a tree comes from the default constructor instead.
// m_text is set before the parser runs, which refers to it and not to the argument.
TReportCondition::TReportCondition(const QString &text) : m_text(text)
{
    if (text.trimmed().isEmpty())
        throw EReportError(QStringLiteral("Invalid condition: the text is empty"));
    m_root = Parser(m_text).Parse();
}

// The tree is not changed and the lookup is asked anew on each call, so one condition serves every
// record.
double TReportCondition::Evaluate(const Lookup &lookup) const
{
    if (!m_root)
        return 1; // no condition: always holds
    return Eval(*m_root, lookup, m_text);
}
