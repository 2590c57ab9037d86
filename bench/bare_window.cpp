// bare_window: the least a Qt Widgets program does to show a window; the
// yardstick for tolvane's start-up in startup_bench.sh.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareWindow"));
    window.resize(608, 470);
    window.show();
    return QApplication::exec();
}
