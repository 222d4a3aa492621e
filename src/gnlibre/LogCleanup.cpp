// Deleting the stored log of an identity before a run, through the
// application server's statement method.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"

namespace {

const QString DetailDelete =
    QStringLiteral(" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
                   "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    "
                   "AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
const QString HeaderDelete =
    QStringLiteral(" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
                   "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    "
                   "AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");

Variant Request(const QString &statement, int16_t company, int32_t session, const QString &user, const QString &program)
{
    return Variant(std::vector<Variant>{Variant(statement), Variant(company), Variant(session), Variant(user), Variant(program)});
}

// Runs one statement on the server; on failure raises `prefix` followed by
// the server's message.
void RunOnServer(TCustomRemoteServer *server, const QString &statement, int16_t company, int32_t session, const QString &user,
                 const QString &program, const QString &prefix)
{
    if (!server)
        throw Exception(prefix + QStringLiteral("no connection to the application server"));
    Variant request = Request(statement, company, session, user, program);
    Variant data;
    Variant error{QString()};
    const Variant result = server->Call(QStringLiteral("EjecutarSQL"), {&request, &data, &error});
    if (result == Variant(int32_t(1)))
        throw Exception(prefix + error.ToString());
}

} // namespace

void TDtmGnLibre::LimpiarLogErrores(TCustomRemoteServer *pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                    const QString &pStCodUsua, const QString &pStCodProg)
{
    const QString detail = QStringLiteral("Error al Borrar el Detalle del Log de Errores: ");
    const QString header = QStringLiteral("Error al Borrar el Log de Errores: ");
    if (!pDcomCnction)
        throw Exception(detail + QStringLiteral("no connection to the application server"));
    const QString user = MatchKey(pStCodUsua), program = MatchKey(pStCodProg);
    // Detail and header go in one transaction of the server: a failure, or
    // the end of the process, between the two leaves both as they were.
    Variant requests(std::vector<Variant>{Request(DetailDelete, pSmCodEmpr, pInSessionID, user, program),
                                          Request(HeaderDelete, pSmCodEmpr, pInSessionID, user, program)});
    Variant failed;
    Variant error{QString()};
    Variant result;
    try {
        result = pDcomCnction->Call(QStringLiteral("EjecutarSQLTransaccion"), {&requests, &failed, &error});
    } catch (const EMethodNotFound &) {
        // A server that offers EjecutarSQL alone: one call per table, the
        // detail first; a failed detail deletion leaves the header alone.
        RunOnServer(pDcomCnction, DetailDelete, pSmCodEmpr, pInSessionID, user, program, detail);
        RunOnServer(pDcomCnction, HeaderDelete, pSmCodEmpr, pInSessionID, user, program, header);
        return;
    }
    if (result == Variant(int32_t(1)))
        throw Exception((failed == Variant(int32_t(0)) ? detail : header) + error.ToString());
}

void TDtmGnLibre::LimpiarRegistroProc(TCustomRemoteServer *pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                      const QString &pStCodUsua, const QString &pStCodProg)
{
    RunOnServer(
        pDcomCnction,
        QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
                       "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) "),
        pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg, QStringLiteral("Error al Borrar el Registro del Proceso: "));
}
