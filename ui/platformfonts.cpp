#include "platformfonts.h"

#include <QFont>
#include <QStringList>

void substituteWindowsFonts()
{
    // Consolas is a Windows font. The fixed button sizes are made for its narrow monospaced
    // Latin and short line height: Inconsolata has both. The CJK mono face is as narrow but its
    // tall line puts descenders below a button's contents, so it comes second, for Chinese
    // (Simplified glyph forms) and where Inconsolata is missing.
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("Inconsolata"),
                                                            QStringLiteral("Noto Sans Mono CJK SC"),
                                                            QStringLiteral("DejaVu Sans Mono")});
}
