#pragma once
// The one web profile that every browser view shares. It is off the record: nothing of a
// session (cookies, cache, history) is written to disk. It also asks where to save a page or a
// download, and writes nothing unless the user chose a place. A download goes ahead only from
// the user's own click or key in a page, or from the user's save of what a view shows; one that a
// page starts on its own, or that an address of the program's turns into, is dropped. Scripts open
// no window on their own. What the engine still keeps in files for the pages of a run (databases,
// caches, service workers) goes to a folder of the run's own, removed with the profile.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace tarnivo {

class WebProfile final : public QObject
{
    Q_OBJECT
public:
    // Asks the user where to save: a suggested path in, the chosen path out, empty for cancel.
    using SaveLocationPrompt = std::function<QString(const QString &suggestedPath, bool wholePage)>;

    WebProfile();
    ~WebProfile() override;

    QWebEngineProfile *profile() const { return m_profile; }

    // Tests put a prompt of their own in place of the file dialog.
    static void setSaveLocationPrompt(SaveLocationPrompt prompt);

private:
    void onDownloadRequested(QWebEngineDownloadRequest *download);

    // Outlives the profile.
    std::unique_ptr<QTemporaryDir> m_storage;
    QWebEngineProfile *m_profile = nullptr;
    bool m_closing = false;
    bool m_downloadFolderMissing = false;
};

} // namespace tarnivo
