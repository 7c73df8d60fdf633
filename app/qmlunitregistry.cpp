#include "app/qmlunitregistry.h"

#include <QDir>
#include <QtQml/qqmlprivate.h>

// Emitted by qmlcachegen from the two scene files at build time.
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

namespace {

QQmlPrivate::CachedQmlUnit cachedUnit(const unsigned char *data,
                                      const QQmlPrivate::AOTCompiledFunction *functions)
{
    return {reinterpret_cast<const QV4::CompiledData::Unit *>(data), functions, nullptr};
}

} // namespace

Q_GLOBAL_STATIC(QmlUnitRegistry, unitRegistry)

QmlUnitRegistry::QmlUnitRegistry()
{
    namespace Gen = QmlCacheGeneratedCode;
    m_units.insert(QStringLiteral("/quickview/qt5/CameraModel.qml"),
                   cachedUnit(Gen::_quickview_qt5_CameraModel_qml::qmlData,
                              Gen::_quickview_qt5_CameraModel_qml::aotBuiltFunctions));
    m_units.insert(QStringLiteral("/quickview/qt5/main.qml"),
                   cachedUnit(Gen::_quickview_qt5_main_qml::qmlData,
                              Gen::_quickview_qt5_main_qml::aotBuiltFunctions));
}

const QQmlPrivate::CachedQmlUnit *QmlUnitRegistry::lookupCachedUnit(const QUrl &url)
{
    if (url.scheme() != QLatin1String("qrc"))
        return nullptr;
    QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    if (path.isEmpty())
        return nullptr;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    const QmlUnitRegistry *registry = unitRegistry();
    if (!registry)
        return nullptr;
    const auto it = registry->m_units.constFind(path);
    return it == registry->m_units.constEnd() ? nullptr : &it.value();
}

// Q_INIT_RESOURCE declares the tree's function, which lives in the global namespace.
static void initSceneResources()
{
    Q_INIT_RESOURCE(quickview);
}

static void cleanupSceneResources()
{
    Q_CLEANUP_RESOURCE(quickview);
}

// Static initialiser and exit handler of the compiled scene. The registry is created before the
// hook goes in, so a lookup never has to create it while the engine holds its type lock. The
// scene's resource tree is registered here too (a second registration is a no-op), so the units
// are never found without their sources. Constructed after Qt QML's type data, so destroyed
// before it.
namespace {

struct UnitCacheRegistration
{
    UnitCacheRegistration()
    {
        unitRegistry();
        QQmlPrivate::RegisterQmlUnitCacheHook hook = {0, &QmlUnitRegistry::lookupCachedUnit};
        QQmlPrivate::qmlregister(QQmlPrivate::QmlUnitCacheHookRegistration, &hook);
        initSceneResources();
    }
    ~UnitCacheRegistration()
    {
        cleanupSceneResources();
        QQmlPrivate::qmlunregister(QQmlPrivate::QmlUnitCacheHookRegistration,
                                   quintptr(&QmlUnitRegistry::lookupCachedUnit));
    }
    UnitCacheRegistration(const UnitCacheRegistration &) = delete;
    UnitCacheRegistration &operator=(const UnitCacheRegistration &) = delete;
};

const UnitCacheRegistration unitCacheRegistration;

} // namespace
