#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"

void TDtmGnLibre::GenerarRptError(int32_t, TClientDataSet *, bool)
{
    throw Exception(QStringLiteral("GenerarRptError: the report is not built yet"));
}
