#pragma once

#include "platform/DateTime.h"

#include <QChar>
#include <QString>
#include <cstdint>

// Five numbered stopwatches shared by the whole module, the text of an
// elapsed time, and a date written in the picture the installation declares
// for server dates. Reachable on the utility module's instance.
struct GnStopwatches
{
    // "I" starts stopwatch pByCronometro (1 to 5) and returns the start time;
    // "R" returns the time since its start. A stopwatch never started reads
    // from day 0. Another action, or a number outside 1..5, raises Exception
    // and changes nothing.
    static TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion);
    static void IniciarCronometro(uint8_t pByCronometro);
    static TDateTime GetTiempoCronometro(uint8_t pByCronometro);

    // "<days>D:<hours>H:<minutes>M:<seconds>S." of the span between the two
    // moments, to the millisecond; every part negative when the end comes first.
    static QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina);

    // The date written with the picture of key "Formato" in section
    // "FormatoFechaServidor" of Textos.ini, used as read; Exception when the
    // picture is missing or empty.
    static QString FechaServidor(TDateTime pDTFecha);
};
