#include "platform/web/savelocation.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#include <climits>

#include <unistd.h>

namespace tarnivo {

QString saveStartFolder(const QString &downloads, const QString &home, const QString &current)
{
    for (const QString &folder : {downloads, home, current}) {
        if (folder.isEmpty())
            continue;
        // A plain file under a folder's name does not count, a link to a folder does. With
        // "/home/u/Downloads" missing and "/home/u" present, the result is "/home/u".
        const QFileInfo info(folder);
        if (info.isDir())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    // The root is the last resort, so callers never get an empty path.
    return QDir::rootPath();
}

QString standardDownloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString saveStartFolder()
{
    return saveStartFolder(standardDownloadFolder(), QDir::homePath(), QDir::currentPath());
}

namespace {

// What a file name cannot hold becomes "_": the separators and what Windows refuses, control
// characters, and the marks that turn or isolate the direction of text, with which a name shows
// as another (U+202E makes "invoice\u202Efdp.sh" read "invoicehs.pdf").
QString withoutUnsafeCharacters(QString name)
{
    static const QRegularExpression unsafe(
        QStringLiteral(R"([\\/:*?"<>|\x{0000}-\x{001f}\x{007f}-\x{009f}\x{061c}\x{200e}\x{200f}\x{202a}-\x{202e})"
                       R"(\x{2066}-\x{2069}])"));
    return name.replace(unsafe, QStringLiteral("_"));
}

// The most bytes of a name that a save can be written under.
qsizetype longestName(SavedAs kind)
{
    return kind == SavedAs::Page ? NAME_MAX : NAME_MAX - QFile::encodeName(QStringLiteral(".download")).size();
}

// As much of `name` as takes at most `room` bytes in the file system's encoding. A Chinese
// character takes three bytes of a name: the cut counts bytes, and falls between two characters as
// a reader sees them, never inside one.
QString cutToFit(const QString &name, qsizetype room)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype fits = 0;
    qsizetype bytes = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        bytes += QFile::encodeName(name.mid(fits, end - fits)).size();
        if (bytes > room)
            break;
        fits = end;
    }
    return name.left(fits);
}

} // namespace

QString pageFileName(const QString &title, const QString &fallback)
{
    const auto usable = [](const QString &name) {
        const QString made = withoutUnsafeCharacters(name).trimmed();
        return made.startsWith(QLatin1Char('.')) ? QString() : made;
    };
    QString name = usable(title);
    if (name.isEmpty())
        name = usable(QFileInfo(fallback).completeBaseName());
    if (name.isEmpty())
        name = QStringLiteral("page");
    const QString suffix = QStringLiteral(".html");
    const QString cut = cutToFit(name, NAME_MAX - QFile::encodeName(suffix).size()).trimmed();
    return (cut.isEmpty() ? QStringLiteral("page") : cut) + suffix;
}

QString downloadFileName(const QString &offered)
{
    // A file type's suffix is short; a longer end after the last dot is part of the name.
    constexpr qsizetype kLongestSuffixBytes = 16;
    static const QRegularExpression folders(QStringLiteral(R"(^.*[\\/])"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression leadingDots(QStringLiteral(R"(^[\s.]+)"));
    QString name = withoutUnsafeCharacters(QString(offered).remove(folders)).remove(leadingDots).trimmed();
    if (name.isEmpty())
        return QStringLiteral("download");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot > 0 ? name.mid(dot) : QString();
    if (QFile::encodeName(suffix).size() > kLongestSuffixBytes)
        suffix.clear();
    const qsizetype room = longestName(SavedAs::Download);
    if (QFile::encodeName(name).size() <= room)
        return name;
    return cutToFit(name.chopped(suffix.size()), room - QFile::encodeName(suffix).size()).trimmed() + suffix;
}

QString saveProblem(const QString &path, SavedAs kind)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return QStringLiteral("文件名无效");
    if (QFile::encodeName(name).size() > longestName(kind))
        return QStringLiteral("文件名太长");
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹不存在");
    if (!folder.isDir())
        return QStringLiteral("文件夹无效");
    if (target.isDir())
        return QStringLiteral("已有同名的文件夹");
    if (target.exists() ? !target.isWritable() : !folder.isWritable())
        return QStringLiteral("没有写入权限");
    return {};
}

namespace {

// Whether a saved page ends as it began: the web engine writes out the whole document, so a
// complete save ends with the end tag of the element it opened first.
bool endsItsDocument(QFile &file)
{
    constexpr qint64 kEndsBytes = 4096;
    // Comments and the doctype come before it; the web engine starts with a comment of the address.
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression firstElement(QStringLiteral("<([A-Za-z][A-Za-z0-9:-]*)"));
    // Latin-1 turns each byte into one character, so a multi-byte character split at the block's
    // end does no harm. Comments go first because a tag inside one would match; a doctype cannot,
    // as "!" is no letter.
    const QString head = QString::fromLatin1(file.read(kEndsBytes)).remove(comments);
    const QRegularExpressionMatch first = firstElement.match(head);
    if (!first.hasMatch())
        return false;
    // Both sides are lowercased: a file opening with <HTML lang="zh"> must end with </html>,
    // trailing white space aside.
    const QByteArray endTag = "</" + first.captured(1).toLatin1().toLower() + '>';
    // A file shorter than the block is read from its start again, since a negative position cannot
    // be sought.
    file.seek(qMax<qint64>(0, file.size() - kEndsBytes));
    return file.read(kEndsBytes).trimmed().toLower().endsWith(endTag);
}

} // namespace

QString savedFileProblem(const QString &path, qint64 bytesWritten)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("文件没有写成");
    // Only a shorter file counts as cut: 80 bytes on disk for 100 reported fails, 120 passes.
    const bool cut = bytesWritten >= 0 ? file.size() < bytesWritten : !endsItsDocument(file);
    if (!cut)
        return {};
    // The web engine did not say why; a file system with no room left is the likely one.
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    // The limit is one block but at least 4096 bytes, which also covers an unknown block size,
    // reported as -1.
    const bool full = storage.isValid() && storage.bytesAvailable() < qMax<qint64>(storage.blockSize(), 4096);
    return interruptReasonText(full ? QWebEngineDownloadRequest::FileNoSpace : QWebEngineDownloadRequest::FileFailed);
}

bool folderTakesWrites(const QString &folder)
{
    // The X's are replaced to make an unused name, and the file is removed when `probe` goes out
    // of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tarnivo-XXXXXX")));
    if (!probe.open())
        return false;
    const QByteArray block(4096, '\0');
    // The order matters: write may only fill Qt's buffer, flush hands it to the system, and fsync
    // brings out errors the file system reports only when it commits the data.
    return probe.write(block) == block.size() && probe.flush() && ::fsync(probe.handle()) == 0;
}

QString interruptReasonText(QWebEngineDownloadRequest::DownloadInterruptReason reason)
{
    using Request = QWebEngineDownloadRequest;
    // There is no default label, so a compiler can warn of a reason not listed; such a value gets
    // the text after the switch.
    switch (reason) {
    case Request::FileAccessDenied: return QStringLiteral("没有写入权限");
    case Request::FileNoSpace: return QStringLiteral("磁盘空间不足");
    case Request::FileNameTooLong: return QStringLiteral("文件名太长");
    case Request::FileTooLarge: return QStringLiteral("文件太大");
    case Request::FileVirusInfected:
    case Request::FileBlocked:
    case Request::FileSecurityCheckFailed: return QStringLiteral("文件被阻止");
    case Request::FileTooShort:
    case Request::FileTransientError:
    case Request::FileFailed:
    case Request::FileHashMismatch: return QStringLiteral("写入文件时出错");
    case Request::NetworkFailed:
    case Request::NetworkTimeout:
    case Request::NetworkDisconnected: return QStringLiteral("网络连接中断，下载未完成");
    case Request::NetworkServerDown: return QStringLiteral("无法连接服务器");
    case Request::NetworkInvalidRequest: return QStringLiteral("请求无效");
    case Request::ServerFailed:
    case Request::ServerBadContent:
    case Request::ServerUnauthorized:
    case Request::ServerCertProblem:
    case Request::ServerForbidden:
    case Request::ServerUnreachable: return QStringLiteral("服务器未能提供完整的内容");
    case Request::UserCanceled: return QStringLiteral("已取消");
    case Request::NoReason: break;
    }
    return QStringLiteral("未知错误");
}

void showSaveFailure(QWidget *parent, const QString &path, const QString &reason)
{
    // Both values go in with one arg call: in chained calls, a "%2" inside the path would be taken
    // for the reason's place.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("保存失败"),
                                QStringLiteral("无法保存文件“%1”：%2。").arg(QDir::toNativeSeparators(path), reason),
                                QMessageBox::Ok, parent);
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

PrivateDialogHistory::PrivateDialogHistory() : m_folder(std::make_unique<QTemporaryDir>())
{
    // On Unix the native format is the INI format; both are set, whichever a dialog asks for.
    // Without a temporary folder, a path no folder can be made at: the history goes nowhere.
    const QString folder = m_folder->isValid() ? m_folder->path() : QStringLiteral("/dev/null/settings");
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

PrivateDialogHistory::~PrivateDialogHistory()
{
    // The standard location is put back, not a path set earlier, so two of these must not overlap.
    // The temporary folder is removed after this body, once new settings no longer point into it.
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, standard);
}

} // namespace tarnivo
