#include "gnlibre/DtmGnLibre.h"

TDtmGnLibre *DtmGnLibre = nullptr;

TDtmGnLibre::TDtmGnLibre(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
    PrepareLogComponents();
}

TDtmGnLibre::~TDtmGnLibre() = default;
