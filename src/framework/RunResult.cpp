/*
 * Turns a run's counters and cent totals into display text, with integer arithmetic throughout.
 */
#include "framework/RunResult.h"

#include "platform/FormatSettings.h"

#include <QDir>

QString TRunResult::Amount(int64_t cents, QChar decimal, QChar thousands)
{
    // Negating after the cast to unsigned keeps even the lowest int64_t value defined; -5 gives
    // magnitude 5, shown as -0.05.
    const uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
    QString whole = QString::number(magnitude / 100);
    // Working from the right keeps the remaining positions valid: 1234567 gets separators at 4,
    // then at 1.
    if (!thousands.isNull())
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, thousands);
    return QStringLiteral("%1%2%3%4")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), whole, QString(decimal))
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString TRunResult::Details() const
{
    const TFormatSettings &fs = FormatSettings();
    // The path goes in with the last, multi-string arg call, so a percent sequence in it is not
    // taken for a placeholder.
    return QStringLiteral("Líneas escritas: %1\nGrupos rechazados: %2\nTotal débitos: %3\nTotal créditos: %4\n"
                          "Archivo plano: %5")
        .arg(linesWritten)
        .arg(groupsRefused)
        .arg(Amount(debitCents, fs.DecimalSeparator, fs.ThousandSeparator),
             Amount(creditCents, fs.DecimalSeparator, fs.ThousandSeparator), QDir::toNativeSeparators(file));
}
