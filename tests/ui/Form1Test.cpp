#include "Form1.h"
#include "BuildScript.h"
#include "Platform.h"
#include "RouterOsScript.h"
#include "Texts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using tolvane::ui::Form1;

namespace {

QString Fixture(const char* name) {
    QFile file(QStringLiteral(TOLVANE_FIXTURES_DIR "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", name);
    }
    return QString::fromUtf8(file.readAll());
}

// The real platform, but web pages are only recorded, along with whether a
// modal box was still up when the page was asked for.
class RecordingPlatform : public tolvane::ui::Platform {
public:
    struct Opened {
        QString address;
        QWidget* owner;
        bool modalUp;
    };
    QList<Opened> opened;

    void OpenWebPage(QWidget* owner, const QString& address) override {
        opened.append({address, owner, QApplication::activeModalWidget() != nullptr});
    }
};

QString AboutText() {
    return QString::fromStdString(tolvane::form::AboutText());
}

// What a modal box showed, read before it was closed.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    QMessageBox::StandardButtons standardButtons;
    qsizetype pagesOpened = -1; // while the box was up
};

} // namespace

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void labelsAreSizedToTheirText();
    void fontsDrawTheirTexts();
    void tabOrder();
    void startState();
    void modeBoxes_data();
    void modeBoxes();
    void generate_data();
    void generate();
    void generateReadsTheFieldsEachTime();
    void outputAreaScrollsAndShowsPlainText();
    void outputCannotBeMadeToLie();
    void megabyteValueIsKeptWhole();
    void versionSwitch();
    void accountsDialog();
    void generateWithAccountsAndWeights();
    void refusedInput_data();
    void refusedInput();
    void undoScript();
    void refusedLineCount_data();
    void refusedLineCount();
    void clear();
    void copy();
    void about_data();
    void about();
    void pictureShowsThrough();
    void fieldsBoxesAndButtonsAreFlat();

private:
    template <class T> T* Get(const char* name) const {
        T* control = form_->findChild<T*>(QString::fromUtf8(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }
    QString Output() const { return Get<QLabel>("Label10")->text(); }

    // Runs `press` with `handle` called on the modal window it brings up;
    // whatever `handle` leaves open is closed, so nothing can hang.
    void PressWithModal(const std::function<void()>& press,
                        const std::function<void(QWidget*)>& handle) {
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                return;
            }
            handle(modal);
            if (QApplication::activeModalWidget() == modal) {
                modal->close();
            }
        });
        press();
    }
    void ChooseVersion(int item) {
        auto* list = Get<QComboBox>("Combo1");
        list->setFocus();
        while (list->currentIndex() != item) {
            QTest::keyClick(list, list->currentIndex() < item ? Qt::Key_Down : Qt::Key_Up);
        }
    }
    void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
    // Clicks `button`, which must not bring up a box; one that comes anyway
    // is closed and fails the test.
    void ClickWithoutBox(const char* button) {
        const SeenBox box = PressAndCloseBox([&] { Click(button); });
        QVERIFY2(!box.seen, qPrintable(box.text));
    }

    // Runs `press`, which should bring up a modal box; the box is read and
    // closed at once from a timer, so a wrong value fails the test after the
    // box is gone instead of leaving it up for ever.
    SeenBox PressAndCloseBox(const std::function<void()>& press, bool withOk = true) {
        SeenBox seen;
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen = {true,
                        box->windowTitle(),
                        box->text(),
                        box->icon(),
                        box->buttons().size(),
                        box->standardButtons(),
                        platform_.opened.size()};
                if (withOk) {
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                    return;
                }
            }
            if (modal != nullptr) {
                modal->close();
            }
        });
        press();
        return seen;
    }

    RecordingPlatform platform_;
    std::unique_ptr<Form1> form_;
};

void Form1Test::init() {
    platform_.opened.clear();
    QGuiApplication::clipboard()->clear();
    form_ = std::make_unique<Form1>(platform_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void Form1Test::cleanup() {
    form_.reset();
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QVERIFY2(!window->isVisible(),
                 qPrintable(window->objectName() + QStringLiteral(" is left")));
    }
}

void Form1Test::window() {
    QCOMPARE(form_->size(), QSize(608, 470));
    QVERIFY(form_->windowTitle().startsWith(QStringLiteral("Tolvane1.0")));
    QVERIFY(form_->windowTitle().size() > QStringLiteral("Tolvane1.0").size());
    const QList<QSize> iconSizes = form_->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(40, 40)));
}

void Form1Test::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // labels: only the top-left counts
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family"); // empty: the window's font
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");

    const QString song = QStringLiteral("宋体");
    const QString newSong = QStringLiteral("新宋体");
    struct Row {
        const char* name;
        QRect geometry;
        const char* text;
        QString family;
        double points;
        bool bold;
        bool shown;
        bool enabled = true;
    };
    const Row rows[] = {
        {"Label1", {176, 8, 0, 0}, "Tolvane1.0", newSong, 15.75, true, true},
        {"Label2", {12, 48, 0, 0}, "ADSL接口名", song, 12, true, true},
        {"Text1", {104, 48, 57, 18}, "ADSL-", {}, 9, false, true},
        {"Label3", {192, 48, 0, 0}, "ADSL线路数", song, 12, true, true},
        {"Text2", {288, 48, 41, 18}, "3", {}, 9, false, true},
        {"Label4", {360, 48, 0, 0}, "ADSL网关范围", song, 12, true, true},
        {"Text3", {472, 48, 73, 18}, "10.10.10.", {}, 9, false, true},
        {"Label5", {552, 48, 0, 0}, "0/24", song, 12, true, true},
        {"Label6", {8, 88, 0, 0}, "外网接口名", song, 12, true, true},
        {"Text4", {104, 88, 57, 18}, "WAN-", {}, 9, false, true},
        {"Label7", {193, 88, 0, 0}, "内网IP段", song, 12, true, true},
        {"Text5", {272, 88, 105, 18}, "192.168.2.0/24", {}, 9, false, true},
        {"Check1", {24, 120, 13, 12}, "Check1", {}, 9, false, true},
        {"Label11", {40, 120, 0, 0}, "NTH负载", song, 10.5, true, true},
        {"Check2", {112, 120, 13, 12}, "Check1", {}, 9, false, true},
        {"Label12", {128, 120, 0, 0}, "PCC负载", song, 10.5, true, true},
        {"Label13", {376, 128, 0, 0}, "暂时只支持3X,在330版本上测试通过.", song, 9, true, true},
        {"Command1", {16, 400, 137, 33}, "点击开始生成脚本", song, 10.5, false, true},
        {"Command3", {176, 400, 113, 33}, "清空结果", song, 10.5, false, true},
        {"Command2", {312, 400, 137, 33}, "复制脚本到剪切板", song, 10.5, false, true},
        {"Command4", {472, 400, 121, 33}, "关于本程序", song, 10.5, false, true},
        {"Text7", {0, 440, 7, 18}, "\"", {}, 9, false, false},
        {"Text8", {8, 440, 7, 18}, ",", {}, 9, false, false},
        {"Label14", {384, 88, 0, 0}, "RouterOS版本", song, 12, true, true},
        {"Combo1", {504, 87, 88, 20}, "3.x", {}, 9, false, true},
        {"Command5", {192, 118, 90, 23}, "线路账号…", song, 10.5, false, true, false},
        {"Command6", {288, 118, 80, 23}, "撤销脚本", song, 10.5, false, true, false},
    };
    for (const Row& row : rows) {
        QTest::newRow(row.name) << QString::fromUtf8(row.name) << row.geometry
                                << QString::fromUtf8(row.text) << row.family << row.points
                                << row.bold << row.shown << row.enabled;
    }
}

void Form1Test::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);

    auto* widget = form_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->parentWidget(), form_.get());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), geometry.topLeft());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!label->autoFillBackground());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(field->text(), text);
        QCOMPARE(field->geometry(), geometry);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->geometry(), geometry);
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        QCOMPARE(list->currentText(), text);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(2), QStringLiteral("7.x"));
        QCOMPARE(list->geometry(), geometry);
    } else {
        QFAIL("unexpected kind of control");
    }
    QCOMPARE(widget->font().family(), family.isEmpty() ? QStringLiteral("宋体") : family);
    QCOMPARE(widget->font().pointSizeF(), points);
    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(widget->isVisible(), shown);
    QCOMPARE(widget->isEnabled(), enabled);
}

void Form1Test::labelsAreSizedToTheirText() {
    const auto labels = form_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 11); // all but the output area
    for (const QLabel* label : labels) {
        const QFontMetrics metrics(label->font());
        const int textWidth = metrics.horizontalAdvance(label->text());
        QVERIFY2(label->width() >= textWidth && label->width() <= textWidth + 4,
                 qPrintable(label->objectName()));
        QVERIFY2(label->height() >= metrics.height() && label->height() <= metrics.height() + 4,
                 qPrintable(label->objectName()));
    }
}

void Form1Test::fontsDrawTheirTexts() {
    // QFontMetrics::inFont() answers yes for glyphs that come from a fallback
    // font; QRawFont asks the one font the control will use.
    QList<QWidget*> controls;
    for (auto* label : form_->findChildren<QLabel*>()) {
        controls << label;
    }
    for (auto* button : form_->findChildren<QPushButton*>()) {
        controls << button;
    }
    for (QWidget* control : controls) {
        const QString text = qobject_cast<QLabel*>(control) != nullptr
                                 ? qobject_cast<QLabel*>(control)->text()
                                 : qobject_cast<QPushButton*>(control)->text();
        const QRawFont raw = QRawFont::fromFont(control->font(), QFontDatabase::SimplifiedChinese);
        QVERIFY2(raw.isValid(), qPrintable(control->objectName()));
        for (const QChar c : text) {
            QVERIFY2(raw.supportsCharacter(c),
                     qPrintable(control->objectName() + QStringLiteral(": ") + raw.familyName() +
                                QStringLiteral(" lacks ") + c));
        }
    }
}

void Form1Test::tabOrder() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    Get<QLineEdit>("Text1")->setFocus();
    QStringList visited;
    for (int i = 0; i < 13; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        visited << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(visited,
             QStringList({"Text1", "Text2", "Text3", "Text4", "Text5", "Command1", "Command3",
                          "Command2", "Command4", "Check1", "Check2", "Combo1", "Text1"}));
}

void Form1Test::startState() {
    QVERIFY(!Get<QCheckBox>("Check1")->isChecked());
    QVERIFY(!Get<QCheckBox>("Check2")->isChecked());
    QCOMPARE(Output(), QStringLiteral(" "));
    for (const char* hidden : {"Text7", "Text8"}) {
        QCOMPARE(Get<QLineEdit>(hidden)->focusPolicy(), Qt::NoFocus);
        QVERIFY(!Get<QLineEdit>(hidden)->isVisible());
    }
    // Generate with no mode chosen leaves the single blank.
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(Output(), QStringLiteral(" "));
}

void Form1Test::modeBoxes_data() {
    QTest::addColumn<bool>("nthBefore");
    QTest::addColumn<bool>("pccBefore");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("nthAfter");
    QTest::addColumn<bool>("pccAfter");
    QTest::newRow("Nth while Pcc is on") << false << true << "Check1" << true << false;
    QTest::newRow("Pcc while Nth is on") << true << false << "Check2" << false << true;
    QTest::newRow("Nth off, Pcc clear") << true << false << "Check1" << false << false;
    QTest::newRow("Pcc off, Nth clear") << false << true << "Check2" << false << false;
    QTest::newRow("Nth from nothing") << false << false << "Check1" << true << false;
}

void Form1Test::modeBoxes() {
    QFETCH(bool, nthBefore);
    QFETCH(bool, pccBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, nthAfter);
    QFETCH(bool, pccAfter);
    auto* nth = Get<QCheckBox>("Check1");
    auto* pcc = Get<QCheckBox>("Check2");
    nth->setChecked(nthBefore);
    pcc->setChecked(pccBefore);
    auto* box = form_->findChild<QCheckBox*>(clicked);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(nth->isChecked(), nthAfter);
    QCOMPARE(pcc->isChecked(), pccAfter);
}

void Form1Test::generate_data() {
    QTest::addColumn<bool>("nth");
    QTest::addColumn<bool>("pcc");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no box") << false << false << QStringLiteral(" ");
    QTest::newRow("Nth") << true << false << Fixture("default_nth.txt");
    QTest::newRow("Pcc") << false << true << Fixture("default_pcc.txt");
    // Not reachable by clicks; the Pcc script is written last.
    QTest::newRow("both") << true << true << Fixture("default_pcc.txt");
}

void Form1Test::generate() {
    QFETCH(bool, nth);
    QFETCH(bool, pcc);
    QFETCH(QString, expected);
    Get<QCheckBox>("Check1")->setChecked(nth);
    Get<QCheckBox>("Check2")->setChecked(pcc);
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(Output(), expected);
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(Output(), expected); // replaced, never appended
}

void Form1Test::generateReadsTheFieldsEachTime() {
    auto* lan = Get<QLineEdit>("Text5");
    Get<QCheckBox>("Check2")->setChecked(true);
    lan->clear();
    QTest::keyClicks(lan, QStringLiteral("10.0.0.0/8\"$?"));
    Get<QLineEdit>("Text2")->setText(QStringLiteral("64"));
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);

    tolvane::ScriptParams params = tolvane::DefaultScriptParams();
    params.adslnum = "64";
    params.lanip = "10.0.0.0/8\"$?";
    const QString expected =
        QString::fromStdString(tolvane::BuildScript(params, "\"", ",", tolvane::BalanceMode::Pcc));
    QCOMPARE(Output(), expected);
    QVERIFY(Output().contains(QStringLiteral(":global lanip \"10.0.0.0/8\\\"\\$\\?\"\r\n")));

    lan->setText(QStringLiteral("changed"));
    QCOMPARE(Output(), expected); // only Generate rewrites the output
}

void Form1Test::outputAreaScrollsAndShowsPlainText() {
    auto* output = Get<QLabel>("Label10");
    auto* frame = Get<QScrollArea>("Label10Frame");
    QCOMPARE(frame->geometry(), QRect(16, 144, 577, 233));
    QCOMPARE(frame->frameShape(), QFrame::WinPanel);
    QCOMPARE(frame->frameShadow(), QFrame::Sunken);
    QVERIFY(output->wordWrap());
    QCOMPARE(output->textInteractionFlags(), Qt::NoTextInteraction);
    QCOMPARE(frame->focusPolicy(), Qt::NoFocus);

    QCOMPARE(frame->verticalScrollBar()->maximum(), 0);
    Get<QLineEdit>("Text1")->setText(QStringLiteral("<b>bold</b>"));
    Get<QCheckBox>("Check1")->setChecked(true);
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(output->textFormat(), Qt::PlainText);
    QVERIFY(output->text().startsWith(QStringLiteral(":global adslname \"<b>bold</b>\"")));
    // The script is far taller than the area; all of it can be scrolled to.
    QVERIFY(frame->verticalScrollBar()->maximum() > 0);
    QCOMPARE(frame->verticalScrollBar()->maximum() + frame->viewport()->height(), output->height());
    QVERIFY(output->height() >= output->heightForWidth(frame->viewport()->width()));
}

void Form1Test::outputCannotBeMadeToLie() {
    // A direction override would mirror every later line on screen, and a
    // line separator would draw a line that is not in the script.
    const QString override = QString(QChar(0x202E));
    const QString separator = QString(QChar(0x2028));
    Get<QLineEdit>("Text1")->setText(QStringLiteral("ADSL-") + override);
    Get<QLineEdit>("Text5")->setText(QStringLiteral("192.168.2.0/24") + separator +
                                     QStringLiteral("/system reset-configuration"));
    Get<QCheckBox>("Check1")->setChecked(true);
    ClickWithoutBox("Command1");
    const QString shown = Output();
    QVERIFY(shown.startsWith(QStringLiteral(":global adslname")));
    QVERIFY(!shown.contains(override));
    QVERIFY(!shown.contains(separator));
    QVERIFY(shown.contains(QStringLiteral("\\E2\\80\\AE")));
    QCOMPARE(shown.count(QStringLiteral("\r\n")), 12);
}

void Form1Test::megabyteValueIsKeptWhole() {
    const QString big = QString(1 << 20, QLatin1Char('x')) + QStringLiteral("\"\n中");
    auto* field = Get<QLineEdit>("Text5");
    field->setText(big);
    QCOMPARE(field->text(), big);
    Get<QCheckBox>("Check2")->setChecked(true);
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);

    tolvane::ScriptParams params = tolvane::DefaultScriptParams();
    params.lanip = big.toStdString();
    const QString expected =
        QString::fromStdString(tolvane::BuildScript(params, "\"", ",", tolvane::BalanceMode::Pcc));
    QCOMPARE(Output(), expected);
    QVERIFY(!form_->grab().isNull()); // the huge line is drawn without trouble
    QTest::mouseClick(Get<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void Form1Test::versionSwitch() {
    auto* note = Get<QLabel>("Label13");
    const QString original = note->text();
    for (int item : {2, 1}) {
        ChooseVersion(item);
        QCOMPARE(note->text(), item == 2 ? QStringLiteral("适用于RouterOS 7.x版本.")
                                         : QStringLiteral("适用于RouterOS 6.x版本."));
        QCOMPARE(note->size(), note->sizeHint());
        for (const char* name : {"Text3", "Label4", "Label5"}) {
            QVERIFY2(!Get<QWidget>(name)->isEnabled(), name);
        }
        for (const char* name : {"Command5", "Command6"}) {
            QVERIFY2(Get<QWidget>(name)->isEnabled(), name);
        }
        QCOMPARE(Get<QLineEdit>("Text3")->text(), QStringLiteral("10.10.10."));
    }
    // Back at 3.x the window is as it started and writes the same bytes.
    ChooseVersion(0);
    QCOMPARE(note->text(), original);
    for (const char* name : {"Text3", "Label4", "Label5"}) {
        QVERIFY2(Get<QWidget>(name)->isEnabled(), name);
    }
    QVERIFY(!Get<QWidget>("Command5")->isEnabled());
    QVERIFY(!Get<QWidget>("Command6")->isEnabled());
    Get<QCheckBox>("Check1")->setChecked(true);
    ClickWithoutBox("Command1");
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(Output(), Fixture("default_nth.txt"));
}

void Form1Test::accountsDialog() {
    QVERIFY(form_->findChild<QDialog*>(QStringLiteral("AccountsDialog")) == nullptr);
    ChooseVersion(2);
    Get<QLineEdit>("Text2")->setText(QStringLiteral("2"));

    struct Seen {
        QStringList users;
        QStringList lines;
        QList<QLineEdit::EchoMode> echo;
        QList<QLineEdit::EchoMode> echoShown;
        QList<int> weights;
    };
    // Reads the dialog's rows, then plays the user with `edit` and presses
    // OK (or Cancel).
    auto open = [&](const std::function<void(QWidget*)>& edit, bool ok) {
        Seen seen;
        PressWithModal(
            [&] { Click("Command5"); },
            [&](QWidget* dialog) {
                for (int i = 1;
                     auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("user%1").arg(i));
                     ++i) {
                    seen.users << user->text();
                    auto* password =
                        dialog->findChild<QLineEdit*>(QStringLiteral("password%1").arg(i));
                    seen.echo << password->echoMode();
                    seen.weights
                        << dialog->findChild<QSpinBox*>(QStringLiteral("weight%1").arg(i))->value();
                }
                for (auto* label : dialog->findChildren<QLabel*>()) {
                    if (label->text().startsWith(QStringLiteral("ADSL-"))) {
                        seen.lines << label->text();
                    }
                }
                auto* show = dialog->findChild<QCheckBox*>(QStringLiteral("showPasswords"));
                show->click();
                seen.echoShown
                    << dialog->findChild<QLineEdit*>(QStringLiteral("password1"))->echoMode();
                show->click();
                edit(dialog);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
        return seen;
    };

    Seen first = open(
        [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("user2"))->setText(QStringLiteral("bob"));
            dialog->findChild<QSpinBox*>(QStringLiteral("weight2"))->setValue(5);
        },
        true);
    QCOMPARE(first.users, QStringList({"480917", "480917"}));
    QCOMPARE(first.lines, QStringList({"ADSL-1", "ADSL-2"}));
    QCOMPARE(first.echo, QList<QLineEdit::EchoMode>({QLineEdit::Password, QLineEdit::Password}));
    QCOMPARE(first.echoShown, QList<QLineEdit::EchoMode>({QLineEdit::Normal}));
    QCOMPARE(first.weights, QList<int>({1, 1}));
    QVERIFY(form_->findChild<QDialog*>(QStringLiteral("AccountsDialog")) != nullptr);

    // Cancel keeps nothing; shrinking hides a row and growing shows it again.
    Get<QLineEdit>("Text2")->setText(QStringLiteral("1"));
    open(
        [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("user1"))->setText(QStringLiteral("lost"));
        },
        false);
    Get<QLineEdit>("Text2")->setText(QStringLiteral("3"));
    const Seen grown = open([](QWidget*) {}, true);
    QCOMPARE(grown.users, QStringList({"480917", "bob", "480917"}));
    QCOMPARE(grown.weights, QList<int>({1, 5, 1}));
}

void Form1Test::generateWithAccountsAndWeights() {
    ChooseVersion(2);
    PressWithModal(
        [&] { Click("Command5"); },
        [](QWidget* dialog) {
            const char* users[] = {"alice", "bob", "carol"};
            for (int i = 1; i <= 3; ++i) {
                dialog->findChild<QLineEdit*>(QStringLiteral("user%1").arg(i))
                    ->setText(QString::fromUtf8(users[i - 1]));
                dialog->findChild<QLineEdit*>(QStringLiteral("password%1").arg(i))
                    ->setText(QStringLiteral("pw\"%1 $x").arg(i));
            }
            dialog->findChild<QSpinBox*>(QStringLiteral("weight1"))->setValue(2);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    Get<QCheckBox>("Check2")->setChecked(true);
    ClickWithoutBox("Command1");
    if (QTest::currentTestFailed()) {
        return;
    }

    tolvane::ScriptRequest request;
    request.version = tolvane::RouterOsVersion::V7;
    request.mode = tolvane::BalanceMode::Pcc;
    request.logins = {{"alice", "pw\"1 $x"}, {"bob", "pw\"2 $x"}, {"carol", "pw\"3 $x"}};
    request.weights = {2, 1, 1};
    const tolvane::ScriptResult expected = tolvane::GenerateScript(request);
    QVERIFY(!expected.error);
    QCOMPARE(Output().toStdString(), expected.text);
    Click("Command2");
    QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), expected.text);
}

void Form1Test::refusedInput_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    QTest::newRow("host bits") << 2 << "Text5"
                               << "192.168.2.1/24"
                               << "内网IP段";
    QTest::newRow("not a prefix") << 1 << "Text5"
                                  << "192.168.2.0"
                                  << "内网IP段";
    QTest::newRow("empty name") << 2 << "Text4"
                                << ""
                                << "外网接口名";
    QTest::newRow("count") << 1 << "Text2"
                           << "65"
                           << "ADSL线路数";
}

void Form1Test::refusedInput() {
    QFETCH(int, version);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, named);
    ChooseVersion(version);
    Get<QLineEdit>(field.toUtf8().constData())->setText(value);
    Get<QCheckBox>("Check2")->setChecked(true);
    const SeenBox box = PressAndCloseBox([&] { Click("Command1"); });
    QVERIFY(box.seen);
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY2(box.text.contains(named), qPrintable(box.text));
    QCOMPARE(Output(), QStringLiteral(" "));
    QCOMPARE(form_->focusWidget(), Get<QWidget>(field.toUtf8().constData()));
}

void Form1Test::undoScript() {
    ChooseVersion(1);
    ClickWithoutBox("Command6");
    if (QTest::currentTestFailed()) {
        return;
    }
    tolvane::ScriptRequest request;
    request.version = tolvane::RouterOsVersion::V6;
    request.logins.resize(3);
    request.weights = {1, 1, 1};
    const tolvane::ScriptResult expected = tolvane::GenerateUndoScript(request);
    QVERIFY(!expected.error);
    QCOMPARE(Output().toStdString(), expected.text);
}

void Form1Test::refusedLineCount_data() {
    QTest::addColumn<QString>("count");
    QTest::newRow("empty") << QString();
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-5");
    QTest::newRow("too many") << QStringLiteral("65");
    QTest::newRow("not a number") << QStringLiteral("three");
}

void Form1Test::refusedLineCount() {
    QFETCH(QString, count);
    Get<QLineEdit>("Text2")->setText(count);
    Get<QLineEdit>("Text5")->setFocus();
    Get<QCheckBox>("Check1")->setChecked(true);
    const SeenBox box =
        PressAndCloseBox([&] { QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton); });
    QVERIFY(box.seen);
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY2(box.text.contains(QStringLiteral("ADSL线路数")), qPrintable(box.text));
    QCOMPARE(Output(), QStringLiteral(" ")); // left as it was
    QCOMPARE(form_->focusWidget(), Get<QLineEdit>("Text2"));
}

void Form1Test::clear() {
    Get<QCheckBox>("Check1")->setChecked(true);
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    QVERIFY(Output().size() > 1);
    QTest::mouseClick(Get<QPushButton>("Command3"), Qt::LeftButton);
    QCOMPARE(Output(), QStringLiteral(" "));
}

void Form1Test::copy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QStringList seen; // the clipboard's text at each change
    connect(clipboard, &QClipboard::dataChanged, this, [&] { seen << clipboard->text(); });
    clipboard->setText(QStringLiteral("left over"));
    seen.clear();

    QTest::mouseClick(Get<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(seen, QStringList({QString(), QStringLiteral(" ")}));
    QCOMPARE(clipboard->text(), QStringLiteral(" "));

    Get<QCheckBox>("Check1")->setChecked(true);
    QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    QTest::mouseClick(Get<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(clipboard->mimeData()->text().toUtf8(), Fixture("default_nth.txt").toUtf8());
    QVERIFY(clipboard->mimeData()->hasText());
    QVERIFY(!clipboard->mimeData()->hasHtml());
    disconnect(clipboard, nullptr, this, nullptr);
}

void Form1Test::about_data() {
    QTest::addColumn<bool>("closeWithOk");
    QTest::newRow("OK") << true;
    QTest::newRow("close control") << false;
}

void Form1Test::about() {
    QFETCH(bool, closeWithOk);
    auto* button = Get<QPushButton>("Command4");
    for (int press = 1; press <= 2; ++press) {
        const SeenBox box =
            PressAndCloseBox([&] { QTest::mouseClick(button, Qt::LeftButton); }, closeWithOk);
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("关于："));
        QCOMPARE(box.text, AboutText());
        QCOMPARE(box.text.split(QStringLiteral("\r\n")).size(), 6);
        QVERIFY(!box.text.endsWith(QStringLiteral("\r\n")));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.standardButtons, QMessageBox::Ok);
        QCOMPARE(box.pagesOpened, press - 1); // not while the box is up
        QCOMPARE(platform_.opened.size(), press);
        QCOMPARE(platform_.opened.last().address,
                 QString::fromStdString(tolvane::form::HomePage()));
        QCOMPARE(platform_.opened.last().owner, form_.get());
        QVERIFY(!platform_.opened.last().modalUp);
    }
    const QStringList lines = AboutText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines[1], QStringLiteral("感谢捐助："));
    QCOMPARE(lines[2].split(QLatin1Char(' ')).size(), 4);
    QCOMPARE(lines[3].split(QLatin1Char(' ')).size(), 3);
    QCOMPARE(lines[4], QStringLiteral("（排名不分先后）"));
    QCOMPARE(lines[5], QStringLiteral("程序编写日期：2010/09/08"));
}

void Form1Test::pictureShowsThrough() {
    QImage picture(QStringLiteral(":/background.jpg"));
    QCOMPARE(picture.size(), QSize(650, 487));
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QImage shot = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(608, 470));

    // Points with no glyph and no border on them: free window areas, label
    // boxes between their glyphs, and the inside of the empty output area.
    QList<QPoint> points = {{2, 2}, {600, 300}, {300, 465}, {560, 120}, {100, 300}, {500, 200}};
    for (const char* name : {"Label1", "Label2", "Label13", "Label11"}) {
        const QRect box = Get<QLabel>(name)->geometry();
        points << box.topLeft() << QPoint(box.right(), box.top());
    }
    for (const QPoint& p : points) {
        QVERIFY2(shot.pixel(p) == picture.pixel(p),
                 qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
    }
    // And the labels' own text is drawn in blue on top of it.
    const QRect title = Get<QLabel>("Label1")->geometry();
    bool blue = false;
    for (int y = title.top(); y <= title.bottom() && !blue; ++y) {
        for (int x = title.left(); x <= title.right() && !blue; ++x) {
            blue = shot.pixel(x, y) == qRgb(0, 0, 255);
        }
    }
    QVERIFY(blue);
}

void Form1Test::fieldsBoxesAndButtonsAreFlat() {
    // Flat: a one-pixel border of one colour on every side, where a bevel
    // would be lighter at the top left than at the bottom right.
    const QColor border = form_->palette().color(QPalette::WindowText);
    for (const char* name : {"Text1", "Text3", "Text5", "Command1", "Command4", "Check1"}) {
        auto* widget = Get<QWidget>(name);
        QRect box = widget->rect();
        if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(check);
            box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        }
        const QImage shot = widget->grab().toImage();
        for (const QPoint& corner :
             {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight(),
              QPoint(box.center().x(), box.top()), QPoint(box.center().x(), box.bottom())}) {
            QVERIFY2(shot.pixelColor(corner) == border,
                     qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                    .arg(QString::fromUtf8(name))
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(shot.pixelColor(corner).name())));
        }
    }
}

QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
