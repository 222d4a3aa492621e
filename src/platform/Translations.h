#pragma once

#include <QString>

// The language of the texts Qt draws itself: the file dialogs, the calendar's
// months and days, the standard buttons. The suite speaks Spanish whatever
// the machine's locale; [Plataforma] Idioma in Textos.ini chooses another.
namespace Translations {

// The language of the settings: a code such as "es", "en" or "pt_BR"; "es"
// when the key is absent. A value that is no language code is reported on
// standard error and "es" is taken.
QString LanguageSetting();

// Makes `language` the language of Qt's texts: installs Qt's translations of
// it (replacing those installed before) and makes it the widgets' default
// locale. False, with a line on standard error, when Qt has no translations
// for it; Qt's texts then stay in English.
bool InstallQtTranslations(const QString &language);

} // namespace Translations
