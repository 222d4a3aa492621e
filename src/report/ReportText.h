#pragma once

#include "platform/Variant.h"

#include <QString>
#include <functional>
#include <vector>

// The text of a box: fixed text with expressions in square brackets.
//   [Name]                 a variable (the template's get-value event)
//   [Source."FIELD"]       a field of the current record of a data source
//   [Source.FIELD]         the same, without the quotes
//   [Page#] [Line#]        the page number, the line counter of the band
//   [Date] [Time]          the date and the time the report was prepared
// Values are inserted once; text that comes from a value is never read for
// expressions again.
class TReportText
{
public:
    struct Segment
    {
        enum class Kind { Literal, Variable, Field, Page, Line, Date, Time };
        Kind kind = Kind::Literal;
        QString text;   // the literal, the variable's name, the field's name
        QString source; // for a field
    };

    // Answers each expression when the text is expanded.
    struct Resolver
    {
        std::function<Variant(const QString &name)> variable;
        std::function<Variant(const QString &source, const QString &field)> field;
        int page = 0;
        int line = 0;
        QString date;
        QString time;
    };

    TReportText() = default;
    // EReportError for an unclosed bracket or an empty expression.
    explicit TReportText(const QString &text);

    const QString &Source() const { return m_source; }
    const std::vector<Segment> &Segments() const { return m_segments; }
    bool IsEmpty() const { return m_source.isEmpty(); }

    QString Expand(const Resolver &resolver) const;

    // Parses one expression without its brackets ("Page#", "Src.\"F\"").
    static Segment ParseExpression(const QString &expression);

private:
    QString m_source;
    std::vector<Segment> m_segments;
};
