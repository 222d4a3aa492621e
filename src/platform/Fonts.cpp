/*
 * Maps the family name "Arial" to a font with the same metrics that is loaded from files. Family
 * registers the files on first need and keeps the resulting family name for the rest of the
 * process; Arial builds its sized font on top of it. Other family names pass through and cause no
 * loading.
 */
#include "platform/Fonts.h"

#include "platform/Exception.h"
#include "platform/SystemFiles.h"

#include <QFontDatabase>

namespace Fonts {

namespace {

// Regular, bold, italic and bold italic: the report uses the first three,
// and a log entry's markup can ask for the fourth.
const char *const kFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                              "LiberationSans-BoldItalic.ttf"};

QString &Registered()
{
    static QString family;
    return family;
}

} // namespace

QString RegisterArialMetricFont(const QStringList &folders)
{
    QString family;
    // One missing or unloadable style fails the whole call, so a returned family has all its
    // styles registered.
    for (const char *name : kFiles) {
        const QString fileName = QString::fromLatin1(name);
        const QString path = SystemFiles::FindFile(fileName, folders);
        if (path.isEmpty())
            throw EInOutError(QStringLiteral("No se encuentra el archivo de fuente '%1' (Liberation Sans, con las "
                                             "medidas de Arial) en %2; instale el paquete fonts-liberation2")
                                  .arg(fileName, folders.join(QStringLiteral(", "))));
        const int id = QFontDatabase::addApplicationFont(path);
        // A negative id means Qt refused the file; it is treated like a file that yields no
        // family.
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            throw EInOutError(QStringLiteral("No se puede cargar el archivo de fuente '%1'").arg(path));
        // The family is taken from the first file, the regular style.
        if (family.isEmpty())
            family = families.first();
    }
    return family;
}

QString Family(const QString &family)
{
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0)
        return family;
    // The name is stored only after registration succeeds; if it throws, the name stays empty and
    // the next call tries again.
    if (Registered().isEmpty())
        Registered() = RegisterArialMetricFont(SystemFiles::FontFolders());
    return Registered();
}

QFont Arial(int pixelSize)
{
    QFont font(Family(QStringLiteral("Arial")));
    // A size in pixels does not depend on the screen's resolution, as one in points would.
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace Fonts
