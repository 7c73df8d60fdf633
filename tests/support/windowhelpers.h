#pragma once

#include <QQuickWidget>
#include <QUrl>
#include <QWidget>

// Unloads the main window's 3D scene. The view keeps its fixed size, so the layout stays the
// same, but a shown window no longer pays for the scene's first frame, which takes seconds
// with a software renderer. For tests that are not about the 3D view.
inline void dropScene(QWidget *window)
{
    if (auto *view = window->findChild<QQuickWidget *>(QStringLiteral("quickWidget")))
        view->setSource(QUrl());
}
