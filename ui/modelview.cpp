// The 3D view: a textured model of the device that turns with the reported attitude.

#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QMetaObject>
#include <QQmlContext>
#include <QQuaternion>
#include <QQuickItem>
#include <QQuickWidget>
#include <QUrl>
#include <QVariant>
#include <QVector3D>

void MainWindow::setupModelView()
{
    QQuickWidget *view = ui->quickWidget;
    view->setClearColor(Qt::transparent);
    view->setAttribute(Qt::WA_AlwaysStackOnTop, true);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->rootContext()->setContextProperty(QStringLiteral("MainWindow"), this);
    view->setSource(QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml")));
}

void MainWindow::updateModelView(const double angles[3])
{
    QQuickItem *root = ui->quickWidget->rootObject();
    if (!root)
        return;

    // The device's X, Y and Z turn the model about the scene's -X, -Z and -Y axes; a Z of 0
    // faces the model a quarter turn about -Y.
    const QQuaternion q1 =
        QQuaternion::fromAxisAndAngle(QVector3D(0, -1, 0), float(90 + angles[2]));
    const QQuaternion q2 = QQuaternion::fromAxisAndAngle(QVector3D(-1, 0, 0), float(angles[0]));
    const QQuaternion q3 = QQuaternion::fromAxisAndAngle(QVector3D(0, 0, -1), float(angles[1]));
    const QQuaternion q = (q1 * q2) * q3;

    float pitch = 0;
    float yaw = 0;
    float roll = 0;
    q.getEulerAngles(&pitch, &yaw, &roll);

    QVariant returned;
    QMetaObject::invokeMethod(root, "quickSetData", Qt::AutoConnection,
                              Q_RETURN_ARG(QVariant, returned),
                              Q_ARG(QVariant, QVariant::fromValue(QVector3D(pitch, yaw, roll))));
}
