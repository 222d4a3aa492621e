#pragma once

#include <QString>

// The branding texts of printed reports, set when the suite is built
// (CMake: VALTIQ_REPORT_PRODUCT_LABEL, VALTIQ_REPORT_SUPPLIER_NAME). Every
// report offers them to its template as the variables [ProductLabel] and
// [SupplierName].
namespace ReportBranding {

QString ProductLabel();
QString SupplierName();

} // namespace ReportBranding
