#include "ui/mainwindow.h"
#include "ui/platformfonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    // The 3D view is drawn with OpenGL; these replace whatever the environment held.
    qputenv("QT3D_RENDERER", "opengl");
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QML_DISABLE_DISK_CACHE", "true");
    qputenv("QT_LOGGING_RULES", "QSSG.trace_info=false");

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, true);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar, true);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    // High DPI is always on in Qt 6; the two attributes are accepted as no-ops.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QT_WARNING_POP
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    substituteWindowsFonts();

    MainWindow window;
    window.show();
    return app.exec();
}
