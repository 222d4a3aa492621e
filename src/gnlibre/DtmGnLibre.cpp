/*
 * Builds and destroys the utility module where TReport is a complete type, as its unique_ptr
 * needs.
 */
#include "gnlibre/DtmGnLibre.h"

#include "report/Report.h"

TDtmGnLibre *DtmGnLibre = nullptr;

TDtmGnLibre::TDtmGnLibre(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
    PrepareLogComponents();
    PrepareReportComponents();
}

TDtmGnLibre::~TDtmGnLibre() = default;
