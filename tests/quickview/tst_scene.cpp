/*
 * Loads the QML scene once in a fixed-size QQuickWidget and checks it through the camera and model
 * objects found by their QML ids: the values after loading, what gets drawn, the light probe's
 * file, the root's quickSetData function, wheel zoom and mouse clicks. A static initializer sets
 * the environment before QTEST_MAIN builds the application. init() puts camera and model back
 * before each case, so one case's turns, zoom or hidden model do not reach the next; the scene,
 * its camera and model pointers live from initTestCase to cleanupTestCase.
 */
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QVector3D>
#include <QtEndian>
#include <QtTest>

#include <memory>

// Runs during static initialization, before main creates the application, which is when the
// backend variable and the shader-cache attribute must already be set.
static const bool environmentSet = [] {
    // As the program runs the scene: OpenGL for Qt Quick, no QML disk cache. The shader caches
    // stay off so that no run leaves files behind.
    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QML_DISABLE_DISK_CACHE", "true");
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    return true;
}();

// Also the base against which the light probe's relative source is resolved.
static const QUrl sceneUrl()
{
    return QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml"));
}

// The scene in a widget of the size the form gives it.
class SceneWidget
{
public:
    // SizeRootObjectToView makes the root item follow the widget, so the fixed 330x220 size is the
    // scene's size.
    SceneWidget()
    {
        widget.setClearColor(Qt::transparent);
        widget.setResizeMode(QQuickWidget::SizeRootObjectToView);
        widget.setFixedSize(330, 220);
        widget.setSource(sceneUrl());
        widget.show();
    }

    QObject *root() const { return widget.rootObject(); }
    // Looks up a QML id in the root's context; null when there is no root, so a failed load gives
    // null instead of a crash.
    QObject *byId(const char *id) const
    {
        return root() ? qmlContext(root())->objectForName(QString::fromLatin1(id)) : nullptr;
    }

    // Wheel events go to the widget's centre, half of 330x220, and are delivered synchronously, so
    // the camera can be read right after.
    void wheel(QPoint angleDelta)
    {
        const QPointF pos(165, 110);
        QWheelEvent event(pos, widget.mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&widget, &event);
    }

    QQuickWidget widget;
};

static QVector3D vec(const QObject *object, const char *property)
{
    return object->property(property).value<QVector3D>();
}

static bool fuzzyEqual(const QVector3D &a, const QVector3D &b)
{
    // A tolerance of 0.001 in distance absorbs float round-off through QML properties.
    return (a - b).length() < 1e-3f;
}

static QByteArray describe(const QVector3D &v)
{
    return QByteArray("(") + QByteArray::number(v.x()) + ", " + QByteArray::number(v.y()) + ", " +
           QByteArray::number(v.z()) + ")";
}

// A macro so that a failed QVERIFY2 leaves the test function; the message shows both vectors.
#define COMPARE_VEC(actual, expected)                                                              \
    do {                                                                                           \
        const QVector3D a_ = (actual), e_ = (expected);                                            \
        QVERIFY2(fuzzyEqual(a_, e_), describe(a_) + " != " + describe(e_));                        \
    } while (false)

// One scene for all cases; init() undoes what a case changed.
class tst_Scene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sceneLoadsWithInitialCameraAndModel();
    void modelIsDrawnOverSkyBox();
    void lightProbeComesPrefiltered();
    void quickSetDataTurnsModel_data();
    void quickSetDataTurnsModel();
    void wheelStepsFieldOfViewWithinRange_data();
    void wheelStepsFieldOfViewWithinRange();
    void rightClickResetsCameraOtherClicksDoNot();

private:
    // Reset in cleanupTestCase so the widget and its scene go before the test object.
    std::unique_ptr<SceneWidget> m_scene;
    // Point into the scene's QML objects; valid only while m_scene lives.
    QObject *m_camera = nullptr;
    QObject *m_model = nullptr;
};

void tst_Scene::initTestCase()
{
    m_scene = std::make_unique<SceneWidget>();
    // Two minutes for the first exposure, which covers loading and the first frame on whatever
    // renderer the machine has.
    QVERIFY(QTest::qWaitForWindowExposed(&m_scene->widget, 120000));
    // Ready with no errors means the QML loaded completely.
    QCOMPARE(m_scene->widget.status(), QQuickWidget::Ready);
    QVERIFY2(m_scene->widget.errors().isEmpty(),
             qPrintable(m_scene->widget.errors().value(0).toString()));
    QVERIFY(m_scene->root());
    m_camera = m_scene->byId("camera");
    m_model = m_scene->byId("model");
    QVERIFY(m_camera);
    QVERIFY(m_model);
}

// Undo what an earlier case did, behind the scene's back.
void tst_Scene::init()
{
    // The same values sceneLoadsWithInitialCameraAndModel expects after loading.
    m_camera->setProperty("position", QVector3D(0, 0, 300));
    m_camera->setProperty("fieldOfView", 30.0);
    m_camera->setProperty("eulerRotation", QVector3D(0, 0, 0));
    m_model->setProperty("visible", true);
}

void tst_Scene::cleanupTestCase()
{
    m_scene.reset();
}

// Runs first, before init() has touched anything after the load.
void tst_Scene::sceneLoadsWithInitialCameraAndModel()
{
    auto *view = qobject_cast<QQuickItem *>(m_scene->root());
    QVERIFY(view);
    // The root item gets the widget's size through SizeRootObjectToView.
    QCOMPARE(view->size(), QSizeF(330, 220));

    COMPARE_VEC(vec(m_camera, "position"), QVector3D(0, 0, 300));
    COMPARE_VEC(vec(m_camera, "eulerRotation"), QVector3D(0, 0, 0));
    QCOMPARE(m_camera->property("fieldOfView").toReal(), 30.0);
    QCOMPARE(m_camera->property("clipNear").toReal(), 1.0);
    QCOMPARE(m_camera->property("clipFar").toReal(), 1000000.0);

    // The model starts yawed -90, the same as the first row of quickSetDataTurnsModel.
    COMPARE_VEC(vec(m_model, "eulerRotation"), QVector3D(0, -90, 0));
    COMPARE_VEC(vec(m_model, "position"), QVector3D(0, 0, 0));
    COMPARE_VEC(vec(m_model, "scale"), QVector3D(1, 1, 1));
}

// Mean absolute difference per channel over a rectangle of two images.
static double meanDifference(const QImage &a, const QImage &b, const QRect &area)
{
    // Rectangle bounds are inclusive, hence top..bottom and left..right; the result runs from 0 to
    // 255.
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum +=
                qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
        }
    }
    // Three channels per pixel: one pixel off by 30 in red alone, over a 1x1 area, gives 10.
    return sum / (3.0 * area.width() * area.height());
}

void tst_Scene::modelIsDrawnOverSkyBox()
{
    // The same widget is grabbed twice with only the model's visibility changed in between, so any
    // difference between the images is the model.
    const QImage shown = m_scene->widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QVERIFY(m_model->setProperty("visible", false));
    const QImage hidden = m_scene->widget.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // The framebuffer is in device pixels, hence the ratio.
    QCOMPARE(shown.size(), QSize(330, 220) * m_scene->widget.devicePixelRatio());
    QCOMPARE(hidden.size(), shown.size());

    const QString snapshots = qEnvironmentVariable("TRACKER_SCENE_SNAPSHOTS");
    if (!snapshots.isEmpty()) {
        shown.save(snapshots + QStringLiteral("/scene.png"));
        hidden.save(snapshots + QStringLiteral("/scene-sky.png"));
    }

    // The sky box is drawn, not a flat clear colour: sky above, ground below.
    const QSize s = shown.size();
    // Bands one eighth of the height, 2 pixels in from each edge: with 220 rows these are rows 2
    // to 28 and 191 to 217.
    const QRect top(0, 2, s.width(), s.height() / 8);
    const QRect bottom(0, s.height() - 2 - s.height() / 8, s.width(), s.height() / 8);
    const double skyToGround =
        meanDifference(hidden.copy(top), hidden.copy(bottom), QRect(QPoint(), top.size()));
    // Above 10 means top and bottom differ, which a single clear colour would not give.
    QVERIFY2(skyToGround > 10.0, QByteArray::number(skyToGround));
    // The corners are sky in both images, the centre is the model in one of them.
    const QRect corner(2, 2, s.width() / 10, s.height() / 10);
    // For 330x220 the corner is 33x22 at (2,2) and the centre 82x55 at (123,82).
    const QRect centre(s.width() * 3 / 8, s.height() * 3 / 8, s.width() / 4, s.height() / 4);
    QVERIFY2(meanDifference(shown, hidden, corner) < 2.0,
             QByteArray::number(meanDifference(shown, hidden, corner)));
    QVERIFY2(meanDifference(shown, hidden, centre) > 25.0,
             QByteArray::number(meanDifference(shown, hidden, centre)));
}

// From a plain picture Qt Quick 3D would prefilter the probe on the GUI thread before the
// first frame, for seconds with a software renderer; a baked cube map with its mip levels is
// taken as it is.
void tst_Scene::lightProbeComesPrefiltered()
{
    QObject *environment = m_scene->byId("environment");
    QVERIFY(environment);
    auto *probe = environment->property("lightProbe").value<QObject *>();
    QVERIFY(probe);
    // The probe's source may be relative to main.qml; resolving it against the scene URL gives the
    // resource path.
    const QUrl source = sceneUrl().resolved(probe->property("source").toUrl());
    QCOMPARE(source.scheme(), QStringLiteral("qrc"));
    // QFile opens a qrc resource by its path with a ':' in front.
    QFile file(QLatin1Char(':') + source.path());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(source.toString()));

    // KTX 1.1: an identifier, then 32-bit fields in the byte order of the writer.
    const QByteArray header = file.read(64);
    QCOMPARE(header.size(), 64);
    QCOMPARE(header.left(12), QByteArray("\xABKTX 11\xBB\r\n\x1A\n"));
    // Fields are read as little-endian, which the check on field 0 confirms is the writer's byte
    // order.
    const auto field = [&header](int index) {
        return qFromLittleEndian<quint32>(header.constData() + 12 + 4 * index);
    };
    QCOMPARE(field(0), 0x04030201u);
    // In the KTX 1.1 header fields 6 and 7 are pixel width and height, 10 the number of faces and
    // 11 the number of mip levels.
    QVERIFY(field(6) > 0);
    QCOMPARE(field(7), field(6));                           // square faces
    QCOMPARE(field(10), 6u);                                // of a cube
    QVERIFY2(field(11) > 1, QByteArray::number(field(11))); // with the prefiltered levels
}

void tst_Scene::quickSetDataTurnsModel_data()
{
    QTest::addColumn<QVector3D>("euler");
    QTest::newRow("initial orientation") << QVector3D(0, -90, 0);
    QTest::newRow("pitch, yaw and roll") << QVector3D(-30, -100, -45);
    QTest::newRow("yaw past 90") << QVector3D(0, 170, 0);
    QTest::newRow("identity") << QVector3D(0, 0, 0);
}

void tst_Scene::quickSetDataTurnsModel()
{
    QFETCH(QVector3D, euler);
    QVariant returned;
    // quickSetData is a QML function on the root item; invokeMethod returns false if it is
    // missing, and it runs directly in this thread.
    QVERIFY(QMetaObject::invokeMethod(m_scene->root(), "quickSetData", Qt::AutoConnection,
                                      Q_RETURN_ARG(QVariant, returned),
                                      Q_ARG(QVariant, QVariant(euler))));
    // It must return the vector it was given and also apply it to the model.
    COMPARE_VEC(returned.value<QVector3D>(), euler);
    COMPARE_VEC(vec(m_model, "eulerRotation"), euler);
}

void tst_Scene::wheelStepsFieldOfViewWithinRange_data()
{
    QTest::addColumn<QList<QPoint>>("steps");
    QTest::addColumn<QList<qreal>>("fieldOfView");
    const QPoint forward(0, 120), backward(0, -120);
    // Each event moves fieldOfView by 5 from the 30 that init() sets, kept within 20 to 60,
    // however large or small the delta; a vertical delta of zero counts as backward.
    QTest::newRow("six forward steps reach 60, more stay")
        << QList<QPoint>(8, forward) << QList<qreal>{35, 40, 45, 50, 55, 60, 60, 60};
    QTest::newRow("two backward steps reach 20, more stay")
        << QList<QPoint>(4, backward) << QList<qreal>{25, 20, 20, 20};
    QTest::newRow("no vertical delta counts backward")
        << QList<QPoint>{QPoint(120, 0), QPoint(-120, 0), QPoint(0, 0)} << QList<qreal>{25, 20, 20};
    QTest::newRow("small delta is a whole step")
        << QList<QPoint>{QPoint(0, 15), QPoint(0, -15)} << QList<qreal>{35, 30};
    QTest::newRow("down from the top, up from the bottom")
        << QList<QPoint>{forward,  forward,  forward,  forward,  forward,  forward,
                         backward, backward, backward, backward, backward, backward,
                         backward, backward, backward, forward}
        << QList<qreal>{35, 40, 45, 50, 55, 60, 55, 50, 45, 40, 35, 30, 25, 20, 20, 25};
}

void tst_Scene::wheelStepsFieldOfViewWithinRange()
{
    QFETCH(QList<QPoint>, steps);
    QFETCH(QList<qreal>, fieldOfView);
    for (int i = 0; i < steps.size(); ++i) {
        m_scene->wheel(steps.at(i));
        // Checked after every event, so a wrong clamp or a missed step shows at the step where it
        // happens.
        QCOMPARE(m_camera->property("fieldOfView").toReal(), fieldOfView.at(i));
    }
}

void tst_Scene::rightClickResetsCameraOtherClicksDoNot()
{
    QQuickWidget &widget = m_scene->widget;

    // Turn the camera by dragging with the left button, then zoom.
    const QPoint centre(165, 110);
    // Eight moves of (6,3) pixels, 20 ms apart, carry the pointer to 48,24 from the centre, where
    // the button is released.
    QTest::mousePress(&widget, Qt::LeftButton, {}, centre);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&widget, centre + QPoint(6 * step, 3 * step), 20);
    // Waits up to 30 s for the rotation to leave zero, since the drag can take effect over later
    // frames.
    QTRY_VERIFY_WITH_TIMEOUT(!fuzzyEqual(vec(m_camera, "eulerRotation"), QVector3D()), 30000);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, centre + QPoint(48, 24), 20);
    m_scene->wheel(QPoint(0, 120));
    m_scene->wheel(QPoint(0, 120));
    // Keys are off in the scene, so only code moves the camera itself.
    m_camera->setProperty("position", QVector3D(10, -20, 250));
    const QVector3D turned = vec(m_camera, "eulerRotation");
    // Two forward wheel steps from 30.
    QCOMPARE(m_camera->property("fieldOfView").toReal(), 40.0);

    QTest::mouseClick(&widget, Qt::LeftButton, {}, centre);
    QTest::mouseClick(&widget, Qt::MiddleButton, {}, centre);
    // Left and middle clicks leave zoom, position and rotation as they were.
    QCOMPARE(m_camera->property("fieldOfView").toReal(), 40.0);
    COMPARE_VEC(vec(m_camera, "position"), QVector3D(10, -20, 250));
    COMPARE_VEC(vec(m_camera, "eulerRotation"), turned);

    QTest::mouseClick(&widget, Qt::RightButton, {}, centre);
    // A right click restores the values from loading, the same ones init() sets.
    QCOMPARE(m_camera->property("fieldOfView").toReal(), 30.0);
    COMPARE_VEC(vec(m_camera, "position"), QVector3D(0, 0, 300));
    COMPARE_VEC(vec(m_camera, "eulerRotation"), QVector3D(0, 0, 0));
}

QTEST_MAIN(tst_Scene)
#include "tst_scene.moc"
