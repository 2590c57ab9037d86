// tolvane: the window.

#include "tolvane/version.h"
#include "ui/Form1.h"
#include "ui/Language.h"
#include "ui/Platform.h"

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
    form.CentreOnScreen();
    form.show();
    return QApplication::exec();
}
