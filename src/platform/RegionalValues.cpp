/*
 * Checks the values written under the regional section of a settings file and returns them in the
 * form the program uses. The readers share no state and need no order of calls. A reader that
 * finds a fault hands it to Refuse, which throws, so the code after a test may rely on what was
 * tested.
 */
#include "platform/RegionalValues.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

namespace {

// Long values are cut in the message; the key and the start are enough to
// find them.
QString Shown(const QString &value)
{
    constexpr int kShown = 60;
    return value.size() <= kShown ? value : value.left(kShown) + QStringLiteral("...");
}

[[noreturn]] void Refuse(const QString &file, const QString &key, const QString &value, const QString &why)
{
    // The four texts go in through one arg call, which fills the markers in a single pass, so a
    // "%1" inside the value is printed as it stands.
    throw EConvertError(QStringLiteral("Valor no válido en %1, sección [ConfiguracionRegional]: %2=\"%3\": %4")
                            .arg(file, key, Shown(value), why));
}

} // namespace

namespace RegionalValues {

QChar Separator(const QString &file, const QString &key, const QString &value)
{
    // The size test must come first, since value[0] needs one character. Size counts UTF-16 units:
    // a character stored as a pair fails there, and half of a pair fails as a surrogate.
    if (value.size() != 1 || value[0].isLetterOrNumber() || value[0].isSurrogate())
        Refuse(file, key, value, QStringLiteral("debe ser un solo carácter que no sea letra ni dígito"));
    return value[0];
}

QStringList MonthNames(const QString &file, const QString &key, const QString &value, const TCodePage &page)
{
    // Empty parts are kept: a comma after the twelfth name makes thirteen parts and fails the
    // count, while "ene,,mar" keeps its gap so that the message can number the month.
    QStringList names = value.split(QLatin1Char(','));
    if (names.size() != 12)
        Refuse(file, key, value, QStringLiteral("debe tener doce nombres separados por comas y tiene %1").arg(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        // A reference, so the trimmed name is what the returned list holds and what the length
        // test counts.
        QString &n = names[i];
        n = n.trimmed();
        if (n.isEmpty())
            Refuse(file, key, value, QStringLiteral("el nombre del mes %1 está vacío").arg(i + 1));
        if (n.size() > MaxMonthName)
            Refuse(file, key, value,
                   QStringLiteral("el nombre del mes %1 (\"%2\") tiene más de %3 caracteres")
                       .arg(i + 1)
                       .arg(Shown(n))
                       .arg(MaxMonthName));
        if (!page.CanEncode(n))
            Refuse(file, key, value,
                   QStringLiteral("el nombre del mes %1 (\"%2\") no se puede escribir en la página de códigos %3")
                       .arg(i + 1)
                       .arg(n)
                       .arg(page.Number()));
    }
    return names;
}

// Returns the picture unchanged. Quoted text does not count as a day, month or year: "dd' de 'mm"
// leaves "ddmm" in letters, which is refused as a short date for lack of a y.
QString Picture(const QString &file, const QString &key, const QString &value, bool shortDate)
{
    if (value.isEmpty())
        Refuse(file, key, value, QStringLiteral("el formato está vacío"));
    QString letters; // the picture's letters outside quotes, in lower case
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = value.indexOf(c, i + 1);
            if (end < 0)
                Refuse(file, key, value, QStringLiteral("la comilla %1 de la posición %2 no se cierra").arg(c).arg(i + 1));
            // Moves to the closing quote, and the loop's own step goes past it. A quote of the
            // other kind in between is plain text.
            i = end;
            continue;
        }
        letters += c.toLower();
    }
    if (shortDate) {
        for (QChar part : {QLatin1Char('d'), QLatin1Char('m'), QLatin1Char('y')})
            if (!letters.contains(part))
                Refuse(file, key, value, QStringLiteral("el formato de fecha corta debe tener día (d), mes (m) y año (y)"));
    }
    return value;
}

int CenturyWindow(const QString &file, const QString &key, const QString &value)
{
    int32_t years = -1;
    // The range is read only after the parse has succeeded; 0 and 99 are both accepted.
    if (!TryStrToInt(value, years) || years < 0 || years > 99)
        Refuse(file, key, value, QStringLiteral("debe ser un número entero de años de 0 a 99"));
    return years;
}

} // namespace RegionalValues
