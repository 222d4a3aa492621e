#pragma once

#include "gnlibre/DateParts.h"
#include "gnlibre/TextNumbers.h"

#include <QObject>

// The suite's utility data module: one instance per loaded module, owned by
// the application object. Its stateless helpers are grouped by concern and
// reachable on the instance.
class TDtmGnLibre : public QObject, public GnTextNumbers, public GnDateParts
{
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject *owner = nullptr);
    ~TDtmGnLibre() override;
};

// The module-wide reference to the instance created at load.
extern TDtmGnLibre *DtmGnLibre;
