#pragma once

#include <QChart>
#include <QColor>

// Light text on a darker background gets the dark chart theme; equal lightness does not.
inline QChart::ChartTheme chartThemeFor(const QColor &background, const QColor &foreground)
{
    return background.lightness() < foreground.lightness() ? QChart::ChartThemeDark
                                                           : QChart::ChartThemeLight;
}
