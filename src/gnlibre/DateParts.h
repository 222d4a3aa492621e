#pragma once

#include "platform/DateTime.h"

#include <QChar>
#include <QString>
#include <cstdint>

// Splitting dates, month boundaries, leap years, a tolerant date constructor
// and Spanish month names. Every date returned is at midnight.
struct GnDateParts
{
    static uint16_t Year(TDateTime pTDFecha);
    static uint16_t Month(TDateTime pTDFecha);
    static uint16_t Day(TDateTime pTDFecha);
    static TDateTime EneroPrimero(TDateTime pDTFecha);
    static TDateTime DiciembreUltimo(TDateTime pDTFecha);
    static TDateTime PrimerDiaDelMes(TDateTime pDTFecha);
    static TDateTime UltimoDiaDelMes(TDateTime pDTFecha);
    static bool EsBisiesto(uint16_t Year);
    // Carries months outside 1..12 into the year, fits days 29-31 to the
    // month, and fails with EDateEncodeError for a day or year still invalid.
    static TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia);
    // "C" gives the full name, any other character the abbreviation; a month
    // outside 1..12 the empty text.
    static QString NombreMes(int16_t pSmMes, QChar pChTipo);
    // The picture is lowered first, so its letters and am/pm read in any case.
    static QString FormatearFecha(TDateTime pTDFecha, const QString &pStFormato);
};
