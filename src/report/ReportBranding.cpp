/*
 * Turns two UTF-8 texts fixed at build time into the QStrings that reports offer.
 */
#include "report/ReportBranding.h"

#include "ReportBrandingConfig.h"

namespace ReportBranding {

QString ProductLabel()
{
    return QString::fromUtf8(VALTIQ_REPORT_PRODUCT_LABEL);
}

QString SupplierName()
{
    return QString::fromUtf8(VALTIQ_REPORT_SUPPLIER_NAME);
}

} // namespace ReportBranding
