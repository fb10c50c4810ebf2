// The floor for start-up and memory: the least a Qt Widgets program does to show one line of text.
// bench/startup.sh measures Morlix against it, both built alike and run on the same X server.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("One line of text"));
    label.setWindowTitle(QStringLiteral("Floor"));
    label.show();
    return application.exec();
}
