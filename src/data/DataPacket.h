#pragma once

#include "data/FieldDef.h"
#include "platform/Variant.h"

#include <QString>
#include <memory>
#include <vector>

using TRow = std::vector<Variant>;
class TRowStore;

// Rows with their column definitions, as a provider hands them to a client
// dataset.
struct TDataPacket
{
    TFieldDefs fields;
    std::vector<TRow> rows;
    // Instead of `rows`, when the provider read them column by column.
    std::shared_ptr<TRowStore> store;
};

// The runtime's XML form of a data packet:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="NAME" fieldtype="string" WIDTH="20"/> ...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW NAME="..."/> ...</ROWDATA></DATAPACKET>
// A missing attribute in a row is a null value.
QString DataPacketToXml(const TDataPacket &packet);
TDataPacket DataPacketFromXml(const QString &xml); // EDatabaseError when unreadable

// Converts a value to the kind a declared field type holds; text fields
// lose their trailing blanks, dates read from ISO text.
Variant CoerceToFieldType(const Variant &v, TFieldType type);
