/*
 * Cuts a box's text into segments once, on construction, and joins them into finished text on each
 * expansion. The constructor splits the text at its brackets and hands what lies between them to
 * ParseExpression, which picks the segment's kind. Expand walks the segments in order and asks the
 * resolver for values, so syntax errors surface on construction, not in Expand.
 */
#include "report/ReportText.h"

#include "report/ReportError.h"

TReportText::TReportText(const QString &text) : m_source(text)
{
    QString literal;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            throw EReportError(QStringLiteral("Unclosed '[' in the text \"%1\"").arg(text));
        // Empty literals are not stored: "No. [A][B]" gives the literal "No. " and two variables,
        // with nothing between them.
        if (!literal.isEmpty()) {
            m_segments.push_back({Segment::Kind::Literal, literal, QString()});
            literal.clear();
        }
        m_segments.push_back(ParseExpression(text.mid(open + 1, close - open - 1)));
        pos = close + 1;
    }
    if (!literal.isEmpty())
        m_segments.push_back({Segment::Kind::Literal, literal, QString()});
}

TReportText::Segment TReportText::ParseExpression(const QString &expression)
{
    const QString e = expression.trimmed();
    if (e.isEmpty())
        throw EReportError(QStringLiteral("Empty expression '[]' in a report text"));
    using K = Segment::Kind;
    // The reserved words are tested first and in any letter case, so a variable named "date"
    // cannot be reached.
    if (e.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
        return {K::Page, e, QString()};
    if (e.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0)
        return {K::Line, e, QString()};
    if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return {K::Date, e, QString()};
    if (e.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return {K::Time, e, QString()};
    // The first dot splits source from field: A.B.C gives source A and field B.C. A leading dot
    // does not count, so ".X" is a variable name.
    const qsizetype dot = e.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        QString field = e.mid(dot + 1).trimmed();
        // One pair of quotes is removed after the trim, so blanks inside the quotes stay. Src.""
        // becomes empty here and is refused below.
        if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
            field = field.mid(1, field.size() - 2);
        if (field.isEmpty())
            throw EReportError(QStringLiteral("Missing field name in '[%1]'").arg(expression));
        return {K::Field, field, e.left(dot).trimmed()};
    }
    return {K::Variable, e, QString()};
}

QString TReportText::Expand(const Resolver &r) const
{
    QString out;
    for (const Segment &s : m_segments) {
        switch (s.kind) {
        case Segment::Kind::Literal: out += s.text; break;
        // An unset callback gives empty text, since calling an empty std::function would throw.
        case Segment::Kind::Variable: out += r.variable ? VarToStr(r.variable(s.text)) : QString(); break;
        case Segment::Kind::Field: out += r.field ? VarToStr(r.field(s.source, s.text)) : QString(); break;
        case Segment::Kind::Page: out += QString::number(r.page); break;
        case Segment::Kind::Line: out += QString::number(r.line); break;
        case Segment::Kind::Date: out += r.date; break;
        case Segment::Kind::Time: out += r.time; break;
        }
    }
    return out;
}
