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
    // A second spelling of each kind: the awkward part first, other scripts,
    // a percent escape that decodes to a letter.
    QTest::newRow("spaces, accented") << QStringLiteral("mi canción favorita.wav");
    QTest::newRow("hash first") << QStringLiteral("#1 éxito.wav");
    QTest::newRow("question, two marks") << QStringLiteral("¿por qué?.wav");
    QTest::newRow("percent, escape of a letter") << QStringLiteral("50% más %41.wav");
    QTest::newRow("quotes, short") << QStringLiteral("\"dijo\" 'hola'.wav");
    QTest::newRow("non-ascii, Greek") << QStringLiteral("ñandú 音楽 Ωμέγα.wav");
}

}  // namespace sonarium::test
