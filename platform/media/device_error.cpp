/*
 * Turns error codes into the Spanish sentences that describe them. The overload for plain numbers
 * checks the range and then goes through the one for ErrorCode, and DeviceError::text() builds on
 * that sentence, adding the detail when there is one. Nothing is stored, so the functions can be
 * called at any time and in any order.
 */
#include "device_error.h"

#include <QCoreApplication>

namespace sonarium::media {

QString errorText(ErrorCode code)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points at a
    // code added without its sentence.
    switch (code) {
    case ErrorCode::None: return QStringLiteral("La orden se ha completado sin errores.");
    // The sentences about files do not name the file. The path comes from the detail, which text()
    // puts after them.
    case ErrorCode::FileNotFound: return QStringLiteral("No se encuentra el archivo.");
    case ErrorCode::IsFolder: return QStringLiteral("La ruta indicada es una carpeta, no un archivo.");
    case ErrorCode::FileUnreadable: return QStringLiteral("No se puede leer el archivo: falta permiso de lectura.");
    case ErrorCode::FileEmpty: return QStringLiteral("El archivo está vacío.");
    case ErrorCode::UnknownFormat:
        return QStringLiteral("El archivo no tiene un formato de sonido o de vídeo reconocible.");
    case ErrorCode::CorruptFile:
        return QStringLiteral("El archivo está dañado o incompleto y no se puede reproducir.");
    // checkDeviceKind gives this code with the detail "wavparse", so text() ends in "este formato.
    // (wavparse)".
    case ErrorCode::MissingPlugin:
        return QStringLiteral("No está instalado el componente que reproduce este formato.");
    case ErrorCode::NoSoundfont:
        return QStringLiteral("No hay instalado ningún banco de sonidos MIDI (SoundFont).");
    case ErrorCode::NoAudioOutput: return QStringLiteral("No hay ninguna salida de sonido disponible.");
    case ErrorCode::NoVideoOutput:
        return QStringLiteral("No hay ninguna salida de vídeo disponible en esta pantalla.");
    case ErrorCode::NoMidiSupport:
        return QStringLiteral("No están instalados los componentes que reproducen MIDI.");
    case ErrorCode::NoVideoSupport:
        return QStringLiteral("No están instalados los componentes que reproducen vídeo AVI.");
    case ErrorCode::OpenTimeout:
        return QStringLiteral("El dispositivo no ha terminado de abrir el archivo a tiempo.");
    case ErrorCode::UnsupportedTimeFormat:
        return QStringLiteral("El dispositivo no admite ese formato de tiempo.");
    case ErrorCode::UnsupportedCommand: return QStringLiteral("El dispositivo no admite esta orden.");
    // Covers more than times past the end: CdDevice also answers this for a track number the disc
    // does not have, or for a track time with 60 seconds or more.
    case ErrorCode::OutOfRange: return QStringLiteral("La posición indicada está fuera del medio.");
    case ErrorCode::NoVideo: return QStringLiteral("El medio no tiene imagen.");
    case ErrorCode::PlaybackFailed: return QStringLiteral("La reproducción ha fallado.");
    case ErrorCode::SeekFailed: return QStringLiteral("No se ha podido cambiar la posición.");
    // A closed CdDevice answers this. FileDevice::seekNs lets this one code through its error
    // check: it still records the new position and then returns the code.
    case ErrorCode::DeviceNotReady: return QStringLiteral("El dispositivo no está preparado.");
    case ErrorCode::CannotRecord: return QStringLiteral("Este dispositivo no puede grabar.");
    case ErrorCode::NoAudioInput: return QStringLiteral("No hay ninguna entrada de sonido disponible para grabar.");
    case ErrorCode::RecordFailed: return QStringLiteral("La grabación ha fallado.");
    case ErrorCode::SaveFailed: return QStringLiteral("No se han podido guardar los cambios.");
    case ErrorCode::NoCdDrive: return QStringLiteral("No hay ninguna unidad de CD.");
    case ErrorCode::NoDisc: return QStringLiteral("No hay ningún disco en la unidad de CD.");
    case ErrorCode::NoAudioTracks: return QStringLiteral("El disco no tiene pistas de audio.");
    case ErrorCode::CannotEject: return QStringLiteral("No se puede expulsar el disco.");
    case ErrorCode::InvalidWindow: return QStringLiteral("La ventana indicada para el vídeo no existe.");
    // NoAudioOutput is the answer when a check finds no output before opening; this one is for an
    // output that stops answering in use, as when FileDevice::onEnd cannot pause the pipeline in
    // time.
    case ErrorCode::AudioOutputLost:
        return QStringLiteral("No se puede usar la salida de sonido: el servidor de sonido no responde.");
    // FileDevice::onEnd fails with this instead of reporting a normal end when the file was
    // changed during playback.
    case ErrorCode::FileChanged:
        return QStringLiteral("El archivo ha cambiado o ya no se puede leer mientras se reproducía.");
    case ErrorCode::DiscChanged:
        return QStringLiteral("No se puede leer el disco: ha cambiado o ya no está disponible.");
    // A full disk has two codes, one for saving changes and one for a recording that cannot go on,
    // so the sentence tells which job stopped.
    case ErrorCode::DiskFull: return QStringLiteral("No queda espacio en el disco para guardar los cambios.");
    case ErrorCode::RecordNoSpace: return QStringLiteral("No queda espacio en el disco para seguir grabando.");
    case ErrorCode::IsPipe: return QStringLiteral("La ruta indicada es una tubería con nombre, no un archivo.");
    case ErrorCode::IsSocket: return QStringLiteral("La ruta indicada es un socket, no un archivo.");
    case ErrorCode::IsDevice: return QStringLiteral("La ruta indicada es un dispositivo, no un archivo.");
    // Given by detectContent when reading the file's head outlasts the time limit, with the path
    // as detail.
    case ErrorCode::FileNotResponding:
        return QStringLiteral("El archivo no responde: no se ha podido leer a tiempo.");
    }
    // Reached only by a value that matches no case above.
    return QStringLiteral("Código de error desconocido");
}

QString errorText(int code)
{
    // Both ends are checked before the cast. kLastErrorCode is the upper bound, so a code numbered
    // above it gets the unknown text here even if the switch has a sentence for it.
    if (code < 0 || code > static_cast<int>(kLastErrorCode))
        return QStringLiteral("Código de error desconocido");
    return errorText(static_cast<ErrorCode>(code));
}

QString DeviceError::text() const
{
    // The base sentence keeps its full stop and the detail follows in parentheses; an empty detail
    // adds nothing, not even the parentheses.
    const QString base = errorText(code);
    return detail.isEmpty() ? base : base + QStringLiteral(" (") + detail + QStringLiteral(")");
}

}  // namespace sonarium::media
