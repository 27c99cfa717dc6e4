// Long runs that look for crashes, hangs and leaks (run them on the
// sanitizer build too):
//   bench_soak cycles N MEDIA_DIR   N open/play/close cycles over every file
//   bench_soak actions N MEDIA_DIR  N random user actions on the real window
// Prints resident memory along the way and what happened.

#include "application.h"
#include "bench_util.h"
#include "device_open.h"
#include "frm_principal.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

using namespace sonarium;

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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
    Answerer(QStringList files) : files_(std::move(files))
    {
        connect(&timer_, &QTimer::timeout, this, &Answerer::look);
        timer_.start(20);
    }
    QStringList messages;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                messages << box->text();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                if (QRandomGenerator::global()->bounded(3) == 0) {
                    dialog->reject();
                } else {
                    dialog->selectFile(files_[QRandomGenerator::global()->bounded(files_.size())]);
                    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                }
            }
        }
    }
    QStringList files_;
    QTimer timer_;
};

int actions(int count, const QStringList& files)
{
    auto* f = new ui::TfrmPrincipal;
    f->show();
    Answerer answer(files);
    auto* random = QRandomGenerator::global();
    QList<vcl::TAction*> commands = {f->ActSonido, f->ActMIDI, f->ActAbrir, f->ActVideo, f->ActGuardarCambios,
                                     f->ActVerControles, f->ActVerBarra, f->ActPantallaCompleta,
                                     f->ActSiempreEncima, f->ActOcultarMenu, f->ActVerBarraTitulo};
    const long start = bench::residentKiB();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        switch (random->bounded(6)) {
        case 0: commands[random->bounded(commands.size())]->Execute(); break;
        case 1: {
            auto* button = f->Control->Bar()->Button(vcl::TMPBtnType(random->bounded(8)));  // not eject
            if (button->isEnabled())
                button->click();
            break;
        }
        case 2:
            if (f->Posicion->isEnabled())
                f->Posicion->triggerAction(random->bounded(2) ? QAbstractSlider::SliderSingleStepAdd
                                                              : QAbstractSlider::SliderSingleStepSub);
            break;
        case 3: f->resize(200 + random->bounded(800), 100 + random->bounded(600)); break;
        case 4:
            f->Control->SetFileName(files[random->bounded(files.size())]);
            f->Control->SetDeviceType(vcl::dtAutoSelect);
            f->AbrirMedio();
            break;
        case 5: spin(random->bounded(100)); break;
        }
        spin(1);
        if ((i + 1) % 1000 == 0)
            std::printf("| %d actions | %ld KiB | %.0f s |\n", i + 1, bench::residentKiB(), clock.elapsed() / 1000.0);
    }
    // The only messages a user may see here: requests on a closed device,
    // the zoom entries, and Record on a device that cannot record (the bar
    // enables Record after every stop, whatever the device).
    const QStringList expected = {QStringLiteral("No hay dispositivos MCI abiertos"), QStringLiteral("No disponible"),
                                  QStringLiteral("Este dispositivo no puede grabar.")};
    int unexpected = 0;
    for (const QString& m : answer.messages) {
        if (!expected.contains(m)) {
            ++unexpected;
            std::printf("message: %s\n", qPrintable(m));
        }
    }
    std::printf("\n%d actions, %lld messages, %d unexpected, memory %+ld KiB\n", count,
                static_cast<long long>(answer.messages.size()), unexpected, bench::residentKiB() - start);
    f->close();
    delete f;
    return unexpected == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    if (argc < 4) {
        std::fprintf(stderr, "uso: bench_soak cycles|actions N MEDIA_DIR\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int count = atoi(argv[2]);
    const QStringList files = mediaFiles(QString::fromLocal8Bit(argv[3]));
    if (files.isEmpty())
        return 2;
    return mode == QLatin1String("cycles") ? cycles(count, files) : actions(count, files);
}
