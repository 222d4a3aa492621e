/*
 * Tries the declared type against one family after another; a QVariant built from a QMetaType
 * alone is null but keeps that type.
 */
#include "data/TypedNull.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

QVariant TypedNull(TFieldType declared)
{
    // LargeInt and UInt64 go as 64-bit, other integers as int.
    if (IsIntegerType(declared))
        return QVariant(declared == TFieldType::LargeInt || declared == TFieldType::UInt64 ? QMetaType::fromType<qlonglong>()
                                                                                           : QMetaType::fromType<int>());
    if (IsFloatType(declared))
        return QVariant(QMetaType::fromType<double>());
    if (IsDateType(declared))
        return QVariant(QMetaType::fromType<QDateTime>());
    if (declared == TFieldType::Boolean)
        return QVariant(QMetaType::fromType<bool>());
    if (declared == TFieldType::Blob)
        return QVariant(QMetaType::fromType<QByteArray>());
    // Whatever no test above took goes as text.
    return QVariant(QMetaType::fromType<QString>());
}
