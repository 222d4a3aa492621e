#include "gnlibre/Stopwatches.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SuitePaths.h"

#include <array>
#include <cmath>

namespace {

constexpr int StopwatchCount = 5;

// A moment on a straight scale of days. Before day 0 the fraction still
// counts the time of day forwards (-1.25 is 29 December 1899 at 06:00), so
// two moments are subtracted on this scale, not as stored.
double Linear(TDateTime value)
{
    return DateOf(value) + TimeOf(value);
}

// Start times of stopwatches 1 to 5, one table for the whole module. Every
// caller runs on the user-interface thread, so no lock.
std::array<TDateTime, StopwatchCount> StartTimes{};

} // namespace

TDateTime GnStopwatches::Cronometro(uint8_t pByCronometro, QChar pChAccion)
{
    if (pChAccion != QLatin1Char('I') && pChAccion != QLatin1Char('R'))
        throw Exception(QStringLiteral("Accion inválida para la función Cronometro"));
    if (pByCronometro < 1 || pByCronometro > StopwatchCount)
        throw Exception(QStringLiteral("Cronómetro %1 inválido para la función Cronometro: debe estar entre 1 y %2")
                            .arg(pByCronometro)
                            .arg(StopwatchCount));
    TDateTime &start = StartTimes[pByCronometro - 1];
    const TDateTime now = Now();
    if (pChAccion == QLatin1Char('I')) {
        start = now;
        return now;
    }
    return now - start;
}

void GnStopwatches::IniciarCronometro(uint8_t pByCronometro)
{
    (void)Cronometro(pByCronometro, QLatin1Char('I'));
}

TDateTime GnStopwatches::GetTiempoCronometro(uint8_t pByCronometro)
{
    return Cronometro(pByCronometro, QLatin1Char('R'));
}

QString GnStopwatches::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina)
{
    constexpr int64_t msPerDay = 86400000, msPerHour = 3600000, msPerMinute = 60000, msPerSecond = 1000;
    // To the nearest millisecond: a span of whole seconds taken from two day
    // fractions lies a hair either side of its value, and truncating would
    // read 5 seconds as 4 about half the time.
    const double span = (Linear(pDtHorFina) - Linear(pDtHorInic)) * double(msPerDay);
    const int64_t total = std::isfinite(span) && std::fabs(span) < 9e18 ? std::llround(span) : 0;
    const int64_t days = total / msPerDay;
    int64_t rest = total - days * msPerDay;
    const int64_t hours = rest / msPerHour;
    rest -= hours * msPerHour;
    const int64_t minutes = rest / msPerMinute;
    rest -= minutes * msPerMinute;
    const int64_t seconds = rest / msPerSecond;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(days).arg(hours).arg(minutes).arg(seconds);
}

QString GnStopwatches::FechaServidor(TDateTime pDTFecha)
{
    const TIniFile ini(SuitePaths::TextosIni());
    const QString picture = ini.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    if (picture.isEmpty())
        throw Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return FormatDateTime(picture, pDTFecha);
}
