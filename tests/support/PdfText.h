#pragma once

// The text of a PDF file as poppler's pdftotext reads it, in UTF-8.

#include "support/TestSuite.h"

#include <QProcess>
#include <QStandardPaths>

namespace TestSuite {

enum class PdfTextLayout { Reading, Physical };

// The text, or a null text when pdftotext failed. Physical keeps the
// columns of the page (-layout).
inline QString PdfText(const QString &pdf, PdfTextLayout layout = PdfTextLayout::Reading)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout == PdfTextLayout::Physical)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace TestSuite

// Skips (locally) or fails (in CI) a test that needs a tool of poppler-utils
// the machine lacks.
#define VALTIQ_REQUIRE_POPPLER_TOOL(tool)                                                \
    do {                                                                                 \
        if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty()) {            \
            const char *why_ = tool " (poppler-utils) is not installed";                 \
            if (TestSuite::InCi())                                                       \
                QFAIL(why_);                                                             \
            QSKIP(why_);                                                                 \
        }                                                                                \
    } while (false)
