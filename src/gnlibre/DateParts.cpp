/*
 * Takes dates apart and builds new ones on the platform's encode and decode routines, keeping no
 * state. The month and year boundaries split the date, which drops its time of day, and encode a
 * new one from the parts. EncodeDateC repairs month and day before it encodes.
 */
#include "gnlibre/DateParts.h"

#include "platform/DateFormat.h"

namespace {

struct Ymd
{
    uint16_t y, m, d;
};

Ymd Split(TDateTime date)
{
    Ymd p{};
    DecodeDate(date, p.y, p.m, p.d);
    return p;
}

const char16_t *const LongNames[12] = {u"ENERO", u"FEBRERO", u"MARZO",      u"ABRIL",   u"MAYO",      u"JUNIO",
                                       u"JULIO", u"AGOSTO",  u"SEPTIEMBRE", u"OCTUBRE", u"NOVIEMBRE", u"DICIEMBRE"};
const char16_t *const ShortNames[12] = {u"ENE", u"FEB", u"MAR", u"ABR", u"MAY", u"JUN",
                                        u"JUL", u"AGO", u"SEP", u"OCT", u"NOV", u"DIC"};

} // namespace

uint16_t GnDateParts::Year(TDateTime pTDFecha)
{
    return Split(pTDFecha).y;
}
uint16_t GnDateParts::Month(TDateTime pTDFecha)
{
    return Split(pTDFecha).m;
}
uint16_t GnDateParts::Day(TDateTime pTDFecha)
{
    return Split(pTDFecha).d;
}

TDateTime GnDateParts::EneroPrimero(TDateTime pDTFecha)
{
    return EncodeDate(Split(pDTFecha).y, 1, 1);
}

TDateTime GnDateParts::DiciembreUltimo(TDateTime pDTFecha)
{
    return EncodeDate(Split(pDTFecha).y, 12, 31);
}

TDateTime GnDateParts::PrimerDiaDelMes(TDateTime pDTFecha)
{
    const Ymd p = Split(pDTFecha);
    return EncodeDate(p.y, p.m, 1);
}

TDateTime GnDateParts::UltimoDiaDelMes(TDateTime pDTFecha)
{
    const Ymd p = Split(pDTFecha);
    return EncodeDate(p.y, p.m, DaysInAMonth(p.y, p.m));
}

bool GnDateParts::EsBisiesto(uint16_t Year)
{
    return IsLeapYear(Year);
}

TDateTime GnDateParts::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia)
{
    int y = pSmAno, m = pSmMes, d = pSmDia;
    // The sign is fixed before the loop: month 14 of 2023 becomes month 2 of 2024, and month 0 of
    // 2024 becomes month 12 of 2023.
    const int step = m > 0 ? 1 : -1;
    while (m < 1 || m > 12) {
        y += step;
        m -= 12 * step;
    }
    // Runs after the carry, because the length of February depends on the final year: day 31 of
    // month 2 becomes 29 in 2024 and 28 in 2023. Day 32 is left alone for EncodeDate to reject.
    if (m == 2 && d >= 29 && d <= 31)
        d = (y >= 1 && y <= 9999 && IsLeapYear(y)) ? 29 : 28;
    else if ((m == 4 || m == 6 || m == 9 || m == 11) && d == 31)
        d = 30;
    return EncodeDate(y, m, d);
}

QString GnDateParts::NombreMes(int16_t pSmMes, QChar pChTipo)
{
    if (pSmMes < 1 || pSmMes > 12)
        return QString();
    return QString::fromUtf16(pChTipo == QLatin1Char('C') ? LongNames[pSmMes - 1] : ShortNames[pSmMes - 1]);
}

QString GnDateParts::FormatearFecha(TDateTime pTDFecha, const QString &pStFormato)
{
    return FormatDateTime(pStFormato.toLower(), pTDFecha);
}
