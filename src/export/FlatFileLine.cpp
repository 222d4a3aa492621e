/*
 * Lays out the flat file's line as data: FixedWidthFormatter walks the rows in order and joins
 * their pieces, so row order decides where a field lands.
 */
#include "export/FlatFileLine.h"

using R = FlatFileRecord;
using Fit = FieldFit;
using Fmt = FieldFormat;

const std::array<FlatFileField, 11> kFlatFileFields{{
    {u"Fecha", 1, 11, Fit::None, u' ', Fmt::Text, &R::date},
    {u"Cuenta", 12, 12, Fit::LeftKeepEnd, u' ', Fmt::Text, &R::account},
    {u"Débito", 24, 12, Fit::RightOrRefuse, u'0', Fmt::Amount, &R::debit},
    {u"Crédito", 36, 12, Fit::RightOrRefuse, u'0', Fmt::Amount, &R::credit},
    // Absent for a third party of another type: the line is then shorter.
    {u"Tipo de Tercero", 48, 3, Fit::None, u' ', Fmt::Text, &R::thirdPartyType},
    {u"Tercero", 51, 12, Fit::RightOrRefuse, u'0', Fmt::Number, &R::thirdParty},
    {u"Separador", 63, 1, Fit::None, u' ', Fmt::Text, &R::separator},
    {u"Dígito de Verificación", 64, 1, Fit::None, u' ', Fmt::Integer, &R::checkDigit},
    {u"Centro de Costo", 65, 9, Fit::LeftKeepEnd, u' ', Fmt::Text, &R::costCentre},
    {u"Nombre Relacionado", 74, 20, Fit::LeftKeepEnd, u' ', Fmt::Text, &R::relatedName},
    {u"Constante", 94, 3, Fit::None, u' ', Fmt::Constant, u"000"},
}};
