#pragma once

#include <QList>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

// What the module asks of ODBC directly, beside Qt's QODBC driver: the
// handles behind a Qt connection and query, the driver's diagnostics, the
// drivers installed, a statement's limit and its cancellation.
namespace Odbc {

// One diagnostic record: SQLSTATE, the driver's or server's own number and
// the message.
struct TDiagnostic
{
    QString state;
    int native = 0;
    QString message;
};

// An installed ODBC driver: its name and the library its Driver attribute
// names.
struct TDriver
{
    QString name;
    QString library;
};

// The statement handle of an executed or prepared QODBC query, the
// connection handle of an open QODBC connection; null for any other.
void *StatementHandle(const QSqlQuery &query);
void *ConnectionHandle(const QSqlDatabase &db);

// The diagnostic records of the last call on the statement (when given)
// and on the connection, in that order.
QList<TDiagnostic> Diagnostics(const QSqlDatabase &db, const QSqlQuery *query);

// The drivers listed by the driver manager (odbcinst.ini).
QList<TDriver> InstalledDrivers();

// `value` as an attribute value of a connection string: in braces, a '}'
// doubled, so that ';', '=' and braces in it stay part of it.
QString Braced(const QString &value);

// Sets SQL_ATTR_QUERY_TIMEOUT of a statement; false when the driver refuses.
bool SetQueryTimeout(void *statement, int seconds);
// SQLCancel: the one call another thread may make on a statement running.
void Cancel(void *statement);

} // namespace Odbc
