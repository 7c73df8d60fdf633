#pragma once

// Ahead-of-time compiled units of the 3D scene's QML files, handed to the QML engine through its
// unit-cache hook. One process-wide table, complete before the first engine exists and never
// changed afterwards, so the engine may consult it from any of its threads.

#include <QHash>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlprivate.h>

class QmlUnitRegistry
{
public:
    QmlUnitRegistry();

    // Null when the file has no compiled unit; the engine then compiles its source.
    static const QQmlPrivate::CachedQmlUnit *lookupCachedUnit(const QUrl &url);

private:
    QHash<QString, QQmlPrivate::CachedQmlUnit> m_units;
};
