// The start-up probe with a kind of device really missing: each row starts
// the window in a process of its own, in an environment that lacks
// something, and reads what the probe left. Only the main-menu entry of a
// missing kind goes; its command stays everywhere else.

#include "device_error.h"
#include "test_media.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::test;
using sonarium::media::ErrorCode;
using sonarium::media::errorText;

class ProbeTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir temp_;

private slots:
    void missingKinds_data()
    {
        QTest::addColumn<QStringList>("environment");  // NAME=value; empty value: unset
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("f4");
        const QString cd = QStringLiteral("SONARIUM_CD_DEVICE=") + mediaPath(kCdAudioCue);
        const QString fullMenu = "menu: ActSonido ActCDAudio ActMIDI - ActVideo";
        const QString cdOpens = "F4: open 1, caption Velmoraz - Sonarium, panel 3 canciones, boxes []";
        // The device's text, with what it names in brackets.
        auto cdFails = [](ErrorCode code, const QString& detail = {}) {
            return QStringLiteral("F4: open 0, caption Velmoraz - Sonarium, panel , boxes [Velmoraz - Sonarium / %1%2]")
                .arg(errorText(code), detail.isEmpty() ? QString() : " (" + detail + ")");
        };
        QTest::newRow("everything there") << QStringList{cd} << fullMenu << cdOpens;
        QTest::newRow("CD image missing")
            << QStringList{"SONARIUM_CD_DEVICE=/nonexistent/disco.cue"}
            << "menu: ActSonido ActMIDI - ActVideo" << cdFails(ErrorCode::NoCdDrive, "/nonexistent/disco.cue");
        QTest::newRow("soundfont missing")
            << QStringList{cd, "SONARIUM_SOUNDFONT=/nonexistent/banco.sf2"}
            << "menu: ActSonido ActCDAudio - ActVideo" << cdOpens;
        // Neither through the pulse protocol nor, where pipewire-alsa is
        // installed, through ALSA to PipeWire itself.
        QTest::newRow("no sound server")
            << QStringList{cd, "PULSE_SERVER=unix:/nonexistent/pulse/native", "PIPEWIRE_RUNTIME_DIR=/nonexistent"}
            << "menu: - ActVideo"
            << cdFails(ErrorCode::NoAudioOutput);
        // No GStreamer plugins at all: no kind can be opened.
        QTest::newRow("no media plugins")
            << QStringList{cd, "GST_PLUGIN_SYSTEM_PATH_1_0=/nonexistent", "GST_PLUGIN_PATH_1_0=/nonexistent",
                           "GST_REGISTRY_1_0=" + temp_.filePath("registry.bin")}
            << "menu: -" << cdFails(ErrorCode::MissingPlugin, "cdiocddasrc");
    }

    void missingKinds()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, menu);
        QFETCH(QString, f4);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("SONARIUM_CD_DEVICE");
        for (const QString& setting : environment) {
            const qsizetype eq = setting.indexOf('=');
            env.insert(setting.left(eq), setting.mid(eq + 1));
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(SONARIUM_PROBE_REPORT), {});
        QVERIFY(child.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(errors));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], menu);
        // The commands stay, enabled, in the context menu and on the tool bar.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(lines[1 + i].endsWith(": enabled 1, context menu 1, tool bar 1"), qPrintable(lines[1 + i]));
        QCOMPARE(lines[5], f4);
        QCOMPARE(lines[6], QStringLiteral("ended 0"));
    }

    // The probe waits until the window is on screen, yet no menu and no
    // open comes before it: the window just shown, with MIDI and the CD
    // missing, a menu popped up at once already lacks their entries, and a
    // file opened at once (or given as the argument) stays open after the
    // probe's turn in the event loop has come and gone.
    void probeBeforeFirstUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        const QString tone = mediaPath(kToneStereo16.name);
        const QString menu = "probe done 1, menu: ActSonido - ActVideo";
        const QString stillOpen = "later: open 1, stopped 1, caption " + tone + ", boxes 0";
        QTest::newRow("menu at once") << QStringList{"menu"}
                                      << QStringList{"shown, probe done 0", "menu drawn: Sonido... - Vídeo...", menu};
        QTest::newRow("file at once")
            << QStringList{"open", tone}
            << QStringList{"shown, probe done 0", "opened at once: open 1, caption " + tone, stillOpen, menu};
        QTest::newRow("file as argument")
            << QStringList{"argument", tone} << QStringList{"shown, probe done 0", stillOpen, menu};
    }

    void probeBeforeFirstUse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SONARIUM_CD_DEVICE", "/nonexistent/disco.cue");
        env.insert("SONARIUM_SOUNDFONT", "/nonexistent/banco.sf2");
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(SONARIUM_PROBE_REPORT), arguments);
        QVERIFY(child.waitForFinished(60000));
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(errors));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, expected);
    }
};

QTEST_GUILESS_MAIN(ProbeTest)
#include "test_probe.moc"
