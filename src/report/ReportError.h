#pragma once

#include "platform/Exception.h"

// A template that cannot be read, a band bound to no data source, a file
// that cannot be written: the report cannot be prepared or exported.
VALTIQ_EXCEPTION(EReportError, Exception);
