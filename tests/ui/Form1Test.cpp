#include "ui/Form1.h"
#include "form/ControlTable.h"
#include "form/Texts.h"
#include "script/BuildScript.h"
#include "script/RouterOsScript.h"
#include "tests/support/Fixture.h"
#include "tests/support/FormViewContract.h"
#include "ui/ControlFactory.h"
#include "ui/Fonts.h"
#include "ui/Language.h"
#include "ui/OutputLabel.h"
#include "ui/Platform.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include <functional>
#include <memory>

using tolvane::ui::Form1;

namespace {

QString Fixture(const char* name) {
    return QString::fromStdString(tolvane::testing::ReadFixture(name));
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

    // The file dialog answers with `chosenFile`, as asked in `asked`.
    QString chosenFile;
    QStringList asked;
    QStringList folders; // where each dialog opened
    QString ChooseFile(QWidget* /*owner*/, const QString& title, const QString& filters,
                       const QString& folder) override {
        asked << title + QStringLiteral("|") + filters;
        folders << folder;
        return chosenFile;
    }
};

QString RouterFixture(const char* name) {
    return QStringLiteral(TOLVANE_ROUTER_FIXTURES "/") + QString::fromUtf8(name);
}

QString AboutText() {
    return QString::fromStdString(tolvane::form::AboutText());
}

QString Said(tolvane::form::Phrase phrase) {
    return QString::fromUtf8(tolvane::form::Say(phrase));
}

// A control's text in the window's language, from the table.
QString TableText(tolvane::form::Control control) {
    return QString::fromUtf8(tolvane::form::TextOf(*tolvane::form::FindControl(control)));
}

bool English() {
    return tolvane::form::CurrentLanguage() == tolvane::form::Language::English;
}

// What a modal box showed, read before it was closed.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    QMessageBox::StandardButtons standardButtons;
    QString okText;
    qsizetype pagesOpened = -1; // while the box was up
};

} // namespace

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void englishTexts();
    void controls_data();
    void controls();
    void placesInPixels_data();
    void placesInPixels();
    void formViewContract_data();
    void formViewContract();
    void labelsAreSizedToTheirText();
    void labelsStandLevelWithTheirFields();
    void detailsOfferToCopyTheirCommands();
    void labelsFitTheirRoom_data();
    void labelsFitTheirRoom();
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
    void scriptIsInAFixedPitchFont();
    void scriptWrapsOnlyAtBlanks();
    void megabyteValueIsKeptWhole();
    void versionSwitch();
    void accountsDialog();
    void generateWithAccountsAndWeights();
    void accountsSettingsAsTheCommandLine_data();
    void accountsSettingsAsTheCommandLine();
    void accountsRefusalNamesTheDialog();
    void typedWeightsAreReadAsTyped();
    void accountsDialogShowsEveryColumn();
    void refusedInput_data();
    void refusedInput();
    void undoScript();
    void refusedLineCount_data();
    void refusedLineCount();
    void clear();
    void windowGrows();
    void focusShows();
    void enterInAFieldGenerates();
    void enterInTheWindowGenerates_data();
    void enterInTheWindowGenerates();
    void escapeClosesEveryDialog_data();
    void escapeClosesEveryDialog();
    void copy();
    void about_data();
    void about();
    void pictureShowsThrough();
    void readsARouterExport();
    void findingsOpenWholeAndAChangeMakesTheScriptStale();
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
        // With no box the timer is still waiting; run it now, or it would
        // close the next modal window before that one's own handler sees it.
        QCoreApplication::processEvents();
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
                        box->button(QMessageBox::Ok) != nullptr
                            ? box->button(QMessageBox::Ok)->text()
                            : QString(),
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

// The language comes from TOLVANE_LANG or the locale, as in the program;
// CTest runs this once in each language.
void Form1Test::initTestCase() {
    tolvane::ui::UseLanguage(tolvane::ui::SystemLanguage());
    qInfo("language: %s", English() ? "English" : "Chinese");
}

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
    QCOMPARE(form_->size(), QSize(608, 630)); // the original 608x470, steering and notices below
    QVERIFY(form_->windowTitle().startsWith(QStringLiteral("Tolvane1.0")));
    QVERIFY(form_->windowTitle().size() > QStringLiteral("Tolvane1.0").size());
    const QList<QSize> iconSizes = form_->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(40, 40)));
}

// The English window as an admin reads it, written out here rather than taken
// from the table.
void Form1Test::englishTexts() {
    if (!English()) {
        QSKIP("the English run checks these");
    }
    QVERIFY2(form_->windowTitle().startsWith(QStringLiteral("Tolvane1.0  by ")),
             qPrintable(form_->windowTitle()));
    const std::pair<const char*, const char*> shown[] = {
        {"Label2", "PPPoE interface prefix"},
        {"Label3", "Lines"},
        {"Label6", "WAN interface prefix"},
        {"Label7", "LAN"},
        {"Command1", "Generate script"},
        {"Command2", "Copy to clipboard"},
        {"Command3", "Clear"},
        {"Command4", "About"},
    };
    for (const auto& [name, text] : shown) {
        auto* widget = Get<QWidget>(name);
        const QString actual = qobject_cast<QLabel*>(widget) != nullptr
                                   ? qobject_cast<QLabel*>(widget)->text()
                                   : qobject_cast<QPushButton*>(widget)->text();
        QCOMPARE(actual, QString::fromUtf8(text));
    }
    // No Chinese is left anywhere in the window.
    for (const auto* label : form_->findChildren<QLabel*>()) {
        for (const QChar c : label->text()) {
            QVERIFY2(c.unicode() < 0x2E80, qPrintable(label->objectName()));
        }
    }
}

void Form1Test::controls_data() {
    QTest::addColumn<int>("index");
    const auto rows = tolvane::form::MainWindowControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTest::newRow(rows[i].name) << static_cast<int>(i);
    }
}

// Each row of the table made into its widget, where the table says and as it
// says; placesInPixels checks the table's places themselves.
void Form1Test::controls() {
    using tolvane::form::ControlKind;
    QFETCH(int, index);
    const tolvane::form::ControlRow& row =
        tolvane::form::MainWindowControls()[static_cast<std::size_t>(index)];
    const QString text = QString::fromUtf8(tolvane::form::TextOf(row));
    const QRect place(tolvane::form::TwipsToPixels(row.left), tolvane::form::TwipsToPixels(row.top),
                      tolvane::form::TwipsToPixels(row.width),
                      tolvane::form::TwipsToPixels(row.height));
    const tolvane::form::ControlFont rowFont = tolvane::form::FontOf(row);
    // The script is set in the fixed-pitch font (scriptIsInAFixedPitchFont).
    const QFont font = row.kind == ControlKind::OutputArea
                           ? tolvane::ui::ScriptFont()
                           : tolvane::ui::ToQt(rowFont.family != nullptr || rowFont.system
                                                   ? rowFont
                                                   : tolvane::form::kWindowFont);

    auto* widget = form_->findChild<QWidget*>(QString::fromUtf8(row.name));
    QVERIFY(widget != nullptr);
    QWidget* placed = widget;
    switch (row.kind) {
    case ControlKind::Label: {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), text);
        // Sized to its text; in English level with the field beside it.
        QCOMPARE(label->pos(),
                 place.topLeft() + QPoint(0, tolvane::form::LabelDropPixels(row, label->height())));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!label->autoFillBackground());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        break;
    }
    case ControlKind::TextField: {
        auto* field = qobject_cast<QLineEdit*>(widget);
        QVERIFY(field != nullptr);
        QCOMPARE(field->text(), text);
        QCOMPARE(field->geometry(), place);
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::Button: {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        QVERIFY(button != nullptr);
        QCOMPARE(qobject_cast<QCheckBox*>(widget) != nullptr, row.kind == ControlKind::CheckBox);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->geometry(), place);
        break;
    }
    case ControlKind::DropDownList: {
        auto* list = qobject_cast<QComboBox*>(widget);
        QVERIFY(list != nullptr);
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
        }
        QCOMPARE(items.join('\n'), text);
        QCOMPARE(list->count(), static_cast<int>(text.count('\n')) + 1);
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list->geometry(), place);
        break;
    }
    case ControlKind::ListBox: {
        auto* list = qobject_cast<QListWidget*>(widget);
        QVERIFY(list != nullptr);
        QCOMPARE(list->count(), 0);
        QCOMPARE(list->geometry(), place);
        break;
    }
    case ControlKind::OutputArea:
        placed = Get<QScrollArea>("Label10Frame");
        QCOMPARE(qobject_cast<QLabel*>(widget)->text(), text);
        QCOMPARE(placed->geometry(), place);
        break;
    }
    QCOMPARE(placed->parentWidget(), form_.get());
    QCOMPARE(widget->font().family(), font.family());
    QCOMPARE(widget->font().pointSizeF(), font.pointSizeF());
    QCOMPARE(widget->font().bold(), font.bold());
    // Chinese keeps the Song fonts; English is in the system's UI font.
    QCOMPARE(font.family() == QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
             English() && rowFont.system);
    QCOMPARE(placed->isVisible(), row.shown);
    QCOMPARE(widget->isEnabled(), row.enabled);
}

void Form1Test::placesInPixels_data() {
    // A few places as measured on the original window at 96 dpi, kept apart
    // from the table on purpose: the table is checked against them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // labels: only the top-left counts
    QTest::newRow("Label1") << "Label1" << QRect(176, 8, 0, 0);
    QTest::newRow("Label7") << "Label7" << QRect(193, 88, 0, 0);
    QTest::newRow("Label13") << "Label13" << QRect(376, 128, 0, 0);
    QTest::newRow("Text1") << "Text1" << QRect(104, 48, 57, 18);
    QTest::newRow("Text5") << "Text5" << QRect(272, 88, 105, 18);
    QTest::newRow("Check2") << "Check2" << QRect(112, 120, 13, 12);
    QTest::newRow("Combo1") << "Combo1" << QRect(504, 87, 88, 20);
    QTest::newRow("Command1") << "Command1" << QRect(16, 400, 137, 33);
    QTest::newRow("Command4") << "Command4" << QRect(472, 400, 121, 33);
    QTest::newRow("Command6") << "Command6" << QRect(288, 118, 80, 23);
    QTest::newRow("Text8") << "Text8" << QRect(8, 440, 7, 18);
}

void Form1Test::placesInPixels() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    auto* widget = Get<QWidget>(name.toUtf8().constData());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const tolvane::form::ControlRow* row = nullptr;
        for (const tolvane::form::ControlRow& each : tolvane::form::MainWindowControls()) {
            row = QString::fromUtf8(each.name) == name ? &each : row;
        }
        QVERIFY(row != nullptr);
        // In English, set level with its field (the original has no English).
        QCOMPARE(widget->pos(), geometry.topLeft() + QPoint(0, tolvane::form::LabelDropPixels(
                                                                   *row, label->height())));
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

void Form1Test::formViewContract_data() {
    QTest::addColumn<int>("index");
    const auto& cases = tolvane::testing::FormViewCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QTest::newRow(cases[i].kind) << static_cast<int>(i);
    }
}

void Form1Test::formViewContract() {
    QFETCH(int, index);
    const tolvane::testing::FormViewCase& c =
        tolvane::testing::FormViewCases()[static_cast<std::size_t>(index)];
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    Get<QWidget>("Text2")->setFocus();
    tolvane::form::FormView& view = *form_;
    const std::vector<std::string> wrong = tolvane::testing::CheckFormViewCase(view, c);
    QVERIFY2(wrong.empty(), wrong.empty() ? "" : wrong.front().c_str());
    // Focus moved only to a control in the tab order.
    const tolvane::form::ControlRow* row = tolvane::form::FindControl(c.control);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr);
    if (row != nullptr && row->tabIndex >= 0) {
        QCOMPARE(focused->objectName(), QString::fromUtf8(row->name));
    } else {
        QCOMPARE(focused->objectName(), QStringLiteral("Text2"));
    }
}

// The findings' details offer to copy the router commands they suggest, one a
// line; OK stays the default, so Enter still just closes the box.
void Form1Test::detailsOfferToCopyTheirCommands() {
    platform_.chosenFile = RouterFixture("v7_multiwan_pcc_blocks.rsc");
    ClickWithoutBox("Command7");
    platform_.asked.clear(); // the platform outlives the window: later tests count from none
    platform_.folders.clear();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("left over"));
    QString copy;
    QString text;
    bool okIsDefault = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        text = box->text();
        okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole) {
                copy = button->text();
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box->close();
    });
    auto* list = Get<QListWidget>("List1");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(copy, QString::fromStdString(tolvane::form::CopyCommandText()));
    QVERIFY(okIsDefault);
    const QStringList commands = clipboard->text().split(QStringLiteral("\r\n"));
    QVERIFY2(!commands.isEmpty() && commands.front().startsWith(QLatin1Char('/')),
             qPrintable(clipboard->text()));
    for (const QString& command : commands) {
        QVERIFY2(command.startsWith(QLatin1Char('/')) && text.contains(command),
                 qPrintable(command));
    }
}

// A one-line label's text stands level with the field beside it: in English
// its middle is the field's; Chinese labels keep the original's places.
void Form1Test::labelsStandLevelWithTheirFields() {
    const std::pair<const char*, const char*> pairs[] = {
        {"Label2", "Text1"},   {"Label3", "Text2"},   {"Label6", "Text4"},
        {"Label7", "Text5"},   {"Label14", "Combo1"}, {"Label18", "Combo5"},
        {"Label19", "Text15"}, {"Label20", "Text16"}, {"Label21", "Text17"}};
    for (const auto& [labelName, fieldName] : pairs) {
        const auto* label = Get<QLabel>(labelName);
        const QRect field = Get<QWidget>(fieldName)->geometry();
        if (!English()) {
            for (const tolvane::form::ControlRow& row : tolvane::form::MainWindowControls()) {
                if (std::string_view(row.name) == labelName) {
                    QCOMPARE(label->y(), tolvane::form::TwipsToPixels(row.top));
                }
            }
        } else if (!label->wordWrap()) { // a label on two lines fills its row
            QVERIFY2(std::abs(label->geometry().center().y() - field.center().y()) <= 1, labelName);
        }
    }
}

void Form1Test::labelsAreSizedToTheirText() {
    const auto labels = form_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 18); // all but the output area
    for (const QLabel* label : labels) {
        const QFontMetrics metrics(label->font());
        const auto row = std::find_if(
            tolvane::form::MainWindowControls().begin(), tolvane::form::MainWindowControls().end(),
            [&](const auto& r) { return label->objectName() == QString::fromUtf8(r.name); });
        QVERIFY(row != tolvane::form::MainWindowControls().end());
        const int room = tolvane::form::TwipsToPixels(tolvane::form::LabelRoomTwips(*row));
        const int textWidth = metrics.horizontalAdvance(label->text());
        if (textWidth <= room) { // one line
            QVERIFY2(!label->wordWrap(), qPrintable(label->objectName()));
            QVERIFY2(label->width() >= textWidth && label->width() <= textWidth + 4,
                     qPrintable(label->objectName()));
            QVERIFY2(label->height() >= metrics.height() && label->height() <= metrics.height() + 4,
                     qPrintable(label->objectName()));
        } else { // wrapped at its room, on as many lines as that takes
            QVERIFY2(label->wordWrap(), qPrintable(label->objectName()));
            QVERIFY2(label->width() <= room, qPrintable(label->objectName()));
            QVERIFY2(label->height() >= 2 * metrics.height(), qPrintable(label->objectName()));
        }
    }
}

void Form1Test::labelsFitTheirRoom_data() {
    QTest::addColumn<int>("version"); // Label13's note differs with it
    QTest::newRow("3.x") << 0;
    QTest::newRow("6.x") << 1;
    QTest::newRow("7.x") << 2;
}

// Every label shows all of its text, inside the window, and overlaps no other
// control: checked with the fonts the window really uses.
void Form1Test::labelsFitTheirRoom() {
    QFETCH(int, version);
    ChooseVersion(version);
    QList<QWidget*> shown;
    for (auto* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
            shown << child;
        }
    }
    QVERIFY(shown.size() >= 26);
    for (auto* label : form_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect box = label->geometry();
        const QString name = label->objectName();
        QVERIFY2(form_->rect().contains(box), qPrintable(name + QStringLiteral(" is cut off")));
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, box.width(), 0x7fff),
                              label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
        QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
                 qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                                .arg(name)
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(box.width())
                                .arg(box.height())));
        for (const QWidget* other : shown) {
            QVERIFY2(other == label || !box.intersects(other->geometry()),
                     qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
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
        const QRawFont raw = QRawFont::fromFont(
            control->font(), English() ? QFontDatabase::Latin : QFontDatabase::SimplifiedChinese);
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
    // Tab from where the window starts, all the way round; greyed controls
    // are passed over.
    const auto round = [&](int stops) {
        QStringList visited;
        for (int i = 0; i < stops; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (focused == nullptr) {
                return visited;
            }
            visited << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        return visited;
    };
    QCOMPARE(round(15), QStringList({"Text1", "Text2", "Text3", "Text4", "Text5", "Combo1",
                                     "Command1", "Command3", "Command2", "Command4", "Check1",
                                     "Check2", "List1", "Command7", "Text1"}));

    // With an export read, 7.x and PCC every other control takes the focus;
    // the gateway range is the 3.x script's alone.
    platform_.chosenFile = RouterFixture("v7_multiwan_pcc_blocks.rsc");
    ClickWithoutBox("Command7");
    platform_.asked.clear(); // the platform outlives the window: later tests count from none
    platform_.folders.clear();
    Get<QCheckBox>("Check2")->setChecked(true);
    QCOMPARE(Get<QComboBox>("Combo1")->currentText(), QStringLiteral("7.x"));
    Get<QPushButton>("Command8")->setFocus();
    QCOMPARE(round(34),
             QStringList({"Command8",  "Command7", "Text1",    "Text2",     "Text4",     "Text5",
                          "Combo1",    "Command1", "Command3", "Command2",  "Command4",  "Check1",
                          "Check2",    "Command5", "Command6", "Command12", "List1",     "Combo2",
                          "Text9",     "Text10",   "Command9", "Combo3",    "Text11",    "Text12",
                          "Command10", "Combo4",   "Text13",   "Text14",    "Command11", "Combo5",
                          "Text15",    "Text16",   "Text17",   "Command8"}));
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

void Form1Test::scriptIsInAFixedPitchFont() {
    const QFont font = Get<QLabel>("Label10")->font();
    // Fixed pitch: a narrow letter takes as much room as a wide one.
    const QFontMetricsF metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
             metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('.')),
             metrics.horizontalAdvance(QLatin1Char('$')));
    // The system's own fixed-pitch face, not a Song font that happens to fit.
    QCOMPARE(QFontInfo(font).family(),
             QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
}

void Form1Test::scriptWrapsOnlyAtBlanks() {
    // 7.x's lines are long, with hyphens everywhere (src-address, new-routing-mark).
    ChooseVersion(2);
    Get<QCheckBox>("Check2")->setChecked(true);
    ClickWithoutBox("Command1");
    auto* output = dynamic_cast<tolvane::ui::OutputLabel*>(Get<QLabel>("Label10"));
    QVERIFY(output != nullptr);
    const auto& rows = output->ShownRows();
    const QFontMetricsF metrics(output->font());
    const qreal indent = metrics.horizontalAdvance(QStringLiteral("    "));
    const int room = output->contentsRect().width();

    // Put back together, a blank where each row broke: the script's lines.
    QStringList joined;
    int continuations = 0;
    for (const auto& row : rows) {
        QVERIFY2(metrics.horizontalAdvance(row.text) + (row.continuation ? indent : 0) <= room,
                 qPrintable(row.text));
        if (row.continuation) {
            ++continuations;
            QVERIFY(!joined.isEmpty());
            joined.back() += QLatin1Char(' ') + row.text;
        } else {
            joined.append(row.text);
        }
    }
    QStringList lines = Output().split(QStringLiteral("\r\n"));
    QVERIFY(continuations > 5);
    QCOMPARE(joined, lines);
    // Copy takes the script, not the rows.
    ClickWithoutBox("Command2");
    QCOMPARE(QGuiApplication::clipboard()->text(), Output());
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
        QCOMPARE(note->text(),
                 Said(item == 2 ? tolvane::form::text::kNoteV7 : tolvane::form::text::kNoteV6));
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
        QStringList wans;
        QStringList probes;
        bool joinWanList = false;
        QString wanList;
        bool wanListEnabled = false;
        QStringList lines;
        QList<QLineEdit::EchoMode> echo;
        QList<QLineEdit::EchoMode> echoShown;
        QList<int> weights;
        QStringList buttons;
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
                    seen.wans
                        << dialog->findChild<QLineEdit*>(QStringLiteral("wan%1").arg(i))->text();
                    seen.probes
                        << dialog->findChild<QLineEdit*>(QStringLiteral("probe%1").arg(i))->text();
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
                seen.joinWanList =
                    dialog->findChild<QCheckBox*>(QStringLiteral("joinWanList"))->isChecked();
                auto* wanList = dialog->findChild<QLineEdit*>(QStringLiteral("wanList"));
                seen.wanList = wanList->text();
                seen.wanListEnabled = wanList->isEnabled();
                auto* show = dialog->findChild<QCheckBox*>(QStringLiteral("showPasswords"));
                show->click();
                seen.echoShown
                    << dialog->findChild<QLineEdit*>(QStringLiteral("password1"))->echoMode();
                show->click();
                edit(dialog);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                seen.buttons << buttons->button(QDialogButtonBox::Ok)->text()
                             << buttons->button(QDialogButtonBox::Cancel)->text();
                buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
        return seen;
    };

    Seen first = open(
        [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("user2"))->setText(QStringLiteral("bob"));
            dialog->findChild<QSpinBox*>(QStringLiteral("weight2"))->setValue(5);
            dialog->findChild<QLineEdit*>(QStringLiteral("wan1"))
                ->setText(QStringLiteral("ether2"));
            dialog->findChild<QCheckBox*>(QStringLiteral("joinWanList"))->click();
        },
        true);
    QCOMPARE(first.users, QStringList({"480917", "480917"}));
    QCOMPARE(first.wans, QStringList({"WAN-1", "WAN-2"})); // 外网接口名 and the number
    QCOMPARE(first.probes, QStringList({"", ""}));
    QVERIFY(first.joinWanList);
    QCOMPARE(first.wanList, QStringLiteral("WAN"));
    QVERIFY(first.wanListEnabled);
    QCOMPARE(first.lines, QStringList({"ADSL-1", "ADSL-2"}));
    QCOMPARE(first.echo, QList<QLineEdit::EchoMode>({QLineEdit::Password, QLineEdit::Password}));
    QCOMPARE(first.echoShown, QList<QLineEdit::EchoMode>({QLineEdit::Normal}));
    QCOMPARE(first.weights, QList<int>({1, 1}));
    // As the Windows dialog's, in the window's language.
    QCOMPARE(first.buttons,
             English() ? QStringList({"OK", "Cancel"}) : QStringList({"确定", "取消"}));
    QVERIFY(form_->findChild<QDialog*>(QStringLiteral("AccountsDialog")) != nullptr);

    // Cancel keeps nothing; shrinking hides a row and growing shows it again.
    Get<QLineEdit>("Text2")->setText(QStringLiteral("1"));
    open(
        [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("user1"))->setText(QStringLiteral("lost"));
        },
        false);
    Get<QLineEdit>("Text2")->setText(QStringLiteral("3"));
    Get<QLineEdit>("Text4")->setText(QStringLiteral("eth"));
    const Seen grown = open([](QWidget*) {}, true);
    QCOMPARE(grown.users, QStringList({"480917", "bob", "480917"}));
    QCOMPARE(grown.weights, QList<int>({1, 5, 1}));
    // An edited name stays; the others follow 外网接口名. The box stays off.
    QCOMPARE(grown.wans, QStringList({"ether2", "eth2", "eth3"}));
    QVERIFY(!grown.joinWanList);
    QVERIFY(!grown.wanListEnabled);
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

// What the dialog's interface and probe columns and its settings take, typed
// as a user would, against tolvane-script given the same values on 7.x with
// three lines.
void Form1Test::accountsSettingsAsTheCommandLine_data() {
    QTest::addColumn<QStringList>("wans");   // typed over the column; empty: left as it is
    QTest::addColumn<QStringList>("probes"); // typed into the column
    QTest::addColumn<int>("joinWanList");    // the box: 1 ticked, 0 not
    QTest::addColumn<QString>("wanList");    // typed over the list's name; null: left
    QTest::addColumn<QString>("direct");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("untouched") << QStringList() << QStringList() << 1 << QString() << QString()
                               << QStringList();
    // Typed-in defaults are the defaults: the same script as without options.
    QTest::newRow("defaults typed")
        << QStringList({"WAN-1", "WAN-2", "WAN-3"}) << QStringList() << 1 << QStringLiteral("WAN")
        << QString() << QStringList({"--wan-interfaces", "WAN-1,WAN-2,WAN-3"});
    QTest::newRow("interfaces, no list")
        << QStringList({"ether2", "ether3", "vlan6"}) << QStringList() << 0 << QString()
        << QString() << QStringList({"--wan-interfaces", "ether2,ether3,vlan6", "--no-wan-list"});
    QTest::newRow("one interface changed")
        << QStringList({"WAN-1", "sfp1", "WAN-3"}) << QStringList() << 1 << QString() << QString()
        << QStringList({"--wan-interfaces", "WAN-1,sfp1,WAN-3"});
    QTest::newRow("probes, a list name, direct")
        << QStringList() << QStringList({"1.1.1.1", "8.8.8.8", "9.9.9.9"}) << 1
        << QStringLiteral("uplinks") << QStringLiteral("10.99.0.0/16,100.64.0.0/10")
        << QStringList({"--probes", "1.1.1.1,8.8.8.8,9.9.9.9", "--wan-list", "uplinks", "--direct",
                        "10.99.0.0/16,100.64.0.0/10"});
}

void Form1Test::accountsSettingsAsTheCommandLine() {
    QFETCH(QStringList, wans);
    QFETCH(QStringList, probes);
    QFETCH(int, joinWanList);
    QFETCH(QString, wanList);
    QFETCH(QString, direct);
    QFETCH(QStringList, arguments);
    ChooseVersion(2);
    PressWithModal(
        [&] { Click("Command5"); },
        [&](QWidget* dialog) {
            const auto field = [&](const QString& name) {
                auto* edit = dialog->findChild<QLineEdit*>(name);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); // typed over
                return edit;
            };
            for (int i = 0; i < wans.size(); ++i) {
                QTest::keyClicks(field(QStringLiteral("wan%1").arg(i + 1)), wans[i]);
            }
            for (int i = 0; i < probes.size(); ++i) {
                QTest::keyClicks(field(QStringLiteral("probe%1").arg(i + 1)), probes[i]);
            }
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("joinWanList"));
            if (box->isChecked() != (joinWanList == 1)) {
                QTest::mouseClick(box, Qt::LeftButton);
            }
            if (!wanList.isNull()) {
                QTest::keyClicks(field(QStringLiteral("wanList")), wanList);
            }
            QTest::keyClicks(field(QStringLiteral("direct")), direct);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    Get<QCheckBox>("Check2")->setChecked(true);
    ClickWithoutBox("Command1");
    if (QTest::currentTestFailed()) {
        return;
    }

    QProcess cli;
    cli.start(QStringLiteral(TOLVANE_SCRIPT_PATH),
              QStringList({"--ros", "7", "--mode", "pcc"}) + arguments);
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(Output().toStdString(), cli.readAllStandardOutput().toStdString());
}

// OK on a value the script would refuse keeps the dialog open on that cell,
// saying what is wrong with the line and the column.
void Form1Test::accountsRefusalNamesTheDialog() {
    ChooseVersion(2);
    bool stayedOpen = false;
    QString fault;
    QWidget* focused = nullptr;
    PressWithModal(
        [&] { Click("Command5"); },
        [&](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("probe1"))
                ->setText(QStringLiteral("1.1.1.1"));
            dialog->findChild<QLineEdit*>(QStringLiteral("probe2"))
                ->setText(QStringLiteral("10.0.0.1"));
            dialog->findChild<QLineEdit*>(QStringLiteral("probe3"))
                ->setText(QStringLiteral("9.9.9.9"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            stayedOpen = QApplication::activeModalWidget() == dialog;
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("fault"));
            fault = label != nullptr && label->isVisible() ? label->text() : QString();
            focused = dialog->focusWidget();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
    QVERIFY(stayedOpen);
    const QString named = English() ? QStringLiteral("Line accounts, line 2, Probe host")
                                    : QStringLiteral("线路账号：线路2的探测地址");
    QVERIFY2(fault.contains(named) && fault.contains(QStringLiteral("\"10.0.0.1\"")),
             qPrintable(fault));
    QVERIFY(focused != nullptr);
    QCOMPARE(focused->objectName(), QStringLiteral("probe2"));
    // Cancelled: the window's script has no probes.
    Get<QCheckBox>("Check2")->setChecked(true);
    ClickWithoutBox("Command1");
    QVERIFY(!Output().contains(QStringLiteral("10.0.0.1")));
}

// A weight is what was typed, blanks aside: out of range it is refused naming
// the range, never cut to fit; the arrows stay inside the range.
void Form1Test::typedWeightsAreReadAsTyped() {
    ChooseVersion(2);
    QList<int> read;
    QString fault;
    PressWithModal(
        [&] { Click("Command5"); },
        [&](QWidget* dialog) {
            auto* weight = dialog->findChild<QSpinBox*>(QStringLiteral("weight1"));
            for (const char* typed : {"99", " 3 ", "0", "17"}) {
                weight->setFocus();
                weight->selectAll();
                QTest::keyClicks(weight, QString::fromUtf8(typed));
                read << weight->value();
            }
            QCOMPARE(weight->text(), QStringLiteral("17"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("fault"));
            fault = label != nullptr && label->isVisible() ? label->text() : QString();
            weight->setValue(16);
            weight->stepUp();
            read << weight->value();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
    QCOMPARE(read, QList<int>({99, 3, 0, 17, 16}));
    QVERIFY2(fault.contains(QStringLiteral("\"17\"")) && fault.contains(QStringLiteral("16")),
             qPrintable(fault));
}

// The dialog opens wide enough for every column, grows with its window, and
// its fault message sits below the rows, not over them.
void Form1Test::accountsDialogShowsEveryColumn() {
    ChooseVersion(2);
    QRect probe;
    int viewport = 0;
    int horizontal = -1;
    int grownViewport = 0;
    QRect fault;
    QRect rows;
    PressWithModal(
        [&] { Click("Command5"); },
        [&](QWidget* dialog) {
            auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("accountRows"));
            QApplication::processEvents();
            auto* cell = dialog->findChild<QWidget*>(QStringLiteral("probe3"));
            probe = QRect(cell->mapTo(scroll->viewport(), QPoint(0, 0)), cell->size());
            viewport = scroll->viewport()->width();
            horizontal = scroll->horizontalScrollBar()->maximum();
            dialog->resize(dialog->width() + 200, dialog->height() + 100);
            QApplication::processEvents();
            grownViewport = scroll->viewport()->width();
            // A two-line fault: a static line with no gateway.
            dialog->findChild<QComboBox*>(QStringLiteral("kind3"))->setCurrentIndex(3);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            QApplication::processEvents();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("fault"));
            fault = label->geometry();
            rows = scroll->geometry();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
    QCOMPARE(horizontal, 0);
    QVERIFY2(
        probe.right() < viewport,
        qPrintable(QStringLiteral("probe3 ends at %1 of %2").arg(probe.right()).arg(viewport)));
    QCOMPARE(grownViewport, viewport + 200);
    QVERIFY(fault.isValid());
    QVERIFY(!fault.intersects(rows));
    QVERIFY(fault.height() > 0);
}

void Form1Test::refusedInput_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("label"); // the control whose text names the field
    using tolvane::form::Control;
    QTest::newRow("host bits") << 2 << "Text5"
                               << "192.168.2.1/24" << static_cast<int>(Control::LanLabel);
    QTest::newRow("not a prefix") << 1 << "Text5"
                                  << "192.168.2.0" << static_cast<int>(Control::LanLabel);
    QTest::newRow("empty name") << 2 << "Text4"
                                << "" << static_cast<int>(Control::WanPrefixLabel);
    QTest::newRow("count") << 1 << "Text2"
                           << "65" << static_cast<int>(Control::LineCountLabel);
}

void Form1Test::refusedInput() {
    QFETCH(int, version);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, label);
    const QString named = TableText(static_cast<tolvane::form::Control>(label));
    ChooseVersion(version);
    Get<QLineEdit>(field.toUtf8().constData())->setText(value);
    Get<QCheckBox>("Check2")->setChecked(true);
    const SeenBox box = PressAndCloseBox([&] { Click("Command1"); });
    QVERIFY(box.seen);
    QCOMPARE(box.icon, QMessageBox::Critical);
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
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(TableText(tolvane::form::Control::LineCountLabel)),
             qPrintable(box.text));
    QCOMPARE(box.title, QString::fromStdString(tolvane::form::InputErrorTitle()));
    QCOMPARE(Output(), QStringLiteral(" ")); // left as it was
    QCOMPARE(form_->focusWidget(), Get<QLineEdit>("Text2"));
}

// The button reads one real export, a drop replaces it with another: the
// fields, the accounts dialog's rows and the findings list follow each, and
// Generate is refused while the export shows an error.
void Form1Test::readsARouterExport() {
    // Each line as the admin reads it: Chinese, or English as tolvane-script prints.
    const auto say = [](const char* zh, const char* en) {
        return QString::fromUtf8(English() ? en : zh);
    };
    const auto items = [&] {
        QStringList lines;
        auto* list = Get<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i) {
            lines << list->item(i)->text();
        }
        return lines;
    };
    Get<QLineEdit>("Text2")->setText(QStringLiteral("1"));
    platform_.chosenFile = RouterFixture("v7_defconf_rb2011.rsc");
    ClickWithoutBox("Command7");
    QCOMPARE(
        platform_.asked,
        QStringList({say("读取路由器配置|RouterOS导出文件 (*.rsc *.txt);;所有文件 (*)",
                         "Read router export|RouterOS exports (*.rsc *.txt);;All files (*)")}));
    QCOMPARE(Get<QComboBox>("Combo1")->currentIndex(), 2);
    QCOMPARE(Get<QLabel>("Label13")->text(), Said(tolvane::form::text::kNoteV7));
    QVERIFY(Get<QPushButton>("Command5")->isEnabled());
    QCOMPARE(Get<QLineEdit>("Text5")->text(), QStringLiteral("192.168.88.0/24"));
    QStringList lines = items();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.front(), say("已读取\"v7_defconf_rb2011.rsc\"（RouterOS \"7.6\"）",
                                "Read \"v7_defconf_rb2011.rsc\" (RouterOS \"7.6\")"));
    // The router's DHCP uplink is line 1 as tolvane-script makes it, so its
    // default route is the line's and no finding.
    const QString uplink =
        say("已填入线路1的上行\"dhcp:ether1\"", "uplink of line 1 \"dhcp:ether1\"");
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& line) { return line.startsWith(uplink); }),
             qPrintable(lines.join(QStringLiteral("\n"))));
    QVERIFY2(!lines.join(QString()).contains(QStringLiteral("default-route")),
             qPrintable(lines.join(QStringLiteral("\n"))));
    QCOMPARE(lines.back(), say("提示[fasttrack]：FastTrack已开启，脚本已处理",
                               "note[fasttrack]: FastTrack is on; the script allows for it"));
    QVERIFY2(Output().startsWith(lines.front() + QStringLiteral("\r\n")), qPrintable(Output()));
    QStringList kinds;
    PressWithModal([&] { Click("Command5"); },
                   [&](QWidget* dialog) {
                       auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("kind1"));
                       const auto enabled = [&](const char* name) {
                           return dialog->findChild<QWidget*>(QString::fromUtf8(name))->isEnabled();
                       };
                       kinds << kind->currentText();
                       // A DHCP line has no login and no gateway of its own.
                       QVERIFY(!enabled("user1") && !enabled("password1") && !enabled("gateway1"));
                       kind->setCurrentIndex(3); // static
                       QVERIFY(enabled("gateway1") && !enabled("user1"));
                       kind->setCurrentIndex(0); // a new PPPoE client
                       QVERIFY(enabled("user1") && enabled("password1") && !enabled("gateway1"));
                       kind->setCurrentIndex(2); // back to DHCP
                       auto* weight = dialog->findChild<QSpinBox*>(QStringLiteral("weight1"));
                       weight->setValue(0);
                       kinds << weight->text();
                       weight->setValue(1);
                   });
    QCOMPARE(kinds, QStringList({QStringLiteral("DHCP"), say("备用", "backup")}));
    Get<QCheckBox>("Check2")->setChecked(true);
    ClickWithoutBox("Command1");
    QVERIFY2(Output().contains(QStringLiteral("interface=ether1 ")), qPrintable(Output()));
    QVERIFY(Output().contains(QStringLiteral("192.168.88.0/24")));

    // Dropping another export replaces the first and what it filled in.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(RouterFixture("v6_pppoe_cp1251_scripts.rsc"))});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    QCOMPARE(Get<QComboBox>("Combo1")->currentIndex(), 1);
    QCOMPARE(Get<QLineEdit>("Text5")->text(), QStringLiteral("192.168.2.0/24"));
    lines = items();
    QCOMPARE(lines.front(), say("已读取\"v6_pppoe_cp1251_scripts.rsc\"（RouterOS \"6.27\"）",
                                "Read \"v6_pppoe_cp1251_scripts.rsc\" (RouterOS \"6.27\")"));
    // The router's own client is line 1 as it is; the export has no WAN list.
    QVERIFY2(lines.contains(say("错误[no-wan-list]：路由器上没有接口列表\"WAN\"",
                                "error[no-wan-list]: no interface list \"WAN\" on the router")),
             qPrintable(lines.join(QStringLiteral("\n"))));
    QStringList users;
    QStringList passwords;
    PressWithModal(
        [&] { Click("Command5"); },
        [&](QWidget* dialog) {
            for (int i = 1;
                 auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("user%1").arg(i)); ++i) {
                users << user->text();
                passwords
                    << dialog->findChild<QLineEdit*>(QStringLiteral("password%1").arg(i))->text();
            }
        });
    QCOMPARE(users, QStringList({"gagar15kv119d1"}));
    QCOMPARE(passwords, QStringList({""})); // typed by the user, never taken from the export

    const QString findings = Output();
    const SeenBox box = PressAndCloseBox([&] { Click("Command1"); });
    QVERIFY(box.seen);
    QCOMPARE(box.title, Said(tolvane::form::text::kExportClashTitle));
    QVERIFY2(box.text.contains(say("错误[no-wan-list]", "error[no-wan-list]")),
             qPrintable(box.text));
    QCOMPARE(Output(), findings);

    // Clear empties the output alone; forgetting the export puts back what it
    // filled in, and Generate works.
    const QStringList listed = items();
    Click("Command3");
    QCOMPARE(Output(), QStringLiteral(" "));
    QCOMPARE(items(), listed);
    QCOMPARE(Get<QComboBox>("Combo1")->currentIndex(), 1);
    QVERIFY(Get<QPushButton>("Command8")->isEnabled());
    Click("Command8");
    QVERIFY(!Get<QPushButton>("Command8")->isEnabled());
    QCOMPARE(items(), QStringList());
    QCOMPARE(Get<QComboBox>("Combo1")->currentIndex(), 0);
    QCOMPARE(Get<QLineEdit>("Text5")->text(), QString::fromUtf8(tolvane::defaults::kLanip));
    QCOMPARE(Get<QLineEdit>("Text2")->text(), QStringLiteral("1")); // typed, so kept
    ClickWithoutBox("Command1");
    QVERIFY(Output().size() > 1);
}

// The findings list opens whole on a double-click or Enter; a change of a
// value greys the script at once, and Copy then refuses it.
void Form1Test::findingsOpenWholeAndAChangeMakesTheScriptStale() {
    Get<QLineEdit>("Text2")->setText(QStringLiteral("1"));
    platform_.chosenFile = RouterFixture("v7_defconf_rb2011.rsc");
    ClickWithoutBox("Command7");
    auto* list = Get<QListWidget>("List1");
    const QString fix = QStringLiteral("\"dhcp:ether1\"");
    SeenBox box = PressAndCloseBox(
        [&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 5)); });
    QVERIFY(box.seen);
    QCOMPARE(box.title, Said(tolvane::form::text::kFindingsTitle));
    QVERIFY2(box.text.contains(fix), qPrintable(box.text));
    list->setFocus();
    box = PressAndCloseBox([&] { QTest::keyClick(list, Qt::Key_Return); });
    QVERIFY2(box.seen && box.text.contains(fix), qPrintable(box.text));

    Get<QCheckBox>("Check2")->setChecked(true);
    ClickWithoutBox("Command1");
    const QString script = Output();
    QVERIFY(Get<QLabel>("Label10")->isEnabled());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("left over"));
    QTest::keyClick(Get<QLineEdit>("Text5"), Qt::Key_Backspace);
    QVERIFY(!Get<QLabel>("Label10")->isEnabled());
    QCOMPARE(list->item(0)->text(), Said(tolvane::form::text::kStaleLine));
    box = PressAndCloseBox([&] { Click("Command2"); });
    QVERIFY(box.seen);
    QVERIFY2(box.text.contains(TableText(tolvane::form::Control::Generate)), qPrintable(box.text));
    QCOMPARE(clipboard->text(), QStringLiteral("left over"));
    // Typed back as it was: the script is current again.
    QTest::keyClick(Get<QLineEdit>("Text5"), Qt::Key_4);
    QVERIFY(Get<QLabel>("Label10")->isEnabled());
    QCOMPARE(Output(), script);
    Click("Command2");
    QCOMPARE(clipboard->text(), script);
}

// A larger window gives its room to the output area and the findings list;
// what lies below them moves down, the rest stays; a new script shows from
// its first line.
void Form1Test::windowGrows() {
    auto* frame = Get<QScrollArea>("Label10Frame");
    const QRect text1 = Get<QLineEdit>("Text1")->geometry();
    const QRect output = frame->geometry();
    const QRect list = Get<QListWidget>("List1")->geometry();
    const QRect generate = Get<QPushButton>("Command1")->geometry();
    const QRect classifier = Get<QComboBox>("Combo5")->geometry();
    const QRect body = Get<QLineEdit>("Text17")->geometry();
    QVERIFY(form_->minimumSize() == QSize(608, 630));
    form_->resize(908, 830); // 300 wider, 200 taller
    QApplication::processEvents();
    QCOMPARE(Get<QLineEdit>("Text1")->geometry(), text1);
    QCOMPARE(frame->geometry(), output.adjusted(0, 0, 300, 150));
    QCOMPARE(Get<QPushButton>("Command1")->geometry(), generate.translated(0, 150));
    QCOMPARE(Get<QListWidget>("List1")->geometry(),
             list.translated(0, 150).adjusted(0, 0, 300, 50));
    QVERIFY(Get<QListWidget>("List1")->geometry().bottom() < form_->height());
    // Steering and the notices keep their size below the list.
    QCOMPARE(Get<QComboBox>("Combo5")->geometry(), classifier.translated(0, 200));
    QVERIFY(Get<QComboBox>("Combo5")->geometry().bottom() < form_->height());
    QCOMPARE(Get<QLineEdit>("Text17")->geometry(), body.translated(0, 200));
    QVERIFY(Get<QLineEdit>("Text17")->geometry().bottom() < form_->height());

    ChooseVersion(2); // a script taller than the area
    Get<QCheckBox>("Check1")->setChecked(true);
    Click("Command1");
    QApplication::processEvents();
    QVERIFY(frame->verticalScrollBar()->maximum() > 0);
    frame->verticalScrollBar()->setValue(frame->verticalScrollBar()->maximum());
    Get<QLineEdit>("Text1")->setText(QStringLiteral("pppoe-"));
    Click("Command1");
    QCOMPARE(frame->verticalScrollBar()->value(), 0);

    form_->resize(608, 630);
    QApplication::processEvents();
    QCOMPARE(frame->geometry(), output);
    QCOMPARE(Get<QListWidget>("List1")->geometry(), list);
}

// Every control Tab reaches looks otherwise with the focus than without.
void Form1Test::focusShows() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    for (const char* name :
         {"Text1", "Text2", "Text3", "Text4", "Text5", "Command1", "Command3", "Command2",
          "Command4", "Check1", "Check2", "Combo1", "Command7", "List1"}) {
        auto* control = form_->findChild<QWidget*>(QString::fromUtf8(name));
        QVERIFY2(control != nullptr, name);
        // Away from it: on a field, or on the list when it is the field.
        Get<QWidget>(std::string_view(name) == "Text1" ? "Text2" : "Text1")->setFocus();
        QApplication::processEvents();
        QVERIFY(!control->hasFocus());
        const QImage without = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QVERIFY2(control->hasFocus(), name);
        const QImage with = control->grab().toImage();
        QVERIFY2(with != without, name);
    }
}

void Form1Test::enterInAFieldGenerates() {
    Get<QCheckBox>("Check2")->setChecked(true);
    auto* lan = Get<QLineEdit>("Text5");
    lan->setFocus();
    QTest::keyClick(lan, Qt::Key_Return);
    QVERIFY2(Output().startsWith(QStringLiteral(":global adslname")), qPrintable(Output()));
}

// Enter on a box or the version list generates, as in a field; on a button
// it presses that button.
void Form1Test::enterInTheWindowGenerates_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("generates");
    QTest::newRow("mode box") << QStringLiteral("Check2") << true;
    QTest::newRow("version list") << QStringLiteral("Combo1") << true;
    QTest::newRow("Clear") << QStringLiteral("Command3") << false;
}

void Form1Test::enterInTheWindowGenerates() {
    QFETCH(QString, focused);
    QFETCH(bool, generates);
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    Get<QCheckBox>("Check2")->setChecked(true);
    Click("Command1");
    QVERIFY(Output().startsWith(QStringLiteral(":global adslname")));
    if (generates) {
        Click("Command3");
        QCOMPARE(Output(), QStringLiteral(" "));
    }
    auto* control = form_->findChild<QWidget*>(focused);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    if (generates) {
        QVERIFY2(Output().startsWith(QStringLiteral(":global adslname")), qPrintable(Output()));
    } else {
        QCOMPARE(Output(), QStringLiteral(" ")); // Clear pressed
    }
    QCOMPARE(Get<QCheckBox>("Check2")->isChecked(), true); // Enter is not Space
}

// Escape closes each dialog as Cancel would: the accounts keep what they
// were, the details copy nothing.
void Form1Test::escapeClosesEveryDialog_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("accounts") << QStringLiteral("accounts");
    QTest::newRow("details") << QStringLiteral("details");
    QTest::newRow("About") << QStringLiteral("about");
    QTest::newRow("input error") << QStringLiteral("error");
}

void Form1Test::escapeClosesEveryDialog() {
    QFETCH(QString, dialog);
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    std::function<void()> open;
    if (dialog == QLatin1String("accounts")) {
        ChooseVersion(2);
        open = [&] { Click("Command5"); };
    } else if (dialog == QLatin1String("details")) {
        platform_.chosenFile = RouterFixture("v7_multiwan_pcc_blocks.rsc");
        ClickWithoutBox("Command7");
        platform_.asked.clear();
        platform_.folders.clear();
        auto* list = Get<QListWidget>("List1");
        list->setFocus();
        open = [list] { QTest::keyClick(list, Qt::Key_Return); };
    } else if (dialog == QLatin1String("about")) {
        open = [&] { Click("Command4"); };
    } else {
        Get<QCheckBox>("Check1")->setChecked(true);
        Get<QLineEdit>("Text2")->setText(QStringLiteral("0"));
        open = [&] { Click("Command1"); };
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("left over"));
    bool shown = false;
    bool closed = false;
    bool rejected = false;
    PressWithModal(open, [&](QWidget* modal) {
        shown = true;
        if (dialog == QLatin1String("accounts")) {
            modal->findChild<QLineEdit*>(QStringLiteral("user1"))->setText(QStringLiteral("typed"));
        }
        QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
        QTest::keyClick(target, Qt::Key_Escape);
        closed = QApplication::activeModalWidget() != modal && !modal->isVisible();
        auto* asDialog = qobject_cast<QDialog*>(modal);
        rejected = asDialog != nullptr && asDialog->result() != QDialog::Accepted;
    });
    QVERIFY(shown);
    QVERIFY(closed);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("left over"));
    if (dialog == QLatin1String("accounts")) {
        QVERIFY(rejected);
        QString user;
        PressWithModal([&] { Click("Command5"); },
                       [&](QWidget* modal) {
                           user = modal->findChild<QLineEdit*>(QStringLiteral("user1"))->text();
                       });
        QVERIFY(user != QStringLiteral("typed"));
    }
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
    ClickWithoutBox("Command2"); // said in the note, not in a box
    QCOMPARE(clipboard->mimeData()->text().toUtf8(), Fixture("default_nth.txt").toUtf8());
    QVERIFY(clipboard->mimeData()->hasText());
    QVERIFY(!clipboard->mimeData()->hasHtml());
    disconnect(clipboard, nullptr, this, nullptr);
    auto* note = Get<QLabel>("Label13");
    QCOMPARE(note->text(), English() ? QStringLiteral("Copied 12 lines to the clipboard.")
                                     : QStringLiteral("已复制12行脚本到剪切板."));
    QCOMPARE(note->size(), note->sizeHint()); // sized to the new text, on one line
    QVERIFY(!note->wordWrap());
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
        QCOMPARE(box.title, Said(tolvane::form::text::kAboutTitle));
        // Qt's own button follows the window's language.
        QCOMPARE(box.okText, English() ? QStringLiteral("OK") : QStringLiteral("确定"));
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
    QCOMPARE(lines[1], Said(tolvane::form::text::kAboutThanks));
    QCOMPARE(lines[2].split(QLatin1Char(' ')).size(), 4);
    QCOMPARE(lines[3].split(QLatin1Char(' ')).size(), 3);
    QCOMPARE(lines[4], Said(tolvane::form::text::kAboutOrder));
    QCOMPARE(lines[5], Said(tolvane::form::text::kAboutWritten));
}

void Form1Test::pictureShowsThrough() {
    QImage picture(QStringLiteral(":/background.jpg"));
    QCOMPARE(picture.size(), QSize(650, 487));
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QImage shot = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(608, 630));

    // Points with no glyph and no border on them: free window areas, label
    // boxes between their glyphs, and the inside of the empty output area.
    QList<QPoint> points = {{2, 2}, {600, 300}, {300, 436}, {560, 120}, {100, 300}, {500, 200}};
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
        widget->clearFocus(); // the focus mark is focusShows' business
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
