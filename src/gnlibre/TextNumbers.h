#pragma once

#include "platform/Variant.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>

// Texts fitted to a width and numbers written as text. Stateless; reachable
// on the utility module's instance.
struct GnTextNumbers
{
    // Cuts or fills `pStCadena` to exactly `pSmLongitud` characters. "D" keeps
    // the left end when cutting and aligns right when filling; "I" keeps the
    // right end and aligns left. Any other selector gives the empty text.
    static QString CorregirLongitud(int16_t pSmLongitud, const QString &pStCadena, QChar pChTruncamiento, QChar pChRelleno,
                                    QChar pChJustificacion);
    // The same text appended to `out`, for a caller that builds a record
    // field after field.
    static void AppendCorregido(QString &out, int16_t pSmLongitud, QStringView pStCadena, QChar pChTruncamiento, QChar pChRelleno,
                                QChar pChJustificacion);
    // Rounded half away from zero to the decimals, no grouping; a non-empty
    // separator is always written, even with no decimals.
    static QString FormatearNumero(double pExNumero, const QString &pStSeparador, int16_t pSmDecimales);
    // The general format with a point as decimal separator whatever the locale.
    static QString FStFormatearFlotante(double PExValFlot);
    // Rounds a number to the precision of a picture.
    static double FormatearFloat(const QString &pStFormato, double pExNumero);
    static QString FormatFloatDef(const QString &Format, const Variant &Value, double Default);
    static bool EsNumero(const Variant &pVrNumero);
    static bool EsFecha(const Variant &pVrFecha);
};
