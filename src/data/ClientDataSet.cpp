/*
 * Gets a dataset's rows from a remote provider, from an XML packet or from its own field
 * definitions. FetchPacket chooses between provider and definitions, and m_createInMemory lets
 * CreateDataSet force the definitions for one Open.
 */
#include "data/ClientDataSet.h"

#include "platform/Exception.h"

void TClientDataSet::SetCommandText(const QString &text)
{
    m_commandText = text;
    m_params.ParseSQL(text);
}

TDataPacket TClientDataSet::FetchPacket()
{
    if (m_createInMemory || m_providerName.isEmpty()) {
        if (FieldDefs().isEmpty())
            Fail(QStringLiteral("Missing data provider or data packet"));
        TDataPacket p;
        p.fields = FieldDefs();
        return p;
    }
    if (!m_remoteServer)
        Fail(QStringLiteral("Missing remote server"));
    return m_remoteServer->GetRecordsForDataSet(m_providerName, CommandText(), m_params);
}

// The flag is cleared on both paths; left set, it would make a later Open answer an empty packet
// instead of asking the provider.
void TClientDataSet::CreateDataSet()
{
    Close();
    m_createInMemory = true;
    try {
        Open();
    } catch (...) {
        m_createInMemory = false;
        throw;
    }
    m_createInMemory = false;
}

void TClientDataSet::EmptyDataSet()
{
    if (!Active())
        Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    TDataPacket p;
    p.fields = ActiveFieldDefs();
    LoadPacket(std::move(p));
}

QString TClientDataSet::XMLData() const
{
    return DataPacketToXml(Packet());
}

void TClientDataSet::SetXMLData(const QString &xml)
{
    // Parsed before Close, so text that makes the parser throw leaves the current rows in place.
    TDataPacket packet = DataPacketFromXml(xml);
    Close();
    LoadPacket(std::move(packet));
    emit Opened();
}
