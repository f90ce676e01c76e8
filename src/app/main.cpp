#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quonda"));
    QApplication::setOrganizationName(QStringLiteral("quonda"));

    QLabel window(QObject::tr("Quonda北斗"));
    window.setAlignment(Qt::AlignCenter);
    window.setFixedSize(320, 568);
    window.show();
    return app.exec();
}
