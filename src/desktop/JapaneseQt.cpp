#include "desktop/JapaneseQt.h"

#include "desktop/Logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zentora::desktop {

bool useJapanese(QTranslator &qtTexts)
{
    useJapaneseLocale();
    if (!qtTexts.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcDesktop) << "Qt's Japanese translation (qtbase_ja) is not installed";
        return false;
    }
    QCoreApplication::installTranslator(&qtTexts);
    return true;
}

void useJapaneseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

} // namespace zentora::desktop
