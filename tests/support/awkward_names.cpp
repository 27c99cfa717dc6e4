#include "awkward_names.h"

#include <QString>
#include <QTest>

namespace sonarium::test {

void awkwardNameRows()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << QStringLiteral("con espacios y más.wav");
    QTest::newRow("hash") << QStringLiteral("pista #1.wav");
    QTest::newRow("question") << QStringLiteral("¿qué?.wav");
    QTest::newRow("percent") << QStringLiteral("100% ruido %20.wav");
    QTest::newRow("quotes") << QStringLiteral("\"comillas\" y 'apóstrofos'.wav");
    QTest::newRow("non-ascii") << QStringLiteral("canción ñandú 音楽.wav");
}

}  // namespace sonarium::test
