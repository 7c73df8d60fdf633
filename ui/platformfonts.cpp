#include "platformfonts.h"

#include <QFont>
#include <QStringList>

void substituteWindowsFonts()
{
    // Consolas is a Windows font. Its narrow monospaced Latin is what the fixed button widths
    // are made for; the CJK mono face is as narrow and has Simplified Chinese glyph forms.
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("Noto Sans Mono CJK SC"),
                                                            QStringLiteral("DejaVu Sans Mono")});
}
