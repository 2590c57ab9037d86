#include "ui/AccountsDialog.h"

#include "form/Texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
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

QString ToQt(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

AccountsDialog::AccountsDialog(QWidget* parent)
    : QDialog(parent), joinWanList_(new QCheckBox(ToQt(form::WanListText()))),
      wanList_(new QLineEdit), direct_(new QLineEdit),
      showPasswords_(new QCheckBox(ToQt(form::ShowPasswordsText()))) {
    setObjectName(QStringLiteral("AccountsDialog"));
    setWindowTitle(ToQt(form::AccountsTitle()));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountRows"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(640, 160);
    rowsWidget_ = new QWidget;
    grid_ = new QGridLayout(rowsWidget_);
    scroll->setWidget(rowsWidget_);

    joinWanList_->setObjectName(QStringLiteral("joinWanList"));
    wanList_->setObjectName(QStringLiteral("wanList"));
    connect(joinWanList_, &QCheckBox::toggled, wanList_, &QWidget::setEnabled);
    direct_->setObjectName(QStringLiteral("direct"));
    auto* settings = new QFormLayout;
    settings->addRow(joinWanList_, wanList_);
    settings->addRow(new QLabel(ToQt(form::DirectText())), direct_);

    showPasswords_->setObjectName(QStringLiteral("showPasswords"));
    connect(showPasswords_, &QCheckBox::toggled, this, &AccountsDialog::ShowPasswords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The window's language, whatever the system's is.
    buttons->button(QDialogButtonBox::Ok)->setText(ToQt(form::OkText()));
    buttons->button(QDialogButtonBox::Cancel)->setText(ToQt(form::CancelText()));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(settings);
    layout->addWidget(showPasswords_);
    layout->addWidget(buttons);
}

bool AccountsDialog::Edit(form::Accounts& accounts) {
    std::vector<form::AccountRow>& rows = accounts.rows;
    // The grid is made anew for the rows of this call.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::string headings[] = {form::AccountsLineHeading(),   form::AccountsWanHeading(),
                                    form::AccountsUserHeading(),   form::AccountsPasswordHeading(),
                                    form::AccountsWeightHeading(), form::AccountsProbeHeading()};
    for (int column = 0; column < static_cast<int>(std::size(headings)); ++column) {
        grid_->addWidget(new QLabel(ToQt(headings[column])), 0, column);
    }
    const bool shown = showPasswords_->isChecked();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        auto* line = new QLabel(ToQt(rows[i].line));
        line->setTextFormat(Qt::PlainText);
        auto* wan = new QLineEdit(ToQt(rows[i].wan));
        wan->setObjectName(Name("wan", i));
        auto* user = new QLineEdit(ToQt(rows[i].user));
        user->setObjectName(Name("user", i));
        auto* password = new QLineEdit(ToQt(rows[i].password));
        password->setObjectName(Name("password", i));
        password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        auto* weight = new QSpinBox;
        weight->setObjectName(Name("weight", i));
        weight->setRange(kMinWeight, kMaxWeight);
        weight->setValue(rows[i].weight);
        auto* probe = new QLineEdit(ToQt(rows[i].probe));
        probe->setObjectName(Name("probe", i));
        grid_->addWidget(line, at, 0);
        grid_->addWidget(wan, at, 1);
        grid_->addWidget(user, at, 2);
        grid_->addWidget(password, at, 3);
        grid_->addWidget(weight, at, 4);
        grid_->addWidget(probe, at, 5);
    }
    grid_->setRowStretch(static_cast<int>(rows.size()) + 1, 1);
    joinWanList_->setChecked(accounts.joinWanList);
    wanList_->setText(ToQt(accounts.wanList));
    wanList_->setEnabled(accounts.joinWanList);
    direct_->setText(ToQt(accounts.direct));

    if (exec() != QDialog::Accepted) {
        return false;
    }
    const auto text = [&](const char* what, std::size_t i) {
        return rowsWidget_->findChild<QLineEdit*>(Name(what, i))->text().toStdString();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].wan = text("wan", i);
        rows[i].user = text("user", i);
        rows[i].password = text("password", i);
        rows[i].weight = rowsWidget_->findChild<QSpinBox*>(Name("weight", i))->value();
        rows[i].probe = text("probe", i);
    }
    accounts.joinWanList = joinWanList_->isChecked();
    accounts.wanList = wanList_->text().toStdString();
    accounts.direct = direct_->text().toStdString();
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
