#pragma once

#include <QPixmap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tolvane::ui {

class FlatStyle;
class Platform;

// The main window: five fields, two mode boxes, the output area and four
// buttons. All state lives in the controls.
class Form1 : public QWidget {
public:
    explicit Form1(Platform& platform, QWidget* parent = nullptr);
    ~Form1() override;

    // Places the window in the middle of its screen's free area.
    void CentreOnScreen();

    void Check1_Click();
    void Check2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <class T> T* Control(const char* name) const;

    Platform& platform_;
    QPixmap background_;
    FlatStyle* flatStyle_;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QLineEdit* Text7;
    QLineEdit* Text8;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QLabel* Label10;
};

} // namespace tolvane::ui
