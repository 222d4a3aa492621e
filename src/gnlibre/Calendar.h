#pragma once

#include "platform/DateTime.h"

#include <QChar>
#include <QString>
#include <cstdint>

// Day counts and date and time shifts in the civil calendar and in the
// commercial one (every month 30 days, the year 360). Stateless; reachable on
// the utility module's instance.
//
// Calendar types are compared exactly, upper case only: "A" civil, "C"
// commercial. Unit letters are upper-cased first.
struct GnCalendar
{
    // Commercial end of month, in place: the last day of February (28 or 29)
    // and any day 31 become day 30.
    static void ValidarLimFecCalCom(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay);
    // Commercial start: day 31 becomes day 30; February keeps its days.
    static void ValidarLimFecCalComInic(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay);

    // Days from one date to the other, both counted. "A": whole days without
    // sign, plus 1. "C": the commercial count, signed, with the February
    // anniversary counted as whole years. Any other type gives 0. Results
    // wrap at 16 bits, as spans of about 90 years no longer fit.
    static int16_t DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString &pStTipoDeCalentario);
    // As DiasEntre, but "A" is signed (fin - ini + 1, toward zero) and "C"
    // applies the commercial start rule to the first date.
    static int16_t DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString &pStTipoDeCalentario);

    // Shifts a date by days "D", weeks "S", months "M" or years "A"/"Y",
    // after adding one day first when pBoAjusteUnDia is set. Day and week
    // shifts keep the time of day; month and year shifts fit the day to the
    // target month and drop it. Any other unit raises Exception; a result
    // outside years 1 to 9999 raises EDateEncodeError.
    static TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia);
    // As SumaAFecha; with calendar "C" a forward shift in days also skips the
    // 31st days met on the way.
    static TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia,
                                      QChar pChTipoCalen);
    // Shifts a time of day by hours "H", minutes "M", seconds "S" or
    // milliseconds "L", carrying into the larger units and borrowing from
    // them for a negative quantity; the date part is dropped. Another letter
    // changes nothing. A result at or past midnight, either way, raises
    // EDateEncodeError with the time-encoding message.
    static TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo);
};
