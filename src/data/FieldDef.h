#pragma once

#include "data/FieldTypes.h"

#include <QList>
#include <QString>

// What a dataset knows of a column before it holds rows.
struct TFieldDef
{
    QString name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;
    bool required = false;
    QString displayLabel;
    // Filled by the database (auto-increment): read-only and left out of
    // inserts while generated is set.
    bool generated = false;
    bool inKey = false;

    TFieldDef() = default;
    TFieldDef(const QString &n, TFieldType t, int s = 0, const QString &label = QString(), bool req = false)
        : name(n), type(t), size(s), required(req), displayLabel(label)
    {}
};

using TFieldDefs = QList<TFieldDef>;

// The index of a field by name, without regard to letter case; -1 when none.
int IndexOfField(const TFieldDefs &defs, const QString &name);
