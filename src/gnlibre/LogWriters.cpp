// Writing the entries of a run's log: to the client-side list, or to the
// database at once or through a cache applied in batches.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/Trim.h"

// Cleans the entries of a run's log and stores them in the client list or in GN_DLOGE. GrabarLog
// and GrabarLogQ2 end in WriteToDatabase, which needs the identity and statements set by the long
// InicLog; the two Cli writers append to CdsRptErrores, which must be active. gBoCacheLogErrores
// chooses between one row per entry, held in a cache, and one row per identity that grows with
// each entry. AplicarLogCache sends the cached rows as a batch when the threshold is reached, and
// a caller must run it at the end for the remainder. The four Grabar writers of entries also raise
// gBoIndErro.
QString TDtmGnLibre::DepurarMensajeError(const QString &text)
{
    static const char *const tags[] = {"[Phys]",
                                       "[ODBC]",
                                       "[Microsoft]",
                                       "[SQL Server Native Client 10.0]",
                                       "[SQL Server Native Client 11.0]",
                                       "[SQL Server Native Client 12.0]",
                                       "[SQL Server]",
                                       "dbo.",
                                       "[Firedac]"};
    QString out = text;
    // Removal ignores case and reaches the whole text, not just its start:
    // "[Microsoft][ODBC]Invalid object 'dbo.GN_DLOGE'" becomes "Invalid object 'GN_DLOGE'". Each
    // bracketed tag includes its closing bracket, so "[SQL Server]" does not cut into the longer
    // client names.
    for (const char *tag : tags)
        out.remove(QLatin1String(tag), Qt::CaseInsensitive);
    return out;
}

QString TDtmGnLibre::CodeText(const Variant &code) const
{
    // The "0" format writes a number as whole digits without separators, so 15.0 gives "15". Other
    // codes keep their own text.
    if (EsNumero(code))
        return FormatFloat(QStringLiteral("0"), code.AsDouble());
    return VarToStr(code);
}

// Takes the entry in two lengths: a new row gets cutEntry, while the append to an existing row
// gets the full entry.
void TDtmGnLibre::WriteToDatabase(const QString &entry, const QString &cutEntry)
{
    // Cached entries are not merged: each becomes a row of its own and no count is made. This path
    // lies outside the try below, so its errors do not carry the GrabarLog prefix.
    if (gBoCacheLogErrores) {
        TQuery &cache = *QryInsGnDlogeCache;
        if (!cache.Active())
            cache.Open();
        const bool ora = cache.Connection() && SqlDialect::ExactDbmsTypeOf(cache.Connection()->DriverName()) == TDbmsType::Oracle;
        cache.Append();
        cache.FieldByName(QStringLiteral("ACT_USUA")).SetAsString(gStCodUsua);
        cache.FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(Now());
        cache.FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
        cache.FieldByName(QStringLiteral("COD_EMPR")).SetValue(Variant(gSmCodigoEmpresa));
        cache.FieldByName(QStringLiteral("RMT_LOGP")).SetAsInteger(gInRmtLogP);
        cache.FieldByName(QStringLiteral("COD_USUA")).SetAsString(gStCodUsua);
        cache.FieldByName(QStringLiteral("COD_PROG")).SetAsString(gStCodProg);
        cache.FieldByName(QStringLiteral("FEC_PROC")).SetAsDateTime(gDtFecProc);
        // On other drivers RMT_ERRO is a generated number and must be left unset.
        if (ora)
            cache.FieldByName(QStringLiteral("RMT_ERRO")).SetAsInteger(0);
        cache.FieldByName(QStringLiteral("RMT_THRD")).SetAsInteger(gInRmtThrd);
        cache.FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(cutEntry);
        cache.Post();
        // The row is already posted here. If the apply raises, this entry is still pending, so
        // logging it again would store it twice; the next entry meets the threshold again and
        // retries the batch.
        if (cache.ChangeCount() >= CacheThreshold)
            AplicarLogCache();
        return;
    }

    try {
        TParams &count = QryGnDlogeCount->Params();
        count.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
        count.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
        // The codes are normalised for comparison only; the insert below stores gStCodUsua and
        // gStCodProg as they are. MatchKey must be used in both the count and the update, or the
        // two could pick different rows.
        count.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(MatchKey(gStCodUsua));
        count.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(MatchKey(gStCodProg));
        count.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
        QryGnDlogeCount->Close();
        QryGnDlogeCount->Open();
        const int64_t conteo = QryGnDlogeCount->FieldByName(QStringLiteral("CONTEO")).AsLargeInt();
        QryGnDlogeCount->Close();

        if (conteo <= 0) {
            TParams &p = QryGnDlogeIns->Params();
            p.ParamByName(QStringLiteral("PST_ACT_USUA")).SetAsString(gStCodUsua);
            p.ParamByName(QStringLiteral("PDT_ACT_HORA")).SetAsDateTime(Now());
            p.ParamByName(QStringLiteral("PST_ACT_ESTA")).SetAsString(QStringLiteral("A"));
            p.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
            p.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
            p.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(gStCodUsua);
            p.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(gStCodProg);
            p.ParamByName(QStringLiteral("PDT_FEC_PROC")).SetAsDateTime(gDtFecProc);
            // This parameter exists only in the Oracle form of the insert, so it is looked up with
            // FindParam and skipped when absent.
            if (TParam *rmt = p.FindParam(QStringLiteral("PIN_RMT_ERRO")))
                rmt->SetAsInteger(0);
            p.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
            p.ParamByName(QStringLiteral("PST_TXT_ERRO")).SetAsString(cutEntry);
            QryGnDlogeIns->ExecSQL();
        } else {
            TParams &p = QryUpdGnDloge->Params();
            // The uncut entry is sent, so the row can grow beyond MaxEntryLength as entries
            // accumulate; a value the column cannot hold arrives in the first handler below.
            p.ParamByName(QStringLiteral("PST_TXT_ERRO")).SetAsString(entry);
            p.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
            p.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
            p.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(MatchKey(gStCodUsua));
            p.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(MatchKey(gStCodProg));
            p.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
            QryUpdGnDloge->ExecSQL();
        }
    } catch (EDatabaseValueTooLong &e) {
        // The row keeps what it had; the caller is told why, in words.
        e.SetMessage(QStringLiteral("Error GrabarLog: La entrada no cabe en el registro del log de errores (columna "
                                    "TXT_ERRO de GN_DLOGE); no se guardó. %1")
                         .arg(e.Message()));
        // Rethrown as the same object, so callers can still catch the specific type. This handler
        // must stand before the general one, which would otherwise take the error first.
        throw;
    } catch (Exception &e) {
        e.Prefix(QStringLiteral("Error GrabarLog: "));
        throw;
    } catch (const std::exception &e) {
        // A standard exception carries no Prefix, so it is replaced by an Exception with its text;
        // its original type is lost to the caller.
        throw Exception(QStringLiteral("Error GrabarLog: ") + QString::fromUtf8(e.what()));
    }
}

void TDtmGnLibre::GrabarLog(const Variant &pVaCodigo, const QString &pStMenErro)
{
    const QString message = DepurarMensajeError(pStMenErro);
    // Set before the write, so the run counts as having errors even when storing the entry fails.
    gBoIndErro = true;
    const QString entry = QStringLiteral("<b>") + CodeText(pVaCodigo) + QStringLiteral(":</b>  ") + message;
    // The cut applies after the code is put in front, so the markup uses part of the limit: code
    // 15 gives "<b>15:</b>  ", which takes 12 characters.
    WriteToDatabase(entry, entry.left(MaxEntryLength));
}

// Writes the message without a code in front. The same text goes in both lengths, so a new row
// receives it uncut, unlike in GrabarLog.
void TDtmGnLibre::GrabarLogQ2(const QString &pStMenErro)
{
    const QString entry = DepurarMensajeError(pStMenErro);
    gBoIndErro = true;
    WriteToDatabase(entry, entry);
}

void TDtmGnLibre::GrabarLogCli(const Variant &pVaCodigo, const QString &pStMenErro)
{
    const QString message = DepurarMensajeError(pStMenErro);
    gBoIndErro = true;
    // The message is trimmed before the code is joined to it, so its outer blanks do not use up
    // the limit applied below.
    const QString entry = QStringLiteral("<b>") + CodeText(pVaCodigo) + QStringLiteral(":</b>  ") + Trim(message);
    CdsRptErrores->Append();
    CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(entry.left(MaxEntryLength));
    CdsRptErrores->Post();
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString &pStMenErro)
{
    const QString message = DepurarMensajeError(pStMenErro);
    gBoIndErro = true;
    CdsRptErrores->Append();
    // Trimmed first and cut afterwards, so leading blanks do not take the place of text.
    CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(Trim(message).left(MaxEntryLength));
    CdsRptErrores->Post();
}

// Applies all pending rows in one transaction. It returns without an error when nothing is pending
// or the query has no connection; in the latter case the rows stay in the cache.
void TDtmGnLibre::AplicarLogCache()
{
    TQuery &cache = *QryInsGnDlogeCache;
    if (!cache.UpdatesPending())
        return;
    TConnection *connection = cache.Connection();
    if (!connection)
        return;
    // A batch that fails keeps nothing: its rows stay pending for the next
    // apply, the connection is free for other work, and the caller is told.
    const int pending = cache.ChangeCount();
    // Kept outside the try so that the failure count can be reported after the rollback.
    int failed = 0;
    try {
        // A transaction already open on this connection is rolled back, so callers must commit
        // their own work before a call that may apply the batch.
        if (connection->InTransaction())
            connection->Rollback();
        connection->StartTransaction();
        // With -1 there is no limit on errors: the remaining rows are still tried after one fails,
        // and the result is the number of failures.
        failed = cache.ApplyUpdates(-1);
        // One failed row undoes the whole batch. CommitUpdates, which clears the pending state, is
        // therefore reached only with zero failures.
        if (failed == 0) {
            cache.CommitUpdates();
            connection->Commit();
        } else {
            connection->Rollback();
        }
    } catch (Exception &e) {
        // An error of this rollback is swallowed so that the caller receives the one that caused
        // it.
        try {
            if (connection->InTransaction())
                connection->Rollback();
        } catch (const Exception &) {}
        e.Prefix(QStringLiteral("Error AplicarLogCache: las %1 entradas del log de errores siguen pendientes: ").arg(pending));
        throw;
    }
    // Raised outside the try, so it gets no second prefix. With 3 failures among 50 rows the text
    // says 3 of 50 were not saved and all 50 are still pending.
    if (failed > 0)
        throw EDatabaseError(QStringLiteral("Error AplicarLogCache: %1 de %2 entradas del log de errores no se pudieron "
                                            "guardar; las %2 siguen pendientes: %3")
                                 .arg(failed)
                                 .arg(pending)
                                 .arg(cache.ApplyError()));
}

// Only hands back the current time as the end of the run; the start time is ignored and cached
// entries are not applied here.
void TDtmGnLibre::CerrarLog(TDateTime, TDateTime &pDtHorFina)
{
    pDtHorFina = Now();
}

// Adds the entries of an XML dataset to the client list, after those already there. They are cut
// to MaxEntryLength but not cleaned of driver tags, and gBoIndErro is left unchanged.
void TDtmGnLibre::CopiarErrores(const QString &pStErrores)
{
    CdsRptErrorAux->SetXMLData(pStErrores);
    // The field is taken once, after the data is loaded, and gives the text of the current row as
    // the loop advances.
    TField &text = CdsRptErrorAux->FieldByName(QStringLiteral("TEX_EROR"));
    for (CdsRptErrorAux->First(); !CdsRptErrorAux->Eof(); CdsRptErrorAux->Next()) {
        const QString entry = text.AsString().left(MaxEntryLength);
        CdsRptErrores->Append();
        CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(entry);
        CdsRptErrores->Post();
    }
}

// Writes a line to the text file gTxArcErro, with one blank added at its end; neither the client
// list nor GN_DLOGE receives it.
void TDtmGnLibre::GrabarTitulo(const QString &pStMenErro)
{
    gTxArcErro.WriteLn(pStMenErro + QLatin1Char(' '));
}
