#include "outside_medium.h"

#include "desktop_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace sonarium::desktop {

namespace {

using Kind = OutsideMedium::Kind;

// The scheme of text that starts like a URI ("name:"); empty otherwise.
// One letter is no scheme, so that a path like "c:algo" stays a path.
QString schemeOf(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = scheme.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

}  // namespace

OutsideMedium mediumFromUrl(const QUrl& url)
{
    if (url.isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(names::kCdScheme))
        return {Kind::AudioCd, {}};
    if (scheme == QLatin1String(names::kFileScheme) && url.isValid()) {
        QUrl local = url;
        // Another machine's file is not ours to open; "localhost" is us.
        if (!local.host().isEmpty()) {
            if (local.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
                return {Kind::Unsupported, url.toDisplayString()};
            local.setHost(QString());
        }
        const QString path = local.toLocalFile();
        if (path.isEmpty())
            return {Kind::Unsupported, url.toDisplayString()};
        return {Kind::File, QDir::cleanPath(path)};
    }
    return {Kind::Unsupported, url.toDisplayString()};
}

OutsideMedium mediumFromArgument(const QString& argument, const QString& workingDir)
{
    if (argument.isEmpty())
        return {};
    const QString scheme = schemeOf(argument);
    if (scheme == QLatin1String(names::kCdScheme) || scheme == QLatin1String(names::kFileScheme))
        return mediumFromUrl(QUrl(argument));
    // Anything else that looks like a URI is one; a colon alone does not make
    // a file name a URI.
    if (!scheme.isEmpty() && argument.mid(scheme.size() + 1).startsWith(QLatin1String("//")))
        return {Kind::Unsupported, argument};
    return {Kind::File, QDir::cleanPath(QDir(workingDir).absoluteFilePath(argument))};
}

OutsideMedium mediumFromArguments(const QStringList& arguments, const QString& workingDir)
{
    if (arguments.isEmpty())
        return {};
    return mediumFromArgument(arguments.first(), workingDir);
}

OutsideMedium mediumFromDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return {};
    const OutsideMedium medium = mediumFromUrl(urls.first());
    if (medium.kind != Kind::File || QFileInfo(medium.path).isDir())
        return {};
    return medium;
}

}  // namespace sonarium::desktop
