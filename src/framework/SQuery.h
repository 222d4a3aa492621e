/*
 * Extends TQuery with a company number and two flags, which are only stored here.
 */
#pragma once

#include "data/Query.h"
#include "framework/SDatabase.h"

// The suite's direct query component.
class SQuery : public TQuery
{
    Q_OBJECT
public:
    explicit SQuery(QObject *owner = nullptr) : TQuery(owner) {}

    int Company = 0;
    bool DebugMode = false;
    bool SLogSQL = false;
};
