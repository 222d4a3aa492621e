/*
 * Reopens the bound dataset on a click, inside the application's guard, so that a failure at any
 * step ends there.
 */
#include "framework/VQDBQbe.h"

#include "data/DataSet.h"
#include "framework/BusyState.h"
#include "platform/Application.h"
#include "platform/Exception.h"

TVQDBQbe::TVQDBQbe(QWidget *parent) : QPushButton(parent)
{
    setText(QStringLiteral("&Consultar"));
    connect(this, &QPushButton::clicked, this, [this] { Execute(); });
}

void TVQDBQbe::Execute()
{
    Application()->Guard([this] {
        TDataSet *dataSet = m_dataSet.data();
        if (!dataSet)
            throw EDatabaseError(QStringLiteral("%1: no dataset to query").arg(objectName()));
        if (OnSetupParametros)
            OnSetupParametros();
        // Lives to the end of the lambda, so it covers Close and Open and is destroyed even when
        // Open throws.
        const TBusyState busy(m_status, m_busyText);
        dataSet->Close();
        dataSet->Open();
    });
}
