#pragma once

// The database of the export's end-to-end tests: the schema made by the
// built valtiq-db, and a small set-up of company 1 with movements of January
// 2023 whose lines are written out by hand in tests/data/export/.

#include "data/Connection.h"
#include "platform/DateTime.h"
#include "support/Programs.h"
#include "support/TestSuite.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <optional>
#include <utility>

namespace ExportFixture {

using TestSuite::BinDir;
using TestSuite::Outcome;
using TestSuite::RunProgram;

inline QString DataDir() { return QDir(qEnvironmentVariable("VALTIQ_TEST_DATA")).filePath(QStringLiteral("export")); }

// One movement of nm_ncmov; a third party of nullopt is stored as null.
struct Movement
{
    int cont;
    TDateTime fecProc;
    const char *nat;
    const char *cuen;
    std::optional<double> terc;
    double val;
    const char *ccoRela;
    const char *camRela;
};

inline void Insert(TConnection &db, const Movement &m)
{
    TParams p;
    p.Add(TParam(QStringLiteral("CONT"))).SetAsSmallInt(static_cast<int16_t>(m.cont));
    p.Add(TParam(QStringLiteral("FEC"))).SetAsDateTime(m.fecProc);
    p.Add(TParam(QStringLiteral("NAT"))).SetAsString(QString::fromUtf8(m.nat));
    p.Add(TParam(QStringLiteral("CUEN"))).SetAsString(QString::fromUtf8(m.cuen));
    TParam &terc = p.Add(TParam(QStringLiteral("TERC"), TFieldType::Float));
    if (m.terc)
        terc.SetAsFloat(*m.terc);
    p.Add(TParam(QStringLiteral("VAL"))).SetAsFloat(m.val);
    p.Add(TParam(QStringLiteral("CCO"))).SetAsString(QString::fromUtf8(m.ccoRela));
    p.Add(TParam(QStringLiteral("CAM"))).SetAsString(QString::fromUtf8(m.camRela));
    db.ExecSQL(QStringLiteral("INSERT INTO nm_ncmov (COD_CONT, FEC_PROC, COD_IPRO, NAT_TRAN, COD_CUEN, COD_TERC, "
                              "VAL_TRAN, CCO_RELA, CAM_RELA, COD_CONC, TIP_CONT) "
                              "VALUES (:CONT, :FEC, 1, :NAT, :CUEN, :TERC, :VAL, :CCO, :CAM, 100, 'N')"),
               p);
}

inline TDateTime Jan(int day) { return EncodeDate(2023, 1, day); }

// The movements whose lines the checked-in files hold; the two of the
// first line form one group whose amounts add up.
inline QList<Movement> GoodMovements()
{
    return {
        {10, Jan(5), "D", "51050601", 900123456, 1000000.00, "101", "101"},
        {10, Jan(31), "D", "51050601", 900123456, 234567.50, "101", "101"},
        {10, Jan(10), "C", "51050601", 900123456, 1234567.50, "101", "101"},
        {10, Jan(10), "D", "51050601", 79555111, 100, "101", "101"},               // type C
        {20, Jan(12), "C", "51050602", 800111222, 250.75, "102", "1"},             // type E, payroll type
        {30, Jan(12), "D", "51050603", 4111222333.0, 0.5, "", "5"},                // type T, expense group
        {10, Jan(15), "D", "51050601", 123456, 10, "101", "101"},                  // type X: no field 5
        {10, Jan(15), "C", "23650501", 555, 75, "101", "101"},                     // no third party carried
        {10, Jan(15), "D", "23650501", std::nullopt, 80, "101", "101"},            // null third party
        {10, Jan(16), "D", "23650501", 555, -1234.5, "101", "101"},                // negative amount
        {10, Jan(17), "D", "510506010203040", std::nullopt, 1, "CENTRO-00101", "101"},
        {10, Jan(17), "D", "23650501", std::nullopt, 2, "101", "102"},             // 26-character name
        {10, Jan(18), "d", "23650501", std::nullopt, 3, "101", "101"},             // lower-case d: credit
        {10, Jan(18), "D", "23650501", std::nullopt, 4, "101", "103"},             // accented name
        {10, Jan(19), "D", "23650501", std::nullopt, 6, "101", "104"},             // outside the code page
        {40, Jan(19), "D", "23650502", std::nullopt, 5, "101", "7"},               // kind without names
        // Outside January: in no line.
        {10, EncodeDate(2023, 2, 1), "D", "51050601", 900123456, 999, "101", "101"},
        {10, EncodeDate(2022, 12, 31), "D", "51050601", 900123456, 999, "101", "101"},
    };
}

// The number of lines the good movements give.
constexpr int kGoodLines = 15;

// Movements the export refuses: account not in the set-up, third party not
// in the master, an empty related code, an account and third party both
// missing (the account's message alone), no third party on an account
// that carries one, and an amount of 13 characters, which its field of 12
// cannot hold.
inline const QString kAmountTooLong =
    QStringLiteral("Valor de Crédito no Cabe en los 12 Caracteres del Campo. [1234567890.12] Cuenta [23650501]");
inline QList<Movement> FailingMovements()
{
    return {
        {10, Jan(20), "D", "99999999", std::nullopt, 7, "101", "101"},
        {10, Jan(20), "D", "51050601", 111, 8, "101", "101"},
        {10, Jan(20), "D", "23650501", std::nullopt, 9, "101", ""},
        {10, Jan(21), "C", "99999998", 111, 10, "101", "101"},
        {10, Jan(21), "D", "51050601", std::nullopt, 11, "101", "101"},
        {10, Jan(16), "C", "23650501", std::nullopt, 1234567890.12, "101", "101"},
    };
}

// Company 1's masters and set-up, and the program master.
inline void InsertMasters(TConnection &db)
{
    const char *const statements[] = {
        "INSERT INTO gn_empre (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (1, 'EMPRESA DE PRUEBA', '900000001', 1)",
        "INSERT INTO GN_PROGR (COD_PROG) VALUES ('VNMPLSOL')",
        "INSERT INTO nm_nccon (COD_EMPR, COD_CONT, NOM_CONT, CAM_RELA) VALUES (1, 10, 'NOMINA', 'COD_CCOS')",
        "INSERT INTO nm_nccon (COD_EMPR, COD_CONT, NOM_CONT, CAM_RELA) VALUES (1, 20, 'TIPOS DE NOMINA', 'COD_TNOM')",
        "INSERT INTO nm_nccon (COD_EMPR, COD_CONT, NOM_CONT, CAM_RELA) VALUES (1, 30, 'GASTOS', 'COD_GAST')",
        "INSERT INTO nm_nccon (COD_EMPR, COD_CONT, NOM_CONT, CAM_RELA) VALUES (1, 40, 'OTROS', 'OTRO')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 10, '51050601', 'SUELDOS', 'S')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 20, '51050602', 'PRIMAS', 'S')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 30, '51050603', 'AUXILIOS', 'S')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 10, '23650501', 'RETENCIONES', 'N')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 40, '23650502', 'OTRAS', 'N')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 10, '510506010203040', 'LARGA', 'N')",
        // The account of another accounting code, and another company's
        // set-up: neither makes '99999999' known for company 1.
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (1, 20, '99999999', 'OTRO CODIGO', 'N')",
        "INSERT INTO nm_ncmco (COD_EMPR, COD_CONT, COD_CUEN, NOM_CUEN, MAN_TERC) VALUES (2, 10, '99999999', 'OTRA EMPRESA', 'N')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (1, 900123456, 7, 'N', 'PROVEEDOR')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (1, 79555111, 0, 'C', 'EMPLEADO')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (1, 800111222, 3, 'E', 'EXTRANJERO')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (1, 4111222333, 5, 'T', 'TARJETA')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (1, 123456, 9, 'X', 'OTRO TIPO')",
        "INSERT INTO gn_terce (cod_empr, cod_terc, dig_veri, tip_terc, nom_terc) VALUES (2, 111, 1, 'N', 'DE OTRA EMPRESA')",
        "INSERT INTO nm_tnomi (cod_empr, cod_tnom, nom_tnom) VALUES (1, 1, 'QUINCENAL')",
        "INSERT INTO nm_gacon (cod_empr, cod_gast, nom_gast) VALUES (1, 5, 'GASTOS GENERALES')",
        "INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, 101, 'ADMINISTRACION')",
        "INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, 102, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')",
        "INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (2, 101, 'DE OTRA EMPRESA')",
    };
    for (const char *sql : statements)
        db.ExecSQL(QString::fromUtf8(sql));
    // Names with letters beyond ASCII go as bound values, whatever the
    // encoding of the statement text. Qt's QODBC hands FreeTDS a bound text
    // as 8-bit text in the server's code page, which has no 'Ω' or '中': on
    // SQL Server that name is written as a Unicode literal instead.
    for (const auto &[code, name] : {std::pair{103, QStringLiteral("PRODUCCIÓN")}, std::pair{104, QStringLiteral("CAJA € Ω中")}}) {
        TParams p;
        p.Add(TParam(QStringLiteral("C"))).SetAsInteger(code);
        if (TestSuite::IsMsSql() && code == 104) {
            db.ExecSQL(QStringLiteral("INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, :C, N'%1')").arg(name), p);
            continue;
        }
        p.Add(TParam(QStringLiteral("N"))).SetAsString(name);
        db.ExecSQL(QStringLiteral("INSERT INTO gn_ccost (cod_empr, cod_ccos, nom_ccos) VALUES (1, :C, :N)"), p);
    }
}

// A fresh database for the alias of `root`: emptied (on the server), the
// schema made by valtiq-db, then the masters and the good movements.
// Returns an empty text or what went wrong.
inline QString Build(const TestSuite::Root &root, TConnection &db)
{
    root.Configure(db, true);
    QStringList args{QStringLiteral("init"), QStringLiteral("--alias"), root.Alias()};
    if (TestSuite::IsServer())
        args << QStringLiteral("--user") << root.User();
    const Outcome init = RunProgram(root, QStringLiteral("valtiq-db"), args);
    if (init.exitCode != 0)
        return QStringLiteral("valtiq-db init: ") + init.err + init.out;
    InsertMasters(db);
    for (const Movement &m : GoodMovements())
        Insert(db, m);
    return QString();
}

// The flat file of a run ending on `name`'s date, under the suite root.
inline QString FlatFile(const TestSuite::Root &root, const QString &name)
{
    return root.Path(QStringLiteral("Zazi/nm/wrk/") + name);
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Writes `bytes` as the whole file, its folder made when missing.
inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// The lines of a file of CR LF lines, as bytes, sorted: the records come in
// the database's order, which nothing fixes.
// The lines of a file, without their line ends, in the file's order.
inline QList<QByteArray> LinesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

inline QList<QByteArray> SortedLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = LinesOf(bytes);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A new expected file from the lines written: the lines the old one shares
// with them keep their places, the others go, and new lines come last, so
// that the change reads as the lines that changed.
inline QByteArray RegeneratedExpected(const QByteArray &old, const QByteArray &written)
{
    QList<QByteArray> fresh = LinesOf(written);
    QByteArray out;
    for (const QByteArray &line : LinesOf(old)) {
        if (fresh.removeOne(line))
            out += line + "\r\n";
    }
    for (const QByteArray &line : fresh)
        out += line + "\r\n";
    return out;
}

// Empty when every line of `bytes` ends in CR LF and no other CR or LF is
// there; otherwise what is wrong.
inline QString LineEndProblem(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (!bytes.endsWith("\r\n"))
        return QStringLiteral("the last line does not end in CR LF");
    const qsizetype pairs = bytes.count("\r\n");
    if (bytes.count('\n') != pairs || bytes.count('\r') != pairs)
        return QStringLiteral("a line end other than CR LF");
    return QString();
}

// Cents of an amount field of the flat file ("000001234.50", "0000-1234.50").
inline int64_t FieldCents(const QByteArray &field)
{
    const QByteArray digits = QByteArray(field).replace('.', "");
    return field.contains('-') ? -digits.mid(digits.indexOf('-') + 1).toLongLong() : digits.toLongLong();
}

// The totals of the debit and credit columns of a file's lines.
inline std::pair<int64_t, int64_t> ColumnTotals(const QList<QByteArray> &lines)
{
    int64_t debit = 0, credit = 0;
    for (const QByteArray &l : lines) {
        debit += FieldCents(l.mid(23, 12));
        credit += FieldCents(l.mid(35, 12));
    }
    return {debit, credit};
}

} // namespace ExportFixture
