#include "ui/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tolvane::ui {

form::Language SystemLanguage() {
#ifdef Q_OS_WIN
    const char* chosen = std::getenv("TOLVANE_LANG");
    if (const auto language = form::LanguageOfOverride(chosen != nullptr ? chosen : "")) {
        return *language;
    }
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? form::Language::Chinese
                                                                     : form::Language::English;
#else
    return form::LanguageFromEnvironment();
#endif
}

void UseLanguage(form::Language language) {
    form::SetLanguage(language);
    // Qt speaks English by itself; one translator at most is ever installed.
    static QPointer<QTranslator> chinese;
    if (language == form::Language::Chinese && chinese == nullptr) {
        chinese = new QTranslator(QCoreApplication::instance());
        if (!chinese->load(QStringLiteral("qtbase_zh_CN"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete chinese;
            chinese = nullptr;
            return; // Qt's texts stay English; the window's own are Chinese
        }
    }
    if (chinese == nullptr) {
        return;
    }
    if (language == form::Language::Chinese) {
        QCoreApplication::installTranslator(chinese);
    } else {
        QCoreApplication::removeTranslator(chinese);
    }
}

} // namespace tolvane::ui
