#include "ui/AccountsDialog.h"

#include "form/Texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tolvane::ui {
namespace {

QString Name(const char* what, std::size_t line) {
    return QString::fromUtf8(what) + QString::number(line + 1);
}

} // namespace

AccountsDialog::AccountsDialog(QWidget* parent)
    : QDialog(parent),
      showPasswords_(new QCheckBox(QString::fromUtf8(form::Say(form::text::kShowPasswords)))) {
    setObjectName(QStringLiteral("AccountsDialog"));
    setWindowTitle(QString::fromStdString(form::AccountsTitle()));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountRows"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(460, 160);
    rowsWidget_ = new QWidget;
    grid_ = new QGridLayout(rowsWidget_);
    scroll->setWidget(rowsWidget_);

    showPasswords_->setObjectName(QStringLiteral("showPasswords"));
    connect(showPasswords_, &QCheckBox::toggled, this, &AccountsDialog::ShowPasswords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The window's language, whatever the system's is.
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(form::OkText()));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(form::CancelText()));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(showPasswords_);
    layout->addWidget(buttons);
}

bool AccountsDialog::Edit(std::vector<form::AccountRow>& rows) {
    // The grid is made anew for the rows of this call.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const form::Phrase headings[] = {form::text::kColumnLine, form::text::kColumnUser,
                                     form::text::kColumnPassword, form::text::kColumnWeight};
    for (int column = 0; column < 4; ++column) {
        grid_->addWidget(new QLabel(QString::fromUtf8(form::Say(headings[column]))), 0, column);
    }
    const bool shown = showPasswords_->isChecked();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        auto* line = new QLabel(QString::fromStdString(rows[i].line));
        line->setTextFormat(Qt::PlainText);
        auto* user = new QLineEdit(QString::fromStdString(rows[i].user));
        user->setObjectName(Name("user", i));
        auto* password = new QLineEdit(QString::fromStdString(rows[i].password));
        password->setObjectName(Name("password", i));
        password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        auto* weight = new QSpinBox;
        weight->setObjectName(Name("weight", i));
        weight->setRange(kMinWeight, kMaxWeight);
        weight->setValue(rows[i].weight);
        grid_->addWidget(line, at, 0);
        grid_->addWidget(user, at, 1);
        grid_->addWidget(password, at, 2);
        grid_->addWidget(weight, at, 3);
    }
    grid_->setRowStretch(static_cast<int>(rows.size()) + 1, 1);

    if (exec() != QDialog::Accepted) {
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].user = rowsWidget_->findChild<QLineEdit*>(Name("user", i))->text().toStdString();
        rows[i].password =
            rowsWidget_->findChild<QLineEdit*>(Name("password", i))->text().toStdString();
        rows[i].weight = rowsWidget_->findChild<QSpinBox*>(Name("weight", i))->value();
    }
    return true;
}

void AccountsDialog::ShowPasswords(bool shown) {
    for (auto* field : rowsWidget_->findChildren<QLineEdit*>()) {
        if (field->objectName().startsWith(QStringLiteral("password"))) {
            field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        }
    }
}

} // namespace tolvane::ui
