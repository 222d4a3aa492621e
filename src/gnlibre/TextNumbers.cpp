/*
 * Fits text to a fixed width, writes numbers as text and tests whether a variant converts to a
 * number or a date. Both fitting methods follow one rule, since the returning one hands a text of
 * another width to the appending one. The tests attempt the conversion and read an exception as a
 * no, and the formatter with a default relies on the number test to choose its value.
 */
#include "gnlibre/TextNumbers.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"

QString GnTextNumbers::CorregirLongitud(int16_t pSmLongitud, const QString &pStCadena, QChar pChTruncamiento, QChar pChRelleno,
                                        QChar pChJustificacion)
{
    if (pStCadena.size() == pSmLongitud)
        return pStCadena;
    QString out;
    AppendCorregido(out, pSmLongitud, pStCadena, pChTruncamiento, pChRelleno, pChJustificacion);
    return out;
}

void GnTextNumbers::AppendCorregido(QString &out, int16_t pSmLongitud, QStringView pStCadena, QChar pChTruncamiento,
                                    QChar pChRelleno, QChar pChJustificacion)
{
    const qsizetype length = pStCadena.size();
    const qsizetype width = pSmLongitud;
    if (length == width) {
        out += pStCadena;
    } else if (width < length) {
        // A width of zero or less appends nothing; QStringView::left and right must not get a
        // negative length.
        if (width <= 0)
            return;
        if (pChTruncamiento == QLatin1Char('D'))
            out += pStCadena.left(width);
        else if (pChTruncamiento == QLatin1Char('I'))
            out += pStCadena.right(width);
    } else if (pChJustificacion == QLatin1Char('D')) {
        // The fill goes in first: 42 at width 5 with 0 as the fill appends 00042.
        out.resize(out.size() + width - length, pChRelleno);
        out += pStCadena;
    } else if (pChJustificacion == QLatin1Char('I')) {
        out += pStCadena;
        out.resize(out.size() + width - length, pChRelleno);
    }
}

QString GnTextNumbers::FormatearNumero(double pExNumero, const QString &pStSeparador, int16_t pSmDecimales)
{
    const int decimals = pSmDecimales > 0 ? pSmDecimales : 0;
    const DecimalText t = RoundToDecimals(pExNumero, decimals);
    QString out;
    // A value that rounds to zero is written without a sign.
    if (t.negative && !t.IsZero())
        out += QLatin1Char('-');
    out += t.integerDigits;
    out += pStSeparador;
    out += t.fractionDigits;
    return out;
}

QString GnTextNumbers::FStFormatearFlotante(double PExValFlot)
{
    QString text = FloatToStr(PExValFlot);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

double GnTextNumbers::FormatearFloat(const QString &pStFormato, double pExNumero)
{
    // The rounding happens in the text, so the picture must produce something StrToFloat can read
    // back.
    return StrToFloat(FormatFloat(pStFormato, pExNumero));
}

QString GnTextNumbers::FormatFloatDef(const QString &Format, const Variant &Value, double Default)
{
    // Null falls to Default, but an Empty value reads as 0 and is formatted as 0.
    if (EsNumero(Value))
        return FormatFloat(Format, Value.AsDouble());
    return FormatFloat(Format, Default);
}

bool GnTextNumbers::EsNumero(const Variant &pVrNumero)
{
    try {
        (void)pVrNumero.AsDouble();
        return true;
    } catch (...) {
        return false;
    }
}

bool GnTextNumbers::EsFecha(const Variant &pVrFecha)
{
    // Variant errors mean no here; other exceptions reach the caller, unlike in EsNumero.
    try {
        (void)pVrFecha.AsDate();
        return true;
    } catch (const EVariantError &) {
        return false;
    }
}
