/*
 * Tests the main window's 3D model view without ever showing the window. One window is built for
 * all test functions, and they run in declaration order, so sceneLoadsAsConfigured sees the
 * scene's rotation before any angles are fed. Each check finds the QQuickWidget by object name and
 * then the QML object "model" through the root object's context, and reads its eulerRotation.
 * Angle triples go in through updateModelView, and a data table pairs each input with the rotation
 * it should produce.
 */
#include "ui/mainwindow.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QVector3D>
#include <QtTest>

#include "temporaryworkingdirectory.h"

#include <memory>

// The main window's 3D view, fed with attitude angles as the frame decoder does. The scene's
// objects exist once it is loaded, so the window is never shown: nothing here needs a frame.
class tst_ModelView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sceneLoadsAsConfigured();
    void anglesTurnTheModel_data();
    void anglesTurnTheModel();
    void noRootObjectCallsNothing();

private:
    // Returns null while no scene is loaded, so callers can check for a missing scene before they
    // read properties. The object is found through the root's QML context, not through the QObject
    // tree.
    QObject *model() const
    {
        QQuickItem *root = view()->rootObject();
        return root ? qmlContext(root)->objectForName(QStringLiteral("model")) : nullptr;
    }
    QQuickWidget *view() const { return window->findChild<QQuickWidget *>("quickWidget"); }

    // Declared before window, so members are destroyed window first, while this directory still
    // exists.
    TemporaryWorkingDirectory dir;
    std::unique_ptr<MainWindow> window;
};

void tst_ModelView::initTestCase()
{
    QVERIFY(dir.isValid());
    window = std::make_unique<MainWindow>();
}

void tst_ModelView::cleanupTestCase()
{
    window.reset();
}

void tst_ModelView::sceneLoadsAsConfigured()
{
    QQuickWidget *v = view();
    QVERIFY(v);
    QCOMPARE(v->status(), QQuickWidget::Ready);
    QVERIFY(v->rootObject());
    QCOMPARE(v->source(), QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml")));
    QCOMPARE(v->resizeMode(), QQuickWidget::SizeRootObjectToView);
    QVERIFY(v->testAttribute(Qt::WA_AlwaysStackOnTop));
    QCOMPARE(v->rootContext()->contextProperty(QStringLiteral("MainWindow")).value<QObject *>(),
             window.get());
    QVERIFY(model());
    const QVector3D initial = model()->property("eulerRotation").value<QVector3D>();
    // qFuzzyCompare is unreliable with zero components, so both sides are shifted by (1, 1, 1):
    // the expected (0, -90, 0) becomes (1, -89, 1).
    QVERIFY(qFuzzyCompare(initial + QVector3D(1, 1, 1), QVector3D(0, -90, 0) + QVector3D(1, 1, 1)));
}

void tst_ModelView::anglesTurnTheModel_data()
{
    QTest::addColumn<QVector3D>("angles");
    QTest::addColumn<QVector3D>("euler");
    // The rows agree with euler = (-a.x, -a.z - 90, -a.y), with the middle value wrapped by 360:
    // for a yaw of 100 the middle is -190, which wraps to 170.
    QTest::newRow("level") << QVector3D(0, 0, 0) << QVector3D(0, -90, 0);
    QTest::newRow("30 45 10") << QVector3D(30, 45, 10) << QVector3D(-30, -100, -45);
    QTest::newRow("yaw 100 wraps") << QVector3D(0, 0, 100) << QVector3D(0, 170, 0);
    QTest::newRow("yaw -90 is identity") << QVector3D(0, 0, -90) << QVector3D(0, 0, 0);
}

void tst_ModelView::anglesTurnTheModel()
{
    QFETCH(QVector3D, angles);
    QFETCH(QVector3D, euler);
    const double in[3] = {angles.x(), angles.y(), angles.z()};
    window->updateModelView(in);
    QObject *m = model();
    QVERIFY(m);
    const QVector3D got = m->property("eulerRotation").value<QVector3D>();
    // Each component is checked within 0.01, so a failure names the one that differs.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(qAbs(got[i] - euler[i]) < 0.01,
                 qPrintable(QStringLiteral("component %1: %2").arg(i).arg(got[i])));
}

void tst_ModelView::noRootObjectCallsNothing()
{
    // Called only after QVERIFY(model()) has passed, because model() may return null.
    const auto rotation = [this] { return model()->property("eulerRotation").value<QVector3D>(); };
    const auto shown = [&] {
        const QVector3D r = rotation();
        return QStringLiteral("%1, %2, %3").arg(r.x()).arg(r.y()).arg(r.z());
    };
    const QVector3D initial(0, -90, 0);
    const QVector3D turnedEuler(-30, -100, -45);
    const double turned[3] = {30, 45, 10};

    // A turned model first, so that a scene kept from before is told from a new one.
    window->updateModelView(turned);
    QVERIFY(model());
    QVERIFY2((rotation() - turnedEuler).length() < 1e-2f, qPrintable(shown()));

    // Kept so that the same scene can be loaded again after the unload.
    const QUrl scene = view()->source();
    // An empty URL unloads the scene, leaving no root object for updateModelView to reach.
    view()->setSource(QUrl());
    QVERIFY(!view()->rootObject());

    const double in[3] = {10, 20, 30};
    window->updateModelView(in);
    // Nothing was loaded to take the angles, and nothing kept them for a scene to come.
    QVERIFY(!view()->rootObject());
    QCOMPARE(view()->status(), QQuickWidget::Null);
    // The reloaded model is back at the initial rotation, not at the turned one, which shows that
    // it is a new scene.
    view()->setSource(scene);
    QVERIFY(model());
    QVERIFY2((rotation() - initial).length() < 1e-2f, qPrintable(shown()));

    // The reloaded scene takes the next angles.
    window->updateModelView(turned);
    QVERIFY2((rotation() - turnedEuler).length() < 1e-2f, qPrintable(shown()));
}

QTEST_MAIN(tst_ModelView)
#include "tst_modelview.moc"
