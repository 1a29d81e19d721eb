// SPDX-License-Identifier: MIT
// The program's five widgets with their captions and nothing behind them: how much of the
// start-up is Qt putting text on screen rather than the program itself.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(400, 250);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Select Input Files")), 0, Qt::AlignHCenter);
    layout->addWidget(new QPushButton(QStringLiteral("Select Output Folder")), 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("Enter Target Language Code:")), 0,
                      Qt::AlignHCenter);
    layout->addWidget(new QLineEdit, 0, Qt::AlignHCenter);
    layout->addWidget(new QPushButton(QStringLiteral("Translate")), 0, Qt::AlignHCenter);
    layout->addStretch();
    window.show();
    return QApplication::exec();
}
