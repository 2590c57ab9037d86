#pragma once

#include "form/Presenter.h"

#include <QImage>
#include <QWidget>

#include <future>
#include <vector>

namespace tolvane::ui {

class AccountsDialog;
class FlatStyle;
class Platform;

// The main window: the control table made into widgets, with the shared
// presenter doing what each command does. All state lives in the controls.
class Form1 : public QWidget, public form::FormView {
public:
    explicit Form1(Platform& platform, QWidget* parent = nullptr);
    ~Form1() override;

    // Places the window in the middle of its screen's free area.
    void CentreOnScreen();
    // Puts back the choices `memory` kept and keeps every later one there.
    void Recall(form::Memory& memory) { presenter_.Recall(memory); }
    // Reads the router's export at `path`, as the file dialog would.
    void ReadExport(const QString& path) { presenter_.ReadExport(path.toStdString()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The output area and the findings list take the room a larger window gives.
    void resizeEvent(QResizeEvent* event) override;
    // A file dropped on the window is read as the router's export.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Enter that no control took: a button is clicked, as on Windows; on a
    // box or a drop-down list the script is generated, as from a field.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The widget of `control`'s row as a T; nullptr for another kind or no row.
    template <class T> T* Widget(form::Control control) const;

    // form::FormView
    std::string Text(form::Control control) const override;
    void SetText(form::Control control, const std::string& text) override;
    bool Checked(form::Control control) const override;
    void SetChecked(form::Control control, bool checked) override;
    void Focus(form::Control control) override;
    void SetEnabled(form::Control control, bool enabled) override;
    int Selection(form::Control control) const override;
    void SetSelection(form::Control control, int index) override;
    bool EditAccounts(form::Accounts& accounts, const form::AccountsCheck& check) override;
    void CopyToClipboard(const std::string& text) override;
    void ShowBox(form::BoxIcon icon, const std::string& title, const std::string& text) override;
    void OpenWebPage(const std::string& address) override;
    void ShowDetails(const std::string& title, const std::string& text,
                     const std::string& commands) override;
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::vector<form::FileType>& types,
                                          const std::string& folder) override;

    Platform& platform_;
    form::Presenter presenter_{*this};
    // Decoded on a worker thread while the controls are made; the first
    // paint waits for it, so no frame goes without the picture.
    std::future<QImage> decoding_;
    QImage background_;
    FlatStyle* flatStyle_;
    std::vector<QWidget*> controls_;     // in the table's order
    AccountsDialog* accounts_ = nullptr; // made on first use
};

} // namespace tolvane::ui
