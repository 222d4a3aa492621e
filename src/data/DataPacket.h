#pragma once

#include "data/FieldDef.h"
#include "platform/Variant.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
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

// YYYY-MM-DD, with " HH:MM:SS" (or a T before the time) and .mmm or not: the
// forms SQLite keeps, PostgreSQL writes and this layer binds. They are read
// as written; a wall-clock moment belongs to no zone, and reading it through
// the local one costs a look at the zone's rules per value and moves a
// moment that falls in a daylight-saving gap. Nothing for other texts.
std::optional<TDateTime> PlainIsoMoment(QStringView s);

// Converts a value to the kind a declared field type holds; text fields
// lose their trailing blanks, dates read from ISO text.
Variant CoerceToFieldType(const Variant &v, TFieldType type);
