// The agreement rule between the device's mode, the lit buttons, the
// desktop's view and the position, as a table.

#include "transport_agreement.h"

#include <QTest>

using namespace sonarium::vcl;
using namespace sonarium::test;


// Qt Test runs table once for each row of table_data. A row is one view of the player and whether
// disagreement should accept it, so a change to the rule needs its rows changed too.
class TransportAgreementRule : public QObject {
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint32>("lit");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("canPause");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("heard");  // -1 not listened, 0 silence, 1 sound
        QTest::addColumn<bool>("agrees");

        // The button sets the rows share, kept as bits because the column is a quint32. The
        // stopped set also serves for a device paused by a step.
        const quint32 running = TButtonSet{btPause, btStop, btNext, btPrev}.Bits();
        const quint32 stopped = TButtonSet{btPlay, btRecord, btNext, btPrev}.Bits();
        const quint32 paused = TButtonSet{btPlay, btPause, btStop, btRecord, btNext, btPrev}.Bits();
        QTest::newRow("playing") << int(mpPlaying) << running << "Playing" << true << true << 1 << true;
        QTest::newRow("playing, not listened") << int(mpPlaying) << running << "Playing" << true << true << -1 << true;
        QTest::newRow("playing, silent") << int(mpPlaying) << running << "Playing" << true << true << 0 << false;
        // Buttons, status and sound all fit playback here, so the standing position is the one
        // fault.
        QTest::newRow("playing, standing") << int(mpPlaying) << running << "Playing" << true << false << 1 << false;
        // What Previous left during playback: the bar as after a stop.
        QTest::newRow("playing, bar stopped") << int(mpPlaying) << stopped << "Playing" << false << true << 1 << false;
        QTest::newRow("recording") << int(mpRecording) << running << "Playing" << true << true << -1 << true;
        // Silence passes while recording because disagreement looks at heard only in mpPlaying.
        QTest::newRow("recording, heard nothing") << int(mpRecording) << running << "Playing" << true << true << 0
                                                  << true;
        QTest::newRow("paused") << int(mpPaused) << paused << "Paused" << true << false << 0 << true;
        // Pause and Stop are grey together and CanPause is false with them, which the paused rules
        // accept.
        QTest::newRow("paused after a step") << int(mpPaused) << stopped << "Paused" << false << false << 0 << true;
        QTest::newRow("paused, CanPause false") << int(mpPaused) << paused << "Paused" << false << false << 0 << false;
        // Adding Pause to the stopped set leaves Stop grey, which breaks the rule that the two go
        // together. CanPause is true to match Pause, so nothing else is at fault.
        QTest::newRow("paused, Pause alone") << int(mpPaused) << (stopped | TButtonSet{btPause}.Bits()) << "Paused"
                                             << true << false << 0 << false;
        QTest::newRow("paused, heard") << int(mpPaused) << paused << "Paused" << true << false << 1 << false;
        QTest::newRow("paused, said stopped") << int(mpPaused) << paused << "Stopped" << true << false << 0 << false;
        QTest::newRow("stopped") << int(mpStopped) << stopped << "Stopped" << false << false << 0 << true;
        QTest::newRow("stopped, moving") << int(mpStopped) << stopped << "Stopped" << false << true << 0 << false;
        QTest::newRow("stopped, Stop lit") << int(mpStopped) << running << "Stopped" << true << false << 0 << false;
        QTest::newRow("stopped, said playing") << int(mpStopped) << stopped << "Playing" << false << false << 0
                                               << false;
        QTest::newRow("stopped, heard") << int(mpStopped) << stopped << "Stopped" << false << false << 1 << false;
        QTest::newRow("door open") << int(mpOpen) << stopped << "Stopped" << false << false << -1 << true;
        // The cast is needed: Qt Test checks each value's type against its column, and a plain 0
        // would be an int.
        QTest::newRow("nothing open") << int(mpNotReady) << quint32(0) << "Stopped" << false << false << -1 << true;
        QTest::newRow("nothing open, lit") << int(mpNotReady) << stopped << "Stopped" << false << false << -1
                                           << false;
    }
    void table()
    {
        QFETCH(int, mode);
        QFETCH(quint32, lit);
        QFETCH(QString, status);
        QFETCH(bool, canPause);
        QFETCH(bool, moving);
        QFETCH(int, heard);
        QFETCH(bool, agrees);
        TransportView view;
        view.mode = TMPModes(mode);
        // Turns the bits back into a set: a button's number is its bit position, so bit 2 set adds
        // TMPBtnType(2).
        for (int b = 0; b < kButtonCount; ++b)
            if (lit & (1u << b))
                view.lit = view.lit + TButtonSet{TMPBtnType(b)};
        view.status = status;
        view.canPause = canPause;
        view.moving = moving;
        // With -1 the optional stays empty and sound is not judged; 0 stores false and 1 stores
        // true.
        if (heard >= 0)
            view.heard = heard == 1;
        const QString said = disagreement(view);
        // A row passes when an empty answer coincides with agrees. On failure the message is the
        // list of faults, or "agrees" where a fault was expected and none was found.
        QVERIFY2(said.isEmpty() == agrees, qPrintable(said.isEmpty() ? QStringLiteral("agrees") : said));
    }
};

// No application object is created, as the rule works on plain values without window or event
// loop.
QTEST_APPLESS_MAIN(TransportAgreementRule)
#include "test_transport_agreement.moc"
