#include "app/qmlunitregistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <private/qqmlcomponent_p.h>
#include <private/qqmlmetatype_p.h>
#include <private/qv4executablecompilationunit_p.h>

// The units qmlcachegen wrote for the two scene files.
namespace QmlCacheGeneratedCode {
namespace _quickview_qt5_main_qml {
extern const unsigned char qmlData[];
extern const QQmlPrivate::AOTCompiledFunction aotBuiltFunctions[];
} // namespace _quickview_qt5_main_qml
namespace _quickview_qt5_CameraModel_qml {
extern const unsigned char qmlData[];
extern const QQmlPrivate::AOTCompiledFunction aotBuiltFunctions[];
} // namespace _quickview_qt5_CameraModel_qml
} // namespace QmlCacheGeneratedCode

// The QML disk cache stays on here, since Qt 6.4 ignores compiled-in units altogether when it
// is disabled; should a file be compiled from source after all, its cache lands in here.
static QTemporaryDir qmlDiskCache;

static const bool environmentSet = [] {
    qputenv("QSG_RHI_BACKEND", "opengl");
    qunsetenv("QML_DISABLE_DISK_CACHE");
    qputenv("QML_DISK_CACHE_PATH", QFile::encodeName(qmlDiskCache.path()));
    return true;
}();

static const void *mainUnit()
{
    return QmlCacheGeneratedCode::_quickview_qt5_main_qml::qmlData;
}

static const void *cameraModelUnit()
{
    return QmlCacheGeneratedCode::_quickview_qt5_CameraModel_qml::qmlData;
}

static const void *unitData(const QQmlPrivate::CachedQmlUnit *unit)
{
    return unit ? static_cast<const void *>(unit->qmlData) : nullptr;
}

class tst_QmlUnitRegistry : public QObject
{
    Q_OBJECT

private slots:
    void lookupCachedUnit_data();
    void lookupCachedUnit();
    void engineAcceptsRegisteredUnits_data();
    void engineAcceptsRegisteredUnits();
    void componentIsBuiltFromCompiledUnits();
};

void tst_QmlUnitRegistry::lookupCachedUnit_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<const void *>("expected");

    const void *none = nullptr;
    QTest::newRow("main, qrc:/") << QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml"))
                                 << mainUnit();
    QTest::newRow("main, qrc:///")
        << QUrl(QStringLiteral("qrc:///quickview/qt5/main.qml")) << mainUnit();
    QTest::newRow("main, dot-dot segment")
        << QUrl(QStringLiteral("qrc:/quickview/qt5/../qt5/main.qml")) << mainUnit();
    QTest::newRow("main, no leading slash")
        << QUrl(QStringLiteral("qrc:quickview/qt5/main.qml")) << mainUnit();
    QTest::newRow("main, percent-encoded")
        << QUrl(QStringLiteral("qrc:/quickview/qt5/%6Dain.qml")) << mainUnit();
    QTest::newRow("camera model, qrc:/")
        << QUrl(QStringLiteral("qrc:/quickview/qt5/CameraModel.qml")) << cameraModelUnit();
    QTest::newRow("camera model, qrc:///")
        << QUrl(QStringLiteral("qrc:///quickview/qt5/CameraModel.qml")) << cameraModelUnit();
    QTest::newRow("camera model, dot-dot segment")
        << QUrl(QStringLiteral("qrc:/quickview/images/../qt5/CameraModel.qml"))
        << cameraModelUnit();
    QTest::newRow("camera model, no leading slash")
        << QUrl(QStringLiteral("qrc:quickview/qt5/CameraModel.qml")) << cameraModelUnit();
    QTest::newRow("file scheme, same path")
        << QUrl::fromLocalFile(QStringLiteral(PROJECT_SOURCE_DIR "/quickview/qt5/main.qml"))
        << none;
    QTest::newRow("file scheme, resource path")
        << QUrl(QStringLiteral("file:///quickview/qt5/main.qml")) << none;
    QTest::newRow("other file in the tree")
        << QUrl(QStringLiteral("qrc:/quickview/qt5/Other.qml")) << none;
    QTest::newRow("wrong case") << QUrl(QStringLiteral("qrc:/quickview/qt5/Main.qml")) << none;
    QTest::newRow("directory only") << QUrl(QStringLiteral("qrc:/quickview/qt5/")) << none;
    QTest::newRow("empty path") << QUrl(QStringLiteral("qrc:")) << none;
    QTest::newRow("empty url") << QUrl() << none;
}

void tst_QmlUnitRegistry::lookupCachedUnit()
{
    QFETCH(QUrl, url);
    QFETCH(const void *, expected);
    QCOMPARE(unitData(QmlUnitRegistry::lookupCachedUnit(url)), expected);
}

void tst_QmlUnitRegistry::engineAcceptsRegisteredUnits_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<const void *>("expected");
    QTest::newRow("main") << QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml")) << mainUnit();
    QTest::newRow("camera model") << QUrl(QStringLiteral("qrc:/quickview/qt5/CameraModel.qml"))
                                  << cameraModelUnit();
}

// The hook was installed before main(), and the engine's own check of a unit's format and Qt
// version passes, so it does not fall back to compiling the source.
void tst_QmlUnitRegistry::engineAcceptsRegisteredUnits()
{
    QFETCH(QUrl, url);
    QFETCH(const void *, expected);
    auto status = QQmlMetaType::CachedUnitLookupError::NoUnitFound;
    const QQmlPrivate::CachedQmlUnit *unit = QQmlMetaType::findCachedCompilationUnit(url, &status);
    QCOMPARE(status, QQmlMetaType::CachedUnitLookupError::NoError);
    QCOMPARE(unitData(unit), expected);
    QVERIFY(unit->aotCompiledFunctions);
}

// The engine turns a cached unit back into its intermediate form and links a unit of its own
// from it, keeping the cached unit's compiled functions; a unit compiled from source has none.
static bool builtFromCachedUnit(QQmlComponent &component,
                                const QQmlPrivate::AOTCompiledFunction *functions)
{
    const auto *unit = QQmlComponentPrivate::get(&component)->compilationUnit.data();
    return unit && unit->aotCompiledFunctions == functions;
}

void tst_QmlUnitRegistry::componentIsBuiltFromCompiledUnits()
{
    namespace Gen = QmlCacheGeneratedCode;
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/quickview/qt5/main.qml")));
    QTRY_VERIFY_WITH_TIMEOUT(!component.isLoading(), 30000);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QVERIFY(builtFromCachedUnit(component, Gen::_quickview_qt5_main_qml::aotBuiltFunctions));

    // CameraModel.qml was loaded as main.qml's dependency; this component is served from that.
    QQmlComponent cameraModel(&engine, QUrl(QStringLiteral("qrc:/quickview/qt5/CameraModel.qml")));
    QVERIFY2(cameraModel.isReady(), qPrintable(cameraModel.errorString()));
    QVERIFY(
        builtFromCachedUnit(cameraModel, Gen::_quickview_qt5_CameraModel_qml::aotBuiltFunctions));

    std::unique_ptr<QObject> scene(component.create());
    QVERIFY2(scene, qPrintable(component.errorString()));
}

QTEST_MAIN(tst_QmlUnitRegistry)
#include "tst_qmlunitregistry.moc"
