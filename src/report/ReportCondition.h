#pragma once

#include <QString>
#include <functional>
#include <memory>

// A condition of a template, such as "(<Line> MOD 2)<>0": numbers, names in
// angle brackets answered by the engine (<Line>, <Page>), parentheses, the
// operators + - * / MOD DIV, the comparisons = <> < > <= >= and AND OR NOT
// (keywords without regard to case). A comparison is 1 when it holds, else 0;
// the condition holds when its value is not 0.
class TReportCondition
{
public:
    // Answers a name in angle brackets; false for a name it does not know.
    using Lookup = std::function<bool(const QString &name, double &value)>;

    TReportCondition();
    // EReportError when the text is not a condition.
    explicit TReportCondition(const QString &text);
    ~TReportCondition();
    TReportCondition(const TReportCondition &other);
    TReportCondition &operator=(const TReportCondition &other);

    bool IsEmpty() const { return !m_root; }
    const QString &Text() const { return m_text; }

    // EReportError for a name the lookup does not answer or a division by 0.
    double Evaluate(const Lookup &lookup) const;
    bool Holds(const Lookup &lookup) const { return Evaluate(lookup) != 0.0; }

    struct Node;

private:
    QString m_text;
    std::shared_ptr<const Node> m_root; // immutable, so copies share it
};
