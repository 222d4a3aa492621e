/*
 * Turns a JSON template into a TReportTemplate and answers questions about the result, such as
 * whether its bands fit a paper or which data sources it names. Load reads the file and passes its
 * bytes to FromJson, where a Reader goes down from the root through the bands to their boxes. The
 * order of reading matters: the unit scale is set before lengths are read, and the default font
 * before the bands, whose text boxes start from it. Lengths given in the template become
 * millimetres as they are read. What the Reader refuses is thrown as an EReportError that names
 * the place.
 */
#include "report/ReportTemplate.h"

#include "platform/Fonts.h"
#include "report/ReportError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Reads one template file; every error names the file and the place in it.
class Reader
{
public:
    explicit Reader(QString origin) : m_origin(std::move(origin)) {}

    TReportTemplate Read(const QByteArray &json)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            Fail(QString(), QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
        if (!doc.isObject())
            Fail(QString(), QStringLiteral("the template must be a JSON object"));
        const QJsonObject root = doc.object();
        CheckKeys(root, {"name", "units", "page", "font", "variables", "pageHeader", "dataBands", "pageFooter"},
                  QStringLiteral("template"));

        // A template without "units" is read in centimetres, so a box width of 2.5 becomes 25 mm;
        // with "mm" it stays 2.5.
        const QString units = root.value(QLatin1String("units")).toString(QStringLiteral("cm"));
        if (units == QLatin1String("cm"))
            m_scale = 10;
        else if (units == QLatin1String("mm"))
            m_scale = 1;
        else
            Fail(QStringLiteral("units"), QStringLiteral("\"%1\" is not cm or mm").arg(units));

        TReportTemplate t;
        t.name = root.value(QLatin1String("name")).toString();
        // The template's font starts from the defaults of TBoxFont, and a box's own font then
        // starts from this one, so keys left out are inherited in two steps.
        if (root.contains(QLatin1String("font")))
            m_defaultFont = ReadFont(root.value(QLatin1String("font")), TBoxFont(), QStringLiteral("font"));
        // Without a "page" object the defaults of TPageSettings stay in force.
        if (root.contains(QLatin1String("page")))
            t.page = ReadPage(Object(root.value(QLatin1String("page")), QStringLiteral("page")));

        const QJsonObject vars = Object(root.value(QLatin1String("variables")), QStringLiteral("variables"), true);
        for (auto it = vars.begin(); it != vars.end(); ++it) {
            if (!it.value().isString())
                Fail(QStringLiteral("variables.") + it.key(), QStringLiteral("a default must be a text"));
            t.variables.insert(it.key(), it.value().toString());
        }

        // Bands are stored as header, data bands, footer, whatever the order of the keys in the
        // file; the data bands keep the order of their list.
        if (root.contains(QLatin1String("pageHeader")))
            t.bands.push_back(
                ReadBand(root.value(QLatin1String("pageHeader")), TReportBand::Kind::PageHeader, QStringLiteral("pageHeader")));
        const QJsonValue data = root.value(QLatin1String("dataBands"));
        if (!data.isUndefined() && !data.isArray())
            Fail(QStringLiteral("dataBands"), QStringLiteral("must be a list"));
        // An absent list converts to an empty array, so a template without data bands is accepted.
        const QJsonArray dataBands = data.toArray();
        for (qsizetype i = 0; i < dataBands.size(); ++i)
            t.bands.push_back(ReadBand(dataBands.at(i), TReportBand::Kind::Data, QStringLiteral("dataBands[%1]").arg(i)));
        if (root.contains(QLatin1String("pageFooter")))
            t.bands.push_back(
                ReadBand(root.value(QLatin1String("pageFooter")), TReportBand::Kind::PageFooter, QStringLiteral("pageFooter")));

        // Checked at the end because it adds up the heights of the header and footer read above.
        if (!t.FitsOn(t.page))
            Fail(QStringLiteral("page"), QStringLiteral("the page leaves no room for the data bands"));
        return t;
    }

private:
    // [[noreturn]] lets a function that returns a value end in this call, as ParseExpression does.
    // A message reads like: Report template a.json, dataBands[0].boxes[2]: unknown key "colour".
    [[noreturn]] void Fail(const QString &where, const QString &why) const
    {
        QString msg = QStringLiteral("Report template");
        if (!m_origin.isEmpty())
            msg += QStringLiteral(" %1").arg(m_origin);
        if (!where.isEmpty())
            msg += QStringLiteral(", %1").arg(where);
        throw EReportError(msg + QStringLiteral(": ") + why);
    }

    // Refuses a key it does not know, so a misspelt setting stops the load instead of being passed
    // over. A new template key must therefore be added to the list at the call as well as read.
    void CheckKeys(const QJsonObject &o, std::initializer_list<const char *> allowed, const QString &where) const
    {
        QSet<QString> known;
        for (const char *k : allowed)
            known.insert(QString::fromLatin1(k));
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!known.contains(it.key()))
                Fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
    }

    QJsonObject Object(const QJsonValue &v, const QString &where, bool optional = false) const
    {
        // `optional` excuses an absent key and nothing more: a null, a text or a list in its place
        // still fails.
        if (optional && v.isUndefined())
            return {};
        if (!v.isObject())
            Fail(where, QStringLiteral("must be an object"));
        return v.toObject();
    }

    double Length(const QJsonObject &o, const char *key, const QString &where, double fallback = -1) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (fallback < 0)
                Fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
            return fallback;
        }
        // The number must be a JSON number: a quoted "2.5" is refused like a negative one. Zero
        // passes, so a caller that needs a real size has to test for it, as ReadPage does.
        if (!v.isDouble() || v.toDouble() < 0)
            Fail(where, QStringLiteral("\"%1\" must be a length of 0 or more").arg(QLatin1String(key)));
        return v.toDouble() * m_scale;
    }

    bool Flag(const QJsonObject &o, const char *key, const QString &where, bool fallback = false) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        // Strict about the type: 0, 1 and the text "true" are refused, and so is null.
        if (!v.isBool())
            Fail(where, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
        return v.toBool();
    }

    QString Text(const QJsonObject &o, const char *key, const QString &where, const QString &fallback = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        // An explicit null fails here too; the fallback is for a key that is absent.
        if (!v.isString())
            Fail(where, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
        return v.toString();
    }

    QColor Colour(const QString &text, const QString &where) const
    {
        // "#RRGGBB"
        bool ok = text.size() == 7 && text.startsWith(QLatin1Char('#'));
        // The length and the # are tested first, so toUInt gets six characters, and it clears `ok`
        // if they do not parse as hexadecimal. "#FF8000" gives 0xFF8000; fromRgb ignores the alpha
        // byte, so the colour is opaque.
        const uint rgb = ok ? text.mid(1).toUInt(&ok, 16) : 0;
        if (!ok)
            Fail(where, QStringLiteral("\"%1\" is not a colour #RRGGBB").arg(text));
        return QColor::fromRgb(QRgb(rgb));
    }

    TPageSettings ReadPage(const QJsonObject &o) const
    {
        const QString where = QStringLiteral("page");
        CheckKeys(o, {"width", "height", "margins"}, where);
        TPageSettings p;
        p.widthMm = Length(o, "width", where, p.widthMm / m_scale);
        p.heightMm = Length(o, "height", where, p.heightMm / m_scale);
        // Once "margins" is present, a side left out of it is 0. Without the object the four
        // default margins stay.
        if (o.contains(QLatin1String("margins"))) {
            const QJsonObject m = Object(o.value(QLatin1String("margins")), where + QStringLiteral(".margins"));
            CheckKeys(m, {"left", "top", "right", "bottom"}, where + QStringLiteral(".margins"));
            const QString mw = where + QStringLiteral(".margins");
            p.marginsMm = QMarginsF(Length(m, "left", mw, 0), Length(m, "top", mw, 0), Length(m, "right", mw, 0),
                                    Length(m, "bottom", mw, 0));
        }
        // Length lets 0 through, which suits a margin but not a sheet of paper.
        if (p.widthMm <= 0 || p.heightMm <= 0)
            Fail(where, QStringLiteral("the paper has no size"));
        return p;
    }

    // `font` is a copy of the font to inherit from, and keys that are present overwrite it. With a
    // bold default of 12 pixels, a box font of {"px": 16} is bold at 16 pixels in the same family;
    // it needs "bold": false to be otherwise.
    TBoxFont ReadFont(const QJsonValue &v, TBoxFont font, const QString &where) const
    {
        const QJsonObject o = Object(v, where);
        CheckKeys(o, {"family", "px", "bold", "italic"}, where);
        font.family = Text(o, "family", where, font.family);
        if (o.contains(QLatin1String("px"))) {
            // toInt gives the 0 for a text and for a number with a fraction such as 12.5, so both
            // fail the test below along with zero and negative sizes.
            const int px = o.value(QLatin1String("px")).toInt(0);
            if (px <= 0)
                Fail(where, QStringLiteral("\"px\" must be a whole number of pixels above 0"));
            font.pixelSize = px;
        }
        font.bold = Flag(o, "bold", where, font.bold);
        font.italic = Flag(o, "italic", where, font.italic);
        return font;
    }

    TReportBand ReadBand(const QJsonValue &v, TReportBand::Kind kind, const QString &where) const
    {
        const QJsonObject o = Object(v, where);
        CheckKeys(o, {"name", "dataSource", "height", "stretch", "allowSplit", "boxes"}, where);
        TReportBand b;
        b.kind = kind;
        // A band without a name is called by its place in the template, for example dataBands[0].
        b.name = Text(o, "name", where, where);
        // Has no fallback, so a band must state its height, even one that may stretch.
        b.heightMm = Length(o, "height", where);
        b.stretch = Flag(o, "stretch", where);
        b.allowSplit = Flag(o, "allowSplit", where);
        b.dataSource = Text(o, "dataSource", where);
        if (kind == TReportBand::Kind::Data && b.dataSource.isEmpty())
            Fail(where, QStringLiteral("a data band needs \"dataSource\""));
        // A box in a header or footer can still show a field, since its expression names the
        // source itself.
        if (kind != TReportBand::Kind::Data && !b.dataSource.isEmpty())
            Fail(where, QStringLiteral("only a data band has a \"dataSource\""));
        if (kind == TReportBand::Kind::PageFooter && b.stretch)
            Fail(where, QStringLiteral("a page footer keeps its height"));
        const QJsonValue boxes = o.value(QLatin1String("boxes"));
        if (!boxes.isUndefined() && !boxes.isArray())
            Fail(where, QStringLiteral("\"boxes\" must be a list"));
        const QJsonArray list = boxes.toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            b.boxes.push_back(ReadBox(list.at(i), where + QStringLiteral(".boxes[%1]").arg(i)));
        return b;
    }

    TReportBox ReadBox(const QJsonValue &v, const QString &where) const
    {
        const QJsonObject o = Object(v, where);
        // One list serves both text and picture boxes, so the check does not tell which keys
        // belong to which kind.
        CheckKeys(o,
                  {"name", "left", "top", "width", "height", "text", "html", "font", "align", "valign", "stretch", "shift",
                   "padding", "fill", "highlight", "picture", "center", "keepAspect"},
                  where);
        TReportBox box;
        box.name = Text(o, "name", where);
        box.rectMm =
            QRectF(Length(o, "left", where), Length(o, "top", where), Length(o, "width", where), Length(o, "height", where));
        if (o.contains(QLatin1String("picture"))) {
            if (o.contains(QLatin1String("text")))
                Fail(where, QStringLiteral("a box has either \"text\" or \"picture\""));
            box.kind = TReportBox::Kind::Picture;
            // A picture's bytes come from a data field, so an expression of another kind is
            // refused when the template is read and not when a page is drawn.
            const TReportText::Segment s = ParseExpression(Text(o, "picture", where), where);
            if (s.kind != TReportText::Segment::Kind::Field)
                Fail(where, QStringLiteral("\"picture\" must name a field, Source.\"FIELD\""));
            box.pictureSource = s.source;
            box.pictureField = s.text;
            // Both flags are on unless the template turns them off, unlike the other flags of a
            // box, which start off.
            box.center = Flag(o, "center", where, true);
            box.keepAspect = Flag(o, "keepAspect", where, true);
            // Leaves before the text settings: a picture box may carry keys such as "font",
            // "padding" or "fill", but they are not read.
            return box;
        }
        try {
            // The text is parsed now, so a bad expression shows up at loading. The parser does not
            // know the box, so its message is passed on through Fail, which adds the place. A box
            // without "text" gets an empty one and can still have a fill.
            box.text = TReportText(Text(o, "text", where));
        } catch (const EReportError &e) {
            Fail(where, e.Message());
        }
        box.html = Flag(o, "html", where);
        box.font = o.contains(QLatin1String("font"))
                       ? ReadFont(o.value(QLatin1String("font")), m_defaultFont, where + QStringLiteral(".font"))
                       : m_defaultFont;
        // The words are compared exactly, in lower case. This value sets the horizontal flag
        // alone; the vertical place is kept apart in vAlign.
        const QString align = Text(o, "align", where, QStringLiteral("left"));
        if (align == QLatin1String("left"))
            box.alignment = Qt::AlignLeft;
        else if (align == QLatin1String("center"))
            box.alignment = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            box.alignment = Qt::AlignRight;
        else if (align == QLatin1String("justify"))
            box.alignment = Qt::AlignJustify;
        else
            Fail(where, QStringLiteral("\"align\" must be left, center, right or justify"));
        const QString valign = Text(o, "valign", where, QStringLiteral("top"));
        if (valign == QLatin1String("top"))
            box.vAlign = TReportBox::VAlign::Top;
        else if (valign == QLatin1String("center"))
            box.vAlign = TReportBox::VAlign::Center;
        else if (valign == QLatin1String("bottom"))
            box.vAlign = TReportBox::VAlign::Bottom;
        else
            Fail(where, QStringLiteral("\"valign\" must be top, center or bottom"));
        box.stretch = Flag(o, "stretch", where);
        const QString shift = Text(o, "shift", where, QStringLiteral("never"));
        if (shift == QLatin1String("never"))
            box.shift = TReportBox::Shift::Never;
        else if (shift == QLatin1String("whenOverlapped"))
            box.shift = TReportBox::Shift::WhenOverlapped;
        else
            Fail(where, QStringLiteral("\"shift\" must be never or whenOverlapped"));
        if (o.contains(QLatin1String("padding"))) {
            // Pixels: [x, y].
            const QJsonArray p = o.value(QLatin1String("padding")).toArray();
            if (p.size() != 2 || !p.at(0).isDouble() || !p.at(1).isDouble() || p.at(0).toDouble() < 0 || p.at(1).toDouble() < 0)
                Fail(where, QStringLiteral("\"padding\" must be [x, y] in pixels"));
            // Padding is in pixels whatever "units" says, so it goes through PxToMm and not
            // through m_scale.
            box.paddingXMm = ReportUnits::PxToMm(p.at(0).toDouble());
            box.paddingYMm = ReportUnits::PxToMm(p.at(1).toDouble());
        }
        if (o.contains(QLatin1String("fill")))
            box.fill = Colour(Text(o, "fill", where), where + QStringLiteral(".fill"));
        if (o.contains(QLatin1String("highlight"))) {
            const QString hw = where + QStringLiteral(".highlight");
            const QJsonObject h = Object(o.value(QLatin1String("highlight")), hw);
            CheckKeys(h, {"condition", "fill"}, hw);
            try {
                box.highlightCondition = TReportCondition(Text(h, "condition", hw));
            } catch (const EReportError &e) {
                Fail(hw, e.Message());
            }
            // The fill is required in a highlight: when it is absent, Text returns an empty
            // string, which Colour refuses.
            box.highlightFill = Colour(Text(h, "fill", hw), hw + QStringLiteral(".fill"));
        }
        return box;
    }

    TReportText::Segment ParseExpression(const QString &text, const QString &where) const
    {
        try {
            QString e = text.trimmed();
            // The brackets are optional: [Source."FIELD"] and Source."FIELD" read the same. One
            // outer pair is taken off, after the spaces around it are trimmed.
            if (e.startsWith(QLatin1Char('[')) && e.endsWith(QLatin1Char(']')))
                e = e.mid(1, e.size() - 2);
            return TReportText::ParseExpression(e);
        } catch (const EReportError &e) {
            Fail(where, e.Message());
        }
    }

    QString m_origin;
    double m_scale = 10; // template unit to millimetres
    TBoxFont m_defaultFont;
};

} // namespace

QFont TBoxFont::ToQFont() const
{
    // The template names Arial; the registered font with its metrics is drawn.
    QFont f(Fonts::Family(family));
    // A size in pixels does not change with the resolution of the device, as one in points would.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setItalic(italic);
    // Same glyph widths on every device, so a measured line is a painted line.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

TReportTemplate TReportTemplate::FromJson(const QByteArray &json, const QString &origin)
{
    // Takes a new Reader for each template, because the scale and default font it has read stay in
    // it and would carry over to a template that sets no font.
    return Reader(origin).Read(json);
}

TReportTemplate TReportTemplate::Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Report template %1 cannot be read: %2").arg(path, file.errorString()));
    // The path serves as the origin, so errors in the content name the file just as the failure to
    // open it does.
    return FromJson(file.readAll(), path);
}

bool TReportTemplate::FitsOn(const TPageSettings &paper) const
{
    // Room for at least a few millimetres of list under the header.
    constexpr double MinBodyMm = 5;
    // Paper 279.4 mm high with margins of 10 at top and bottom leaves 259.4. A header of 30 and a
    // footer of 15 need 45 + 5 = 50, so they fit.
    const double contentHeight = paper.heightMm - paper.marginsMm.top() - paper.marginsMm.bottom();
    double fixed = 0;
    for (const TReportBand &b : bands) {
        // Data bands are left out of the sum. A header counts with the height in the template,
        // even if it may stretch.
        if (b.kind != TReportBand::Kind::Data)
            fixed += b.heightMm;
    }
    return paper.ContentWidthMm() > 0 && fixed + MinBodyMm <= contentHeight;
}

std::vector<const TReportBand *> TReportTemplate::DataBands() const
{
    // The pointers lead into `bands`, so they hold while the template lives and its list of bands
    // is left unchanged.
    std::vector<const TReportBand *> out;
    for (const TReportBand &b : bands) {
        if (b.kind == TReportBand::Kind::Data)
            out.push_back(&b);
    }
    return out;
}

QStringList TReportTemplate::DataSourceNames() const
{
    QStringList names;
    // Keeps the order and the spelling of the first mention: "Clientes" followed by "CLIENTES"
    // gives one entry, "Clientes". Empty names are skipped, as header and footer bands have no
    // source and text boxes no picture source.
    auto add = [&](const QString &n) {
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
            names << n;
    };
    for (const TReportBand &b : bands) {
        add(b.dataSource);
        for (const TReportBox &box : b.boxes) {
            add(box.pictureSource);
            for (const auto &s : box.text.Segments()) {
                if (s.kind == TReportText::Segment::Kind::Field)
                    add(s.source);
            }
        }
    }
    return names;
}

// Returns the first band of the kind, or nullptr when there is none, which callers must test for.
// A template read from JSON has at most one header and one footer; for data bands, DataBands gives
// the full list.
const TReportBand *TReportTemplate::Find(TReportBand::Kind kind) const
{
    for (const TReportBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}
