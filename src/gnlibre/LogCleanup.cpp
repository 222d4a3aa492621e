// Deleting the stored log of an identity before a run, through the
// application server's statement method.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"

namespace {

// Runs one statement on the server; on failure raises `prefix` followed by
// the server's message.
void RunOnServer(TCustomRemoteServer *server, const QString &statement, int16_t company, int32_t session,
                 const QString &user, const QString &program, const QString &prefix)
{
    if (!server)
        throw Exception(prefix + QStringLiteral("no connection to the application server"));
    Variant request(std::vector<Variant>{Variant(statement), Variant(company), Variant(session), Variant(user), Variant(program)});
    Variant data;
    Variant error{QString()};
    const Variant result = server->Call(QStringLiteral("EjecutarSQL"), {&request, &data, &error});
    if (result == Variant(int32_t(1)))
        throw Exception(prefix + error.ToString());
}

QString Key(const QString &code)
{
    return code.trimmed().toUpper();
}

} // namespace

void TDtmGnLibre::LimpiarLogErrores(TCustomRemoteServer *pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                    const QString &pStCodUsua, const QString &pStCodProg)
{
    RunOnServer(pDcomCnction,
                QStringLiteral(" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
                               "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    "
                               "AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "),
                pSmCodEmpr, pInSessionID, Key(pStCodUsua), Key(pStCodProg),
                QStringLiteral("Error al Borrar el Detalle del Log de Errores: "));
    RunOnServer(pDcomCnction,
                QStringLiteral(" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
                               "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    "
                               "AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "),
                pSmCodEmpr, pInSessionID, Key(pStCodUsua), Key(pStCodProg),
                QStringLiteral("Error al Borrar el Log de Errores: "));
}

void TDtmGnLibre::LimpiarRegistroProc(TCustomRemoteServer *pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                      const QString &pStCodUsua, const QString &pStCodProg)
{
    RunOnServer(pDcomCnction,
                QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
                               "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) "),
                pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg, QStringLiteral("Error al Borrar el Registro del Proceso: "));
}
