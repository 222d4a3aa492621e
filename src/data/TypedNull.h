#pragma once

#include "data/FieldTypes.h"

#include <QVariant>

// A NULL of the Qt type a parameter of the declared type binds as, for the
// drivers that send an untyped NULL as binary data, which a number, date or
// text column then refuses. A parameter of no declared type goes out as a
// NULL text, which the servers convert to any column's type.
QVariant TypedNull(TFieldType declared);
