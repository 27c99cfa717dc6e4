// Long runs that look for crashes, hangs, leaks and a player that does
// not agree with itself (run them on the sanitizer build too):
//   bench_soak cycles N MEDIA_DIR          N open/play/close cycles over every file
//   bench_soak actions N MEDIA_DIR [SEED]  N random actions on the real window:
//     its menus, bar and position (a thumb dragged too), and every way in from outside it
//     (arguments, drops, the desktop's player controls on the session bus)
// Prints resident memory along the way and what happened.

#include "application.h"
#include "bench_util.h"
#include "desktop_links.h"
#include "device_open.h"
#include "frm_principal.h"
#include "malloc_settings.h"
#include "soak_agreement.h"
#include "soak_bus_client.h"
#include "soak_media.h"
#include "soak_support.h"
#include "soak_ways_in.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMap>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace sonarium;

namespace {

using soak::spin;

QStringList mediaFiles(const QString& dir)
{
    QStringList files;
    for (const QString& name : QDir(dir).entryList({"*.wav", "*.mp3", "*.mid", "*.avi", "*.mpg", "*.mov"}, QDir::Files))
        files << QDir(dir).absoluteFilePath(name);  // the open dialog resolves names against its own folder
    return files;
}

int cycles(int count, const QStringList& files)
{
    QObject context;
    int failures = 0;
    const long start = bench::residentKiB();
    for (int i = 0; i < count; ++i) {
        media::OpenRequest request;
        request.fileName = files[i % files.size()];
        media::DeviceError error;
        auto device = media::openDevice(request, error);
        if (!device) {
            ++failures;
            std::fprintf(stderr, "open %s: %s\n", qPrintable(request.fileName), qPrintable(error.text()));
            continue;
        }
        device->play({&context, [](media::NotifyResult) {}});
        spin(50);
        device->close();
        device.reset();
        spin(5);
        if ((i + 1) % 100 == 0)
            std::printf("| %d cycles | %ld KiB |\n", i + 1, bench::residentKiB());
    }
    std::printf("\n%d cycles, %d failed opens, memory %+ld KiB\n", count, failures, bench::residentKiB() - start);
    return failures == 0 ? 0 : 1;
}

// Answers whatever dialog or message box a random action opened: dialogs
// pick a random file or are cancelled, message boxes are read and closed.
class Answerer : public QObject {
public:
    Answerer(QStringList files, soak::Trail& trail, const ui::TfrmPrincipal& window)
        : files_(std::move(files)), trail_(trail), window_(window)
    {
        connect(&timer_, &QTimer::timeout, this, &Answerer::look);
        timer_.start(20);
    }
    QStringList messages;
    QStringList contexts;  // for each message: what led to it, and what was open

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                messages << box->text();
                contexts << QStringLiteral("%1 [%2]").arg(trail_.text(), window_.windowTitle());
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                if (soak::pick(3) == 0) {
                    trail_.add(QStringLiteral("dialog cancelled"));
                    dialog->reject();
                } else {
                    const QString file = files_[soak::pick(files_.size())];
                    trail_.add(QStringLiteral("dialog chose %1").arg(file));
                    dialog->selectFile(file);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                }
            }
        }
    }
    QStringList files_;
    soak::Trail& trail_;
    const ui::TfrmPrincipal& window_;
    QTimer timer_;
};

// The only messages a user may see in random use, and why they are right:
// a request on a closed device, the zoom entries, Record on a device that
// cannot record (the bar enables Record after every stop, whatever the
// device), and the web address the soak itself hands over as an argument,
// a drop or a bus request, which the player cannot open.
QStringList expectedMessages()
{
    return {QStringLiteral("No hay dispositivos MCI abiertos"), QStringLiteral("No disponible"),
            QStringLiteral("Este dispositivo no puede grabar."), soak::SoakMedia::unsupportedMessage()};
}

int actions(int count, const soak::SoakMedia& media)
{
    auto* f = new ui::TfrmPrincipal;
    f->show();
    // What main() adds to the window: drops and the desktop's player controls.
    auto links = std::make_unique<desktop::DesktopLinks>(*f);
    soak::Trail trail;
    soak::WaysIn ways(*f, media, trail);
    soak::BusClient bus(media, trail);
    const bool onBus = links->Mpris() && bus.reachable();
    if (!onBus)
        std::printf("sin bus de sesión: las órdenes del escritorio no se prueban\n");
    Answerer answer(media.files(), trail, *f);
    soak::AgreementWatch agreement(*f, bus, onBus, trail);
    QList<vcl::TAction*> commands = {f->ActSonido, f->ActMIDI, f->ActAbrir, f->ActVideo, f->ActGuardarCambios,
                                     f->ActVerControles, f->ActVerBarra, f->ActPantallaCompleta,
                                     f->ActSiempreEncima, f->ActOcultarMenu, f->ActVerBarraTitulo};
    if (!media.cdImage().isEmpty())
        commands << f->ActCDAudio;
    const long start = bench::residentKiB();
    QElapsedTimer clock;
    clock.start();
    // One random action, noted on the trail before it runs: it may open a
    // dialog or a message box.
    auto act = [&] {
        switch (soak::pick(12)) {
        case 0: {
            vcl::TAction* command = commands[soak::pick(commands.size())];
            trail.add(command->objectName());
            command->Execute();
            break;
        }
        case 1: {
            auto* button = f->Control->Bar()->Button(vcl::TMPBtnType(soak::pick(8)));  // not eject
            if (button->isEnabled()) {
                trail.add(QStringLiteral("bar %1").arg(button->accessibleName()));
                button->click();
            }
            break;
        }
        case 2:
            if (f->Posicion->isEnabled()) {
                const bool forward = soak::pick(2);
                trail.add(forward ? QStringLiteral("position +1 s") : QStringLiteral("position -1 s"));
                f->Posicion->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd
                                                   : QAbstractSlider::SliderSingleStepSub);
            }
            break;
        case 3: f->resize(200 + soak::pick(800), 100 + soak::pick(600)); break;
        case 4: {
            const QString file = media.randomFile();
            trail.add(QStringLiteral("open %1").arg(file));
            f->AbrirRuta(file);
            break;
        }
        case 5: soak::spin(soak::pick(100)); break;
        case 6: ways.openByArgument(); break;
        case 7: ways.dragAndDrop(); break;
        case 8:
        case 9:
            if (onBus)
                bus.act();
            break;
        case 10: ways.saveAfterRecord(); break;
        case 11:
            // The thumb held and dragged to a few places, as a mouse does.
            if (f->Posicion->isEnabled()) {
                trail.add(QStringLiteral("drag"));
                f->Posicion->setSliderDown(true);
                for (int move = soak::pick(6); move >= 0; --move) {
                    f->Posicion->setSliderPosition(soak::pick(f->Posicion->Max() + 1));
                    soak::spin(soak::pick(30));
                }
                f->Posicion->setSliderDown(false);
            }
            break;
        }
    };
    for (int i = 0; i < count; ++i) {
        act();
        soak::spin(1);
        if (!agreement.check())
            std::printf("disagreement: %s\n", qPrintable(agreement.disagreements.last()));
        if ((i + 1) % 500 == 0)
            std::printf("| %d actions | %ld KiB | %.0f s |\n", i + 1, bench::residentKiB(), clock.elapsed() / 1000.0);
    }
    // What came late (a drop or an argument opens from the event loop)
    // still counts.
    soak::spin(500);
    const QStringList expected = expectedMessages();
    int unexpected = 0;
    QMap<QString, int> seen;
    for (qsizetype k = 0; k < answer.messages.size(); ++k) {
        const QString& m = answer.messages[k];
        if (!expected.contains(m)) {
            ++unexpected;
            std::printf("message: %s\n  after: %s\n", qPrintable(m), qPrintable(answer.contexts[k]));
        } else {
            ++seen[m];
        }
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        std::printf("expected %d× %s\n", it.value(), qPrintable(it.key()));
    // A desktop's call without an answer, or values that contradict each
    // other, is as much a fault as a message.
    for (const QString& fault : bus.faults) {
        ++unexpected;
        std::printf("bus: %s\n", qPrintable(fault));
    }
    std::printf("\nways in: %d arguments, %d drops taken, %d refused, %d Record + Ctrl+G (%d saves)%s\n",
                ways.arguments, ways.drops, ways.refused, ways.recordings, ways.saves,
                media.cdImage().isEmpty() ? "" : ", CD image");
    QStringList calls;
    for (auto it = bus.calls.cbegin(); it != bus.calls.cend(); ++it)
        calls << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf("bus calls: %s\n", calls.isEmpty() ? "none" : qPrintable(calls.join(QStringLiteral(", "))));
    std::printf("agreement: %d checks, %d agreed only after a while (at most %d ms), %lld disagreements\n",
                agreement.checks, agreement.settledLater, soak::AgreementWatch::kSettleMs,
                static_cast<long long>(agreement.disagreements.size()));
    std::printf("\n%d actions, %lld messages, %d unexpected, %lld disagreements, memory %+ld KiB\n", count,
                static_cast<long long>(answer.messages.size()), unexpected,
                static_cast<long long>(agreement.disagreements.size()), bench::residentKiB() - start);
    links.reset();
    f->close();
    delete f;
    return unexpected == 0 && agreement.disagreements.isEmpty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program itself starts.
    vcl::LimitMallocArenas();
    // A long run is followed as it goes, also through a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    vcl::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    if (argc < 4) {
        std::fprintf(stderr, "uso: bench_soak cycles|actions N MEDIA_DIR [SEMILLA]\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int count = atoi(argv[2]);
    const QString dir = QString::fromLocal8Bit(argv[3]);
    // The same seed makes the same choices; timing still differs from run
    // to run.
    const quint32 seed = argc > 4 ? QString::fromLocal8Bit(argv[4]).toUInt() : QRandomGenerator::global()->generate();
    soak::random().seed(seed);
    std::printf("seed %u\n", seed);
    if (mode == QLatin1String("cycles")) {
        const QStringList files = mediaFiles(dir);
        return files.isEmpty() ? 2 : cycles(count, files);
    }
    const soak::SoakMedia media(dir);
    if (media.isEmpty()) {
        std::fprintf(stderr, "no hay medios que abrir en %s\n", qPrintable(dir));
        return 2;
    }
    // The player takes the copied CD image for its drive unless told
    // another one.
    if (!media.cdImage().isEmpty() && !qEnvironmentVariableIsSet("SONARIUM_CD_DEVICE"))
        qputenv("SONARIUM_CD_DEVICE", media.cdImage().toLocal8Bit());
    return actions(count, media);
}
