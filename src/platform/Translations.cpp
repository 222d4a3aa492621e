#include "platform/Translations.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/SuitePaths.h"
#include "platform/SystemFiles.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace Translations {

namespace {

const QString kDefault = QStringLiteral("es");

void Warn(const QString &text)
{
    const QByteArray line = text.toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::unique_ptr<QTranslator> &Installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString LanguageSetting()
{
    const QString path = SuitePaths::TextosIni();
    QString value;
    try {
        value = TIniFile(path).ReadString(QStringLiteral("Plataforma"), QStringLiteral("Idioma"), kDefault);
    } catch (const Exception &) {
        // The application object asks for the language while it is being
        // built, before any handler could show the failure: Qt's texts stay
        // in the default language, and the file's failure is shown where
        // the regional settings are read from it, under the program's guard.
        return kDefault;
    }
    if (value.isEmpty())
        return kDefault;
    // The value names a file of Qt's translations: a language code and an
    // optional country, nothing that could reach another folder.
    static const QRegularExpression code(QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?$"));
    if (!code.match(value).hasMatch()) {
        Warn(QStringLiteral("%1: [Plataforma] Idioma '%2' no es un código de idioma (como es, en o pt_BR); se usa %3")
                 .arg(path, value, kDefault));
        return kDefault;
    }
    return value;
}

bool InstallQtTranslations(const QString &language)
{
    if (Installed()) {
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
    }
    const QLocale locale(language);
    QLocale::setDefault(locale);
    auto translator = std::make_unique<QTranslator>();
    const QString folder = SystemFiles::QtTranslationsFolder();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        // Qt's own texts are English: nothing is missing for English.
        if (locale.language() == QLocale::English)
            return true;
        Warn(QStringLiteral("No se encuentran las traducciones de Qt al idioma '%1' (qtbase_%1.qm en %2); los textos "
                            "de Qt quedan en inglés")
                 .arg(language, folder));
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    Installed() = std::move(translator);
    return true;
}

} // namespace Translations
