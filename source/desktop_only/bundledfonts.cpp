/*
 * Loads both faces and maps the family name even if one load fails, which Qt reports as -1.
 */
#include "bundledfonts.h"

#include <QFont>
#include <QFontDatabase>

bool registerBundledFonts()
{
    const int regular = QFontDatabase::addApplicationFont(":/fonts/Vera.ttf");
    const int bold = QFontDatabase::addApplicationFont(":/fonts/VeraBd.ttf");
    QFont::insertSubstitution("Segoe UI", "Bitstream Vera Sans");
    return regular >= 0 && bold >= 0;
}
