/*
 * Finds a field by linear search; among duplicate names the first wins.
 */
#include "data/FieldDef.h"

int IndexOfField(const TFieldDefs &defs, const QString &name)
{
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
