/*
 * Wraps Qt's file dialogs, folder listing and desktop services so that callers can pass and
 * receive the engine's own string types. Paths and captions cross into Qt as UTF-8 and results
 * come back the same way. The dialogs share one filter text built from the caller's type lists,
 * and a cancelled dialog shows up as empty text or an empty list. Revealing a file asks the
 * session bus first and falls back to opening the folder.
 */
#include "widgetglue.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include <cstdio>

namespace {

// The text is read up to its first zero byte, because only the pointer is handed over and not the
// length.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

TSString toUtf8(const QString& text)
{
    return TSString(text.toUtf8().toStdString());
}

QString filterFor(const std::vector<TSString>& fileTypes)
{
    return fromUtf8(fileTypesFilter(fileTypes));
}

} // namespace

void openFolderInShell(const TSString& path)
{
    // A local-file URL, so "#", "?" and "%" in a name stay part of the path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fromUtf8(path.directory())));
}

void revealInFileManager(const TSString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1", "ShowItems");
        // ShowItems takes a list of URLs and a startup id, so the second argument has to be there
        // for the signature to match.
        call << QStringList{QUrl::fromLocalFile(fromUtf8(path)).toString()} << QString();
        // Blocks the caller for up to 5 seconds. An error reply or a timeout is not a
        // ReplyMessage, so both go on to the folder fallback.
        if (bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
            return;
    }
    openFolderInShell(path);
}

// For example {"png jpg", "tif"} gives "File Types ( *.png *.jpg *.tif)". The patterns must stay
// inside the parentheses, since Qt takes them from there.
TSString fileTypesFilter(const std::vector<TSString>& fileTypes)
{
    TSString filter = "File Types (";
    for (const TSString& entry : fileTypes) {
        // Taking tokens uses up the string, so the loop works on a copy. An empty token ends the
        // entry.
        TSString rest = entry;
        for (TSString token = rest.takeToken(); !token.empty(); token = rest.takeToken())
            filter += " *." + token;
    }
    filter += ")";
    return filter;
}

TSString chooseSaveFileName(QWidget* parent, const TSString& caption, const TSString& startPath,
                            const std::vector<TSString>& fileTypes)
{
    return toUtf8(QFileDialog::getSaveFileName(parent, fromUtf8(caption), fromUtf8(startPath), filterFor(fileTypes)));
}

TSString chooseOpenFileName(QWidget* parent, const TSString& caption, const TSString& startPath,
                            const std::vector<TSString>& fileTypes)
{
    return toUtf8(QFileDialog::getOpenFileName(parent, fromUtf8(caption), fromUtf8(startPath), filterFor(fileTypes)));
}

std::vector<TSString> chooseOpenFileNames(QWidget* parent, const TSString& caption, const TSString& startPath,
                                          const std::vector<TSString>& fileTypes)
{
    const QStringList chosen =
        QFileDialog::getOpenFileNames(parent, fromUtf8(caption), fromUtf8(startPath), filterFor(fileTypes));
    std::vector<TSString> paths;
    for (const QString& path : chosen)
        paths.push_back(toUtf8(path));
    return paths;
}

GrowString chooseOpenFilePath(QWidget* parent, const GrowString& caption, const GrowString& startPath,
                              const GrowArray<GrowString>& fileTypes)
{
    const TSString filter = fileTypesFilter(toStringVector(fileTypes));
    std::printf("extensions string is %s\n", filter.c_str());
    const QString chosen = QFileDialog::getOpenFileName(parent, QString::fromUtf8(caption.c_str()),
                                                        QString::fromUtf8(startPath.c_str()), fromUtf8(filter));
    return GrowString(chosen.toUtf8().constData());
}

TSString chooseSaveFileNameWithExtension(QWidget* parent, const TSString& caption, const TSString& startPath,
                                         const TSString& extension)
{
    TSString chosen = chooseSaveFileName(parent, caption, startPath, {extension});
    // A cancelled dialog must stay empty: with an extension added it would look like a chosen
    // name.
    if (!chosen.empty())
        chosen.ensureExtension(extension);
    return chosen;
}

std::vector<TSString> qtListDirectory(const TSString& folder)
{
    // With "C:\pics" the prefix becomes "C:/pics/" and an entry "a.png" is returned as
    // "C:/pics/a.png". A folder that already ends in a slash gets no second one.
    const TSString slashed = folder.replaceAll("\\", "/");
    TSString prefix = slashed;
    if (prefix.empty() || prefix.back() != '/')
        prefix += "/";
    std::vector<TSString> paths;
    for (const QString& name : QDir(fromUtf8(slashed)).entryList()) {
        // The unfiltered entry list includes these two, and a caller descending into folders would
        // otherwise loop or climb out.
        if (name == "." || name == "..")
            continue;
        paths.push_back(prefix + toUtf8(name));
    }
    return paths;
}
