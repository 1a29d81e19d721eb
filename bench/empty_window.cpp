// SPDX-License-Identifier: MIT
// The least a Qt program does to show a 400 x 250 window: the start-up baseline.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(400, 250);
    window.show();
    return QApplication::exec();
}
