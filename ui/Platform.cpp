#include "ui/Platform.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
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

bool Platform::ShowBoxWithCopy(QWidget* owner, const QString& title, const QString& text,
                               const QString& copy) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QAbstractButton* copyButton = box.addButton(copy, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    // With a second button Qt finds no button for Escape of its own accord.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == copyButton;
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
