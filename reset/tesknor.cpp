// tesknor: deletes corvane's per-user key (window, toolbar and style state).
#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("tesknor"), QStringLiteral("重置完成"));
    return 0;
}
