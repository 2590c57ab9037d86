// tolvane: the window.

#include "tolvane/version.h"
#include "ui/Form1.h"
#include "ui/Language.h"
#include "ui/Platform.h"
#include "ui/Settings.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION_STRING));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tolvane.Tolvane"));

    tolvane::ui::UseLanguage(tolvane::ui::SystemLanguage());

    tolvane::ui::Platform platform;
    tolvane::ui::Form1 form(platform);
    tolvane::ui::SettingsMemory memory;
    form.Recall(memory);
    form.CentreOnScreen();
    form.show();
    // tolvane FILE: FILE is read as the router's export, as "Open with" gives it.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        form.ReadExport(arguments.at(1));
    }
    return QApplication::exec();
}
