#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tolvane::ui {

// The calls the window makes outside itself. Tests replace single calls to
// watch them, without a browser opening.
class Platform {
public:
    virtual ~Platform() = default;

    // Empties the system clipboard, then puts `text` on it as plain text.
    virtual void CopyToClipboard(const QString& text);

    // A modal box with an information icon and a single OK; returns once the
    // user has closed it.
    virtual void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                         const QString& text);

    // ShowBox's information box with a second button, `copy`, beside OK (OK
    // stays the default); true when the user closed it with `copy`.
    virtual bool ShowBoxWithCopy(QWidget* owner, const QString& title, const QString& text,
                                 const QString& copy);

    // Asks the desktop to open `address`; the outcome is not reported.
    virtual void OpenWebPage(QWidget* owner, const QString& address);

    // The modal dialog that opens a file in `folder` (empty: Qt's choice),
    // with `filters` as QFileDialog takes them; the chosen path, or an empty
    // one when the user cancelled.
    virtual QString ChooseFile(QWidget* owner, const QString& title, const QString& filters,
                               const QString& folder);
};

} // namespace tolvane::ui
