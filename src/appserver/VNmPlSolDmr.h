#pragma once

#include "data/Connection.h"
#include "data/RemoteServer.h"

#include <QString>

// The module's application server, in process. It holds a connection of its
// own to the database of the session's alias. Its providers run the
// statement text the client sends, with the client's parameters; the log
// provider runs a statement of its own. Its late-bound methods answer a
// Variant and take their arguments by reference.
class TVNmPlSolDmr : public IAppServer
{
public:
    static constexpr const char *ProgId = "VNmPlSol.VNmPlSolDmr";
    static constexpr const char *ClassGuid = "{C996C238-3C8E-4DBD-89A3-779921F4C6B9}";

    // Connects to the alias of the login with its user and password.
    // EDatabaseError naming the alias and the settings file when the alias
    // is unusable, or with the database's message (never the password).
    explicit TVNmPlSolDmr(const TServerLogin &login);
    ~TVNmPlSolDmr() override;

    TDataPacket GetRecords(const QString &providerName, const QString &commandText, const TParams &params) override;
    TDataPacket GetRecordsForDataSet(const QString &providerName, const QString &commandText, const TParams &params) override;
    Variant Invoke(const QString &method, QList<Variant *> args) override;

    // The providers that run the client's statement, and the one with a
    // statement of its own.
    static QStringList PassThroughProviders();
    static QString LogProvider() { return QStringLiteral("DtsPGnDloge"); }
    // The export's grouped query: the session is sized to its range first.
    static QString GroupedProvider() { return QStringLiteral("DtsPData"); }
    // The statement of the log provider for these parameters: the program
    // condition is there only when PST_COD_PROG has a value.
    static QString LogStatement(const TParams &params);

private:
    // Late-bound methods (ServerMethods.cpp, DiviPol.cpp).
    Variant BuscarFechaServidor(QList<Variant *> &args);
    Variant EjecutarSQL(QList<Variant *> &args);
    Variant EjecutarSQLTransaccion(QList<Variant *> &args);
    Variant DiviPol(QList<Variant *> &args);

    TDataPacket Records(const QString &providerName, const QString &commandText, const TParams &params, bool byColumn);
    TConnection m_connection;
};
