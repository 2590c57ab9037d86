#include "ui/AccountsDialog.h"

#include "form/Accounts.h"
#include "form/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane::ui {
namespace {

constexpr int kLeastRowsWidth = 640;

QString Name(const char* what, std::size_t line) {
    return QString::fromUtf8(what) + QString::number(line + 1);
}

QString ToQt(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// A weight's field: a typed number out of range is kept as typed, for OK to
// refuse naming the range; the arrows stay inside it.
class WeightBox : public QSpinBox {
public:
    WeightBox() {
        setRange(kBackupWeight, kTypedLimit);
        // 0 is a backup line, named as such.
        setSpecialValueText(QString::fromUtf8(form::Say(form::BackupWeightText())));
    }
    void stepBy(int steps) override {
        setValue(std::clamp(value() + steps, kBackupWeight, kMaxWeight));
        selectAll();
    }

protected:
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > kBackupWeight) {
            enabled |= StepDownEnabled;
        }
        if (value() < kMaxWeight) {
            enabled |= StepUpEnabled;
        }
        return enabled;
    }
    QValidator::State validate(QString& text, int& pos) const override {
        // Blanks around the number are no part of it.
        QString trimmed = text.trimmed();
        int at = std::min(pos, static_cast<int>(trimmed.size()));
        return QSpinBox::validate(trimmed, at);
    }
    int valueFromText(const QString& text) const override {
        return QSpinBox::valueFromText(text.trimmed());
    }

private:
    static constexpr int kTypedLimit = 999;
};

// The widget of `column` on line `line`, showing `row`.
QWidget* NewCell(const form::AccountColumn& column, const form::AccountRow& row, std::size_t line,
                 bool passwordsShown, const std::vector<std::string>& ports) {
    QWidget* cell = nullptr;
    switch (column.kind) {
    case form::ColumnKind::Shown: {
        auto* label = new QLabel(ToQt(row.*column.text));
        label->setTextFormat(Qt::PlainText);
        cell = label;
        break;
    }
    case form::ColumnKind::Text:
    case form::ColumnKind::Password: {
        auto* field = new QLineEdit(ToQt(row.*column.text));
        if (column.kind == form::ColumnKind::Password && !passwordsShown) {
            field->setEchoMode(QLineEdit::Password);
        }
        cell = field;
        break;
    }
    case form::ColumnKind::Weight: {
        auto* number = new WeightBox;
        number->setValue(row.*column.number);
        cell = number;
        break;
    }
    case form::ColumnKind::Port: {
        if (ports.empty()) {
            cell = new QLineEdit(ToQt(row.*column.text));
            break;
        }
        // The router's ports, and any other name typed.
        auto* choices = new QComboBox;
        choices->setEditable(true);
        choices->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string& port : ports) {
            choices->addItem(ToQt(port));
        }
        choices->setCurrentText(ToQt(row.*column.text));
        cell = choices;
        break;
    }
    case form::ColumnKind::Kind: {
        auto* kinds = new QComboBox;
        for (const form::LineKind& kind : form::LineKinds()) {
            kinds->addItem(QString::fromUtf8(form::Say(kind.name)));
        }
        kinds->setCurrentIndex(form::LineKindIndex(row.*column.choice));
        cell = kinds;
        break;
    }
    }
    cell->setObjectName(Name(column.name, line));
    return cell;
}

// What the user made of `column` on line `line`, into `row`.
void ReadCell(const form::AccountColumn& column, const QWidget& rows, std::size_t line,
              form::AccountRow& row) {
    const QString name = Name(column.name, line);
    switch (column.kind) {
    case form::ColumnKind::Shown:
        break;
    case form::ColumnKind::Text:
    case form::ColumnKind::Password:
        row.*column.text = rows.findChild<QLineEdit*>(name)->text().toStdString();
        break;
    case form::ColumnKind::Weight:
        row.*column.number = rows.findChild<QSpinBox*>(name)->value();
        break;
    case form::ColumnKind::Port:
        if (const auto* choices = rows.findChild<QComboBox*>(name)) {
            row.*column.text = choices->currentText().toStdString();
        } else {
            row.*column.text = rows.findChild<QLineEdit*>(name)->text().toStdString();
        }
        break;
    case form::ColumnKind::Kind: {
        const int index = rows.findChild<QComboBox*>(name)->currentIndex();
        const auto kinds = form::LineKinds();
        if (index >= 0 && static_cast<std::size_t>(index) < kinds.size()) {
            row.*column.choice = kinds[static_cast<std::size_t>(index)].kind;
        }
        break;
    }
    }
}

} // namespace

AccountsDialog::AccountsDialog(QWidget* parent)
    : QDialog(parent), joinWanList_(new QCheckBox(ToQt(form::WanListText()))),
      wanList_(new QLineEdit), direct_(new QLineEdit), oneMac_(new QLineEdit),
      sessionPort_(new QComboBox), sessionCount_(new QSpinBox),
      showPasswords_(new QCheckBox(ToQt(form::ShowPasswordsText()))), fault_(new QLabel) {
    setObjectName(QStringLiteral("AccountsDialog"));
    setWindowTitle(ToQt(form::AccountsTitle()));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountRows"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(kLeastRowsWidth, 160);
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
    oneMac_->setObjectName(QStringLiteral("oneMac"));
    connect(oneMac_, &QLineEdit::textChanged, this, &AccountsDialog::ShowMacs);
    settings->addRow(new QLabel(ToQt(form::OneMacText())), oneMac_);
    // A quick way to several sessions on one port: lines added at the end.
    sessionPort_->setObjectName(QStringLiteral("sessionPort"));
    sessionPort_->setEditable(true);
    sessionCount_->setObjectName(QStringLiteral("sessionCount"));
    sessionCount_->setRange(1, kMaxSessionsPerPort);
    sessionCount_->setValue(2);
    auto* addSessions = new QPushButton(ToQt(form::AddSessionsButtonText()));
    addSessions->setObjectName(QStringLiteral("addSessions"));
    connect(addSessions, &QPushButton::clicked, this, &AccountsDialog::AddSessions);
    auto* sessions = new QHBoxLayout;
    sessions->addWidget(sessionPort_, 1);
    sessions->addWidget(new QLabel(QStringLiteral("×")));
    sessions->addWidget(sessionCount_);
    sessions->addWidget(addSessions);
    settings->addRow(new QLabel(ToQt(form::AddSessionsText())), sessions);

    showPasswords_->setObjectName(QStringLiteral("showPasswords"));
    connect(showPasswords_, &QCheckBox::toggled, this, &AccountsDialog::ShowPasswords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The window's language, whatever the system's is.
    buttons->button(QDialogButtonBox::Ok)->setText(ToQt(form::OkText()));
    buttons->button(QDialogButtonBox::Cancel)->setText(ToQt(form::CancelText()));
    connect(buttons, &QDialogButtonBox::accepted, this, &AccountsDialog::Check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(settings);
    // What is wrong, when OK found something.
    fault_->setObjectName(QStringLiteral("fault"));
    fault_->setTextFormat(Qt::PlainText);
    fault_->setWordWrap(true);
    QPalette palette = fault_->palette();
    palette.setColor(QPalette::WindowText, QColor(192, 0, 0));
    fault_->setPalette(palette);
    fault_->hide();
    layout->addWidget(fault_);
    layout->addWidget(showPasswords_);
    layout->addWidget(buttons);
}

bool AccountsDialog::Edit(form::Accounts& accounts, const form::AccountsCheck& check) {
    Lay(accounts);
    joinWanList_->setChecked(accounts.joinWanList);
    wanList_->setText(ToQt(accounts.wanList));
    wanList_->setEnabled(accounts.joinWanList);
    direct_->setText(ToQt(accounts.direct));
    oneMac_->setText(ToQt(accounts.oneMac));
    sessionPort_->clear();
    for (const std::string& port : accounts.ports) {
        sessionPort_->addItem(ToQt(port));
    }

    fault_->clear();
    fault_->hide();
    editing_ = &accounts;
    check_ = check;
    const bool accepted = exec() == QDialog::Accepted;
    editing_ = nullptr;
    check_ = nullptr;
    if (accepted) {
        accounts.rows.resize(rows_);
        Read(accounts);
    }
    return accepted;
}

void AccountsDialog::Lay(const form::Accounts& accounts) {
    const std::vector<form::AccountRow>& rows = accounts.rows;
    rows_ = rows.size();
    // The grid is made anew for the rows of this call.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::span<const form::AccountColumn> columns = form::AccountColumns();
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const int at = static_cast<int>(column);
        grid_->addWidget(new QLabel(ToQt(form::Say(columns[column].heading))), 0, at);
        grid_->setColumnMinimumWidth(at, columns[column].width);
    }
    const bool shown = showPasswords_->isChecked();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            QWidget* cell = NewCell(columns[column], rows[i], i, shown, accounts.ports);
            grid_->addWidget(cell, static_cast<int>(i) + 1, static_cast<int>(column));
            // Who dials with which MAC follows the ports as they are typed.
            if (auto* field = qobject_cast<QLineEdit*>(cell)) {
                if (columns[column].kind == form::ColumnKind::Port) {
                    connect(field, &QLineEdit::textChanged, this, &AccountsDialog::ShowMacs);
                }
            } else if (auto* choices = qobject_cast<QComboBox*>(cell)) {
                connect(choices, &QComboBox::currentTextChanged, this, &AccountsDialog::ShowMacs);
            }
        }
        // The cells a line of its kind does not use are greyed, as the kind changes.
        for (const form::AccountColumn& column : columns) {
            if (column.kind != form::ColumnKind::Kind) {
                continue;
            }
            auto* kinds = rowsWidget_->findChild<QComboBox*>(Name(column.name, i));
            const auto grey = [this, i](int index) {
                const auto items = form::LineKinds();
                if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
                    return;
                }
                for (const form::AccountColumn& other : form::AccountColumns()) {
                    if (QWidget* cell = rowsWidget_->findChild<QWidget*>(Name(other.name, i))) {
                        cell->setEnabled(
                            form::CellUsed(other, items[static_cast<std::size_t>(index)].kind));
                    }
                }
            };
            grey(kinds->currentIndex());
            connect(kinds, &QComboBox::currentIndexChanged, this, grey);
        }
    }
    grid_->setRowStretch(static_cast<int>(rows.size()) + 1, 1);
    // Wide enough for every column beside the scroll bar, so none hides
    // behind a horizontal one; a larger dialog gives the rows its room.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("accountRows"));
    grid_->activate();
    scroll->setMinimumWidth(
        std::max(kLeastRowsWidth, rowsWidget_->sizeHint().width() + 2 * scroll->frameWidth() +
                                      scroll->verticalScrollBar()->sizeHint().width()));
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
}

void AccountsDialog::ShowMacs() {
    if (editing_ == nullptr) {
        return;
    }
    form::Accounts values = *editing_;
    values.rows.resize(rows_);
    Read(values);
    form::SessionMacs(values);
    for (const form::AccountColumn& column : form::AccountColumns()) {
        if (column.text != &form::AccountRow::mac) {
            continue;
        }
        for (std::size_t i = 0; i < values.rows.size(); ++i) {
            if (auto* label = rowsWidget_->findChild<QLabel*>(Name(column.name, i))) {
                label->setText(ToQt(values.rows[i].mac));
            }
        }
    }
}

void AccountsDialog::AddSessions() {
    if (editing_ == nullptr) {
        return;
    }
    form::Accounts values = *editing_;
    values.rows.resize(rows_);
    Read(values);
    const std::size_t before = values.rows.size();
    form::AddSessions(values, sessionPort_->currentText().trimmed().toStdString(),
                      sessionCount_->value());
    if (values.rows.size() == before) {
        return;
    }
    Lay(values);
}

void AccountsDialog::Read(form::Accounts& accounts) const {
    const std::span<const form::AccountColumn> columns = form::AccountColumns();
    for (std::size_t i = 0; i < accounts.rows.size() && i < rows_; ++i) {
        for (const form::AccountColumn& column : columns) {
            ReadCell(column, *rowsWidget_, i, accounts.rows[i]);
        }
    }
    accounts.joinWanList = joinWanList_->isChecked();
    accounts.wanList = wanList_->text().toStdString();
    accounts.direct = direct_->text().toStdString();
    accounts.oneMac = oneMac_->text().toStdString();
}

void AccountsDialog::Check() {
    if (editing_ == nullptr || !check_) {
        accept();
        return;
    }
    form::Accounts values = *editing_;
    values.rows.resize(rows_);
    Read(values);
    const std::optional<form::AccountsFault> fault = check_(values);
    if (!fault) {
        accept();
        return;
    }
    fault_->setText(ToQt(fault->message));
    fault_->show();
    // The message takes its own lines below the rows, never drawn over them.
    layout()->activate();
    if (height() < sizeHint().height()) {
        resize(width(), sizeHint().height());
    }
    QWidget* at = direct_;
    if (fault->where == form::AccountsFault::Where::WanList) {
        at = wanList_;
    } else if (fault->where == form::AccountsFault::Where::OneMac) {
        at = oneMac_;
    } else if (fault->where == form::AccountsFault::Where::Cell) {
        at = rowsWidget_->findChild<QWidget*>(
            Name(form::AccountColumns()[fault->column].name, fault->row));
    }
    if (at != nullptr) {
        at->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(at)) {
            field->selectAll();
        }
        if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("accountRows"));
            scroll != nullptr && at->parentWidget() == rowsWidget_) {
            scroll->ensureWidgetVisible(at);
        }
    }
}

void AccountsDialog::ShowPasswords(bool shown) {
    for (const form::AccountColumn& column : form::AccountColumns()) {
        if (column.kind != form::ColumnKind::Password) {
            continue;
        }
        for (std::size_t i = 0;
             auto* field = rowsWidget_->findChild<QLineEdit*>(Name(column.name, i)); ++i) {
            field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        }
    }
}

} // namespace tolvane::ui
