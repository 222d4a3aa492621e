#include "gnlibre/Calendar.h"

#include "gnlibre/DateParts.h"
#include "platform/Exception.h"

#include <chrono>
#include <cmath>

namespace {

struct Ymd
{
    uint16_t y = 0, m = 0, d = 0;
};

Ymd Split(TDateTime date)
{
    Ymd p;
    DecodeDate(date, p.y, p.m, p.d);
    return p;
}

// A moment on a straight scale of days. Before day 0 the fraction still
// counts the time of day forwards (-1.25 is 29 December 1899 at 06:00), so
// two moments are subtracted on this scale, not as stored.
double Linear(TDateTime value)
{
    return DateOf(value) + TimeOf(value);
}

// A whole day count kept in 16 bits, wrapping as the counts do.
int16_t Wrap16(double wholeDays)
{
    if (!std::isfinite(wholeDays) || std::fabs(wholeDays) > 1e15)
        return 0;
    return static_cast<int16_t>(static_cast<int64_t>(wholeDays));
}

// 360 x years + 30 x months + days, in 16 bits as the counts are kept.
int16_t CommercialSpan(const Ymd &ini, const Ymd &fin)
{
    const int span = 360 * (int(fin.y) - int(ini.y)) + 30 * (int(fin.m) - int(ini.m)) + (int(fin.d) - int(ini.d));
    return static_cast<int16_t>(span);
}

// Both dates in February, the first on its last day and the second on the
// day before its last day, neither with a time of day.
bool IsFebruaryAnniversary(TDateTime ini, TDateTime fin, const Ymd &a, const Ymd &b)
{
    return a.m == 2 && b.m == 2 && GnDateParts::UltimoDiaDelMes(ini) == ini && GnDateParts::UltimoDiaDelMes(fin) == fin + 1;
}

// The commercial count. DiasEntre puts the end-of-month rule on the first
// date, except in the general case for a February start, which keeps its day
// so that February counts as 30 days from it on; DiasEntreConsol puts the
// start rule on it in both cases.
int16_t CommercialDays(TDateTime ini, TDateTime fin, bool consolidated)
{
    Ymd a = Split(ini), b = Split(fin);
    const bool anniversary = IsFebruaryAnniversary(ini, fin, a, b);
    if (anniversary)
        b.d += 1;
    if (consolidated)
        GnCalendar::ValidarLimFecCalComInic(a.y, a.m, a.d);
    else if (anniversary || a.m != 2)
        GnCalendar::ValidarLimFecCalCom(a.y, a.m, a.d);
    GnCalendar::ValidarLimFecCalCom(b.y, b.m, b.d);
    const int16_t span = CommercialSpan(a, b);
    return anniversary ? span : static_cast<int16_t>(span + 1);
}

// Raises the date-encoding error for a moment outside years 1 to 9999, naming
// the civil date it would have been.
TDateTime CheckInRange(TDateTime value)
{
    if (IsValidDateTime(value))
        return value;
    using namespace std::chrono;
    constexpr sys_days epoch = sys_days{year{1899} / December / 30};
    const double whole = std::isfinite(value) ? std::floor(value) : 0.0;
    const year_month_day ymd{epoch + days{static_cast<int64_t>(whole)}};
    // Outside the calendar's years, so this raises.
    EncodeDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
    throw EDateEncodeError(QStringLiteral("Fecha no válida"));
}

// A moment moved by whole days, its time of day kept whatever the sign of
// the day count.
TDateTime AddDays(TDateTime value, int64_t days)
{
    return CheckInRange(ComposeDateTime(DateOf(value) + static_cast<double>(days), TimeOf(value)));
}

// EncodeDateC on a year and month already carried, for shifts whose
// month or year would not fit the 16-bit parts.
TDateTime EncodeShifted(int64_t year, int month, int day)
{
    if (year < INT16_MIN || year > INT16_MAX)
        EncodeDate(static_cast<int>(year), month, day); // outside 1..9999: raises the date-encoding error
    return GnDateParts::EncodeDateC(static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day));
}

const QString &BadUnitMessage()
{
    static const QString text = QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha");
    return text;
}

// The shifts that SumaAFecha and SumaAFechaComerc share; the date already
// carries the one-day adjustment.
TDateTime ShiftDate(int16_t n, QChar unit, TDateTime date)
{
    switch (unit.toUpper().unicode()) {
    case u'D': return AddDays(date, n);
    case u'S': return AddDays(date, 7 * int64_t(n));
    case u'M': {
        const Ymd p = Split(date);
        // Months counted from year 0, floored, so negative shifts borrow years.
        const int64_t months = int64_t(p.y) * 12 + (p.m - 1) + n;
        const int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
        return EncodeShifted(year, int(months - year * 12) + 1, p.d);
    }
    case u'A':
    case u'Y': {
        const Ymd p = Split(date);
        return EncodeShifted(int64_t(p.y) + n, p.m, p.d);
    }
    default: throw Exception(BadUnitMessage());
    }
}

} // namespace

void GnCalendar::ValidarLimFecCalCom(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay)
{
    if (pWoMonth == 2) {
        const uint16_t last = GnDateParts::EsBisiesto(pWoYear) ? 29 : 28;
        if (pWoDay == last)
            pWoDay = 30;
    } else if (pWoDay == 31) {
        pWoDay = 30;
    }
}

void GnCalendar::ValidarLimFecCalComInic(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay)
{
    (void)pWoYear;
    (void)pWoMonth;
    if (pWoDay == 31)
        pWoDay = 30;
}

int16_t GnCalendar::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString &pStTipoDeCalentario)
{
    if (pStTipoDeCalentario.isEmpty())
        return 0;
    switch (pStTipoDeCalentario.at(0).unicode()) {
    case u'A': {
        return static_cast<int16_t>(Wrap16(std::trunc(std::fabs(Linear(pDTFechaFin) - Linear(pDTFechaIni)))) + 1);
    }
    case u'C': return CommercialDays(pDTFechaIni, pDTFechaFin, false);
    default: return 0;
    }
}

int16_t GnCalendar::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString &pStTipoDeCalentario)
{
    if (pStTipoDeCalentario.isEmpty())
        return 0;
    switch (pStTipoDeCalentario.at(0).unicode()) {
    case u'A': return Wrap16(std::trunc(Linear(pDTFechaFin) - Linear(pDTFechaIni) + 1));
    case u'C': return CommercialDays(pDTFechaIni, pDTFechaFin, true);
    default: return 0;
    }
}

TDateTime GnCalendar::SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia)
{
    const TDateTime start = pBoAjusteUnDia ? AddDays(pTDFecha, 1) : pTDFecha;
    return ShiftDate(pSmCantidad, pChUnidad, start);
}

TDateTime GnCalendar::SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia,
                                       QChar pChTipoCalen)
{
    const TDateTime start = pBoAjusteUnDia ? AddDays(pTDFecha, 1) : pTDFecha;
    if (pChUnidad.toUpper() != QLatin1Char('D') || pChTipoCalen != QLatin1Char('C'))
        return ShiftDate(pSmCantidad, pChUnidad, start);
    const TDateTime target = AddDays(start, pSmCantidad);
    // The 31st days from start to target, both counted; the span is not
    // searched again once lengthened.
    int64_t skipped = 0;
    for (int64_t i = 0; i <= pSmCantidad; ++i)
        if (GnDateParts::Day(AddDays(start, i)) == 31)
            ++skipped;
    return skipped == 0 ? target : AddDays(target, skipped);
}

TDateTime GnCalendar::SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo)
{
    uint16_t h, n, s, ms;
    DecodeTime(pTDTiempo, h, n, s, ms);
    int64_t total = int64_t(h) * 3600000 + int64_t(n) * 60000 + int64_t(s) * 1000 + ms;
    switch (pChUnidad.toUpper().unicode()) {
    case u'H': total += int64_t(pSmCantidad) * 3600000; break;
    case u'M': total += int64_t(pSmCantidad) * 60000; break;
    case u'S': total += int64_t(pSmCantidad) * 1000; break;
    case u'L': total += pSmCantidad; break;
    default: break;
    }
    // Carries and borrows between the fields; hours are not carried into days,
    // so a result past either midnight leaves the hour outside 0..23 and
    // EncodeTime raises the time-encoding error.
    const int64_t hours = total >= 0 ? total / 3600000 : -((-total + 3599999) / 3600000);
    int64_t rest = total - hours * 3600000;
    const int minutes = int(rest / 60000);
    rest %= 60000;
    return EncodeTime(int(hours), minutes, int(rest / 1000), int(rest % 1000));
}
