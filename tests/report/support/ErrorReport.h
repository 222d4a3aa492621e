/*
 * Builds a report that can be prepared without a database, and picks apart what the preparation
 * yields. Fixture fills three in-memory sources, binds them to the template under fixed names and
 * answers its variables from a hash. A test adds rows or changes answers, calls Prepare on the
 * report and then reads the pages. ListLines and FillUnder hand out pointers into those pages, so
 * they must be called again after a new preparation.
 */
#pragma once

// The error report's template bound to rows held in memory, for the tests
// of the report layer: a company, the client-side list and the stored rows.

#include "platform/FormatSettings.h"
#include "report/Report.h"
#include "report/ReportDataSource.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <vector>

namespace ErrorReport {

inline const char *TemplatePath() { return ":/report/templates/errores.json"; }

inline QByteArray Png(int width, int height, QColor colour = QColor(20, 90, 160))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Fixture
{
    // The sources stand before the report because it is given their addresses: members are
    // destroyed in reverse order, so the report goes first.
    TMemoryDataSource empresa;
    TMemoryDataSource cliente;  // the client-side list
    TMemoryDataSource servidor; // the stored rows
    // Looked up while the report prepares, so a test may change it between two runs. A name taken
    // out counts as unanswered, and the report falls back to its own value for it.
    QHash<QString, QString> answers{
        {QStringLiteral("gStCodUsua"), QStringLiteral("ADMIN")},
        {QStringLiteral("gStNomProg"), QStringLiteral("CNMPLSOL")},
        {QStringLiteral("gStTituloReporte"), QStringLiteral("Archivo Plano Contable Solmarenta")},
        {QStringLiteral("gStRptDefinicion"), QStringLiteral("Log de Inconsistencias ")},
    };
    TReport report;

    explicit Fixture(const QString &companyName = QStringLiteral("Compañía de Prueba S.A."),
                     const QByteArray &logo = QByteArray())
    {
        TMemoryDataSource::Row row{{QStringLiteral("NOM_EMPR"), companyName},
                                   {QStringLiteral("NIT_EMPR"), QStringLiteral("900123456-7")},
                                   {QStringLiteral("PAI_EMPR"), QStringLiteral("CO")}};
        // A null array leaves the field out of the row, while an empty but non-null one is stored
        // as an empty field; the logo tests use both.
        if (!logo.isNull())
            row.insert(QStringLiteral("BMP_REPO"), Variant::FromBytes(logo));
        empresa.Append(row);
        report.LoadTemplate(QString::fromLatin1(TemplatePath()));
        report.SetDataSource(QStringLiteral("QryGnEmpre"), &empresa);
        report.SetDataSource(QStringLiteral("CdsRptErrores"), &cliente);
        report.SetDataSource(QStringLiteral("QryGnDloge"), &servidor);
        // The lambda captures this, so a Fixture must stay where it was built and not be copied or
        // moved.
        report.SetOnGetValue([this](const QString &name, Variant &value) {
            if (!answers.contains(name))
                return false;
            value = answers.value(name);
            return true;
        });
    }

    void AddClient(const QStringList &texts)
    {
        for (const QString &t : texts)
            cliente.Append({{QStringLiteral("TXT_ERRO"), t}});
    }
    void AddStored(const QStringList &texts)
    {
        for (const QString &t : texts)
            servidor.Append({{QStringLiteral("TXT_ERRO"), t}, {QStringLiteral("COD_EMPR"), int16_t(1)}});
    }
};

inline bool IsListBand(const QString &band)
{
    return band == QLatin1String("ListaCliente") || band == QLatin1String("ListaServidor");
}

// A printed list line: the first piece of an entry's text.
struct Line
{
    int page;
    QString band;
    int line;
    QString text;
    const TPreparedItem *item;
};

inline std::vector<Line> ListLines(const TReport &report)
{
    std::vector<Line> out;
    for (const TPreparedPage &page : report.PreparedPages()) {
        for (const TPreparedItem &item : page.items) {
            // Piece 0 is the start of an entry. Later pieces of an entry cut by a page break are
            // skipped, so it counts once.
            if (item.kind == TPreparedItem::Kind::Text && IsListBand(item.band) && item.piece == 0)
                out.push_back({page.number, item.band, item.line, item.text, &item});
        }
    }
    return out;
}

// The fill painted under a text item, or null.
inline const TPreparedItem *FillUnder(const TPreparedPage &page, const TPreparedItem &text)
{
    for (const TPreparedItem &item : page.items) {
        // The box name repeats for each entry of a band, so line and piece have to agree as well.
        if (item.kind == TPreparedItem::Kind::Fill && item.box == text.box && item.line == text.line
            && item.piece == text.piece && item.rectMm == text.rectMm)
            return &item;
    }
    return nullptr;
}

} // namespace ErrorReport
