#include "appserver/VNmPlSolDmr.h"

#include "platform/Exception.h"

#include <optional>

// "DiviPol": names of a country and of its political divisions.
//   args[0] in      array of codes: country[, department[, municipality[, locality]]]
//   args[1] in/out  array of the names, one per code sent
//   args[2] in/out  error text
// Result 0 when every code names a row; 1 with a message otherwise. A level
// is found as the division lists of the suite find it: a department is a row
// of gn_divip with cod_mpio 0, a municipality one with cod_mpio above 0 and
// cod_loca 0, a locality one with cod_loca above 0; a code of 0 at its own
// level is never found.

namespace {

const QString NotFound = QStringLiteral("NO EXISTE");

struct Level
{
    const char *the; // for messages: "el país"
    const char *of;  // "del país"
    const char *sql; // parameters :P, :D, :M, :L as needed
};

const Level Levels[] = {
    {"el país", "del país", "SELECT nom_pais FROM gn_paise WHERE cod_pais = :P AND cod_pais > 0"},
    {"el departamento", "del departamento",
     "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D AND cod_mpio = 0 AND cod_dpto > 0 "
     "ORDER BY cod_loca"},
    {"el municipio", "del municipio",
     "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D AND cod_mpio = :M "
     "AND cod_mpio > 0 AND cod_loca = 0"},
    {"la localidad", "de la localidad",
     "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D AND cod_mpio = :M "
     "AND cod_loca = :L AND cod_loca > 0"},
};
constexpr int LevelCount = 4;
const char *const ParamNames[LevelCount] = {"P", "D", "M", "L"};

std::optional<int32_t> CodeOf(const Variant &v)
{
    if (v.IsEmptyOrNull())
        return std::nullopt;
    try {
        const double d = v.AsDouble();
        if (d != static_cast<double>(static_cast<int32_t>(d)))
            return std::nullopt;
        return static_cast<int32_t>(d);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

} // namespace

Variant TVNmPlSolDmr::DiviPol(QList<Variant *> &args)
{
    if (args.size() < 3)
        throw EDatabaseError(QStringLiteral("DiviPol takes three arguments (codes, names, error text), not %1").arg(args.size()));
    const Variant &codes = *args[0];
    Variant &names = *args[1];
    Variant &errorText = *args[2];
    auto fail = [&](const QString &message) {
        errorText = Variant(message);
        return Variant(int32_t(1));
    };
    if (!codes.IsArray() || codes.ArrayLength() < 1 || codes.ArrayLength() > LevelCount)
        return fail(QStringLiteral("DiviPol: se esperan de 1 a 4 códigos (país, departamento, municipio, localidad)"));

    const int n = codes.ArrayLength();
    TParams params;
    for (int i = 0; i < n; ++i) {
        const std::optional<int32_t> code = CodeOf(codes[i]);
        if (!code)
            return fail(QStringLiteral("DiviPol: el código %1 no es válido: '%2'")
                            .arg(QString::fromUtf8(Levels[i].of), codes[i].ToString()));
        params.Add(TParam(QLatin1String(ParamNames[i]), TFieldType::Integer)).SetAsInteger(*code);
    }

    std::vector<Variant> found;
    QString missing;
    for (int i = 0; i < n; ++i) {
        const TDataPacket p = m_connection.OpenSQL(QString::fromUtf8(Levels[i].sql), params);
        if (!p.rows.empty() && !p.rows.front().empty() && !p.rows.front().front().IsNull()) {
            found.emplace_back(p.rows.front().front().ToString().trimmed());
            continue;
        }
        found.emplace_back(NotFound);
        if (missing.isEmpty()) {
            // "No existe el municipio 99 del departamento 5 del país 169"
            missing = QStringLiteral("No existe %1 %2").arg(QString::fromUtf8(Levels[i].the)).arg(params[i].AsInteger());
            for (int j = i - 1; j >= 0; --j)
                missing += QStringLiteral(" %1 %2").arg(QString::fromUtf8(Levels[j].of)).arg(params[j].AsInteger());
        }
    }
    names = Variant(std::move(found));
    if (!missing.isEmpty())
        return fail(missing);
    errorText = Variant(QString());
    return Variant(int32_t(0));
}
