#include "ui/Platform.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

#ifdef Q_OS_WIN
#include "win32/Shell.h"
#else
#include <QDesktopServices>
#include <QUrl>
#endif

namespace tolvane::ui {

void Platform::CopyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void Platform::ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                       const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    // A command the box suggests can be selected and copied, not retyped.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void Platform::OpenWebPage(QWidget* owner, const QString& address) {
#ifdef Q_OS_WIN
    win32::ShellOpen(owner != nullptr ? reinterpret_cast<HWND>(owner->winId()) : nullptr,
                     address.toStdWString());
#else
    (void)owner;
    QDesktopServices::openUrl(QUrl(address));
#endif
}

QString Platform::ChooseFile(QWidget* owner, const QString& title, const QString& filters,
                             const QString& folder) {
    return QFileDialog::getOpenFileName(owner, title, folder, filters);
}

} // namespace tolvane::ui
