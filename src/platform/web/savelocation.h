#pragma once
// Where a page or a download is saved, and how a save that failed is told. The save dialog
// starts in a folder that exists, with an absolute name; a place that cannot be written is told
// before anything is started; a save the web engine breaks off, or whose file is not what the
// web engine wrote, is told with the file and the reason. A save that worked says nothing, whatever
// the file system says of its free space.
//
// File dialogs keep their history (last folder, sidebar) in the user's QtProject.conf. The
// program keeps nothing between runs, so while one of its dialogs is open that history goes to
// a folder of its own that is removed with the dialog.

#include <QString>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>

#include <memory>

class QWidget;

namespace tarnivo {

// The user's standard download folder, as the desktop names it.
QString standardDownloadFolder();

// The first of the folders that exists, made absolute: the user's download folder, then the home
// folder, then the current one.
QString saveStartFolder(const QString &downloads, const QString &home, const QString &current);
QString saveStartFolder();

// The name a saved page is suggested under: its title, what a file name cannot hold made "_"
// (control characters and the marks that turn the direction of text among it), cut between two
// characters where the name would pass what the file system takes, ".html" included; `fallback`
// (the web engine's name) without a usable title.
QString pageFileName(const QString &title, const QString &fallback);

// What is saved: a page, written under its own name, or a download, which the web engine writes
// under its name with ".download" added until it is complete; that name too must fit.
enum class SavedAs { Page, Download };

// The name a download is suggested under, from the one its server or page offers: made safe as a
// page's, with no folder before it and no dot first (nothing hidden, nothing a shell runs at
// login), and cut to fit with its type's suffix kept; "download" when nothing is left.
QString downloadFileName(const QString &offered);

// Why a file cannot be written at `path` (in Chinese), or empty when nothing stands in the way.
QString saveProblem(const QString &path, SavedAs kind = SavedAs::Page);

// Why the file a save the web engine calls complete is not the saved file (in Chinese), or empty
// when it is: missing, fewer bytes than the web engine wrote (`bytesWritten`), or, for a page (-1:
// the web engine does not count its bytes), a document that stops before its end.
QString savedFileProblem(const QString &path, qint64 bytesWritten);

// Whether a file written into `folder` keeps what is written, tried with a small file of its own.
bool folderTakesWrites(const QString &folder);

// The reason the web engine gives for breaking a save off, in Chinese.
QString interruptReasonText(QWebEngineDownloadRequest::DownloadInterruptReason reason);

// Tells that saving `path` failed, and why: a message box over `parent` that does not wait.
void showSaveFailure(QWidget *parent, const QString &path, const QString &reason);

// While it lives, file dialogs read and write their history in a temporary folder of their own.
class PrivateDialogHistory final
{
public:
    PrivateDialogHistory();
    ~PrivateDialogHistory();

    PrivateDialogHistory(const PrivateDialogHistory &) = delete;
    PrivateDialogHistory &operator=(const PrivateDialogHistory &) = delete;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace tarnivo
