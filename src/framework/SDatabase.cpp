/*
 * Closes the connection, applies the alias's settings, then sets the session's login after them.
 */
#include "framework/SDatabase.h"

#include "data/ConnectionAlias.h"

void SDatabase::ConnectAlias(const QString &alias, const QString &userName, const QString &password)
{
    Close();
    TConnectionAlias::Read(alias).ApplyTo(*this);
    UserName = userName;
    SetPassword(password);
}
