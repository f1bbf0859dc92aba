// Qt WebEngine alone, for the benchmark: a plain view for each address on the command line (the
// benchmark gives the eleven of 全搜, then the first alone), on the program's profile, with the
// program's Chromium flags and drawing, each set up as the program sets up its views (page made,
// renderer started, nothing loaded), then all given their addresses one after another in one pass
// of the event loop, as 全搜 does. It then holds the pages, with nothing of the program around
// them: the web engine's floor under the program's memory.
//
//   tarnivo_webenginealone ADDRESS...
//
// Prints "ready" once every view's renderer has started, and "set T0 MS" a second later, once the
// addresses are set: T0 the time the first was set (seconds on the monotonic clock, the one
// Python's time.monotonic() reads), MS how long setting them all took. A line "set ADDRESS..." on
// its standard input, one address a view, sets them all anew and is answered the same way. It ends
// when its standard input closes. What the benchmark's server records against T0 is the engine's own share of the
// click-to-wire time.
#include "app/application.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kSetUpTimeoutMs = 30000;
constexpr int kQuietMs = 1000;   // after the last renderer has started
const QSize kViewSize(508, 294); // a tab page of the main window

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char **argv)
{
    tarnivo::Application application(argc, argv);
    QStringList addresses = QCoreApplication::arguments().mid(1);
    if (addresses.isEmpty()) {
        std::fprintf(stderr, "usage: tarnivo_webenginealone ADDRESS...\n");
        return 2;
    }
    QStackedWidget stack;
    stack.resize(kViewSize);
    QList<QWebEngineView *> views;
    for (qsizetype index = 0; index < addresses.size(); ++index) {
        auto *view = new QWebEngineView;
        view->setPage(new QWebEnginePage(application.profile(), view));
        stack.addWidget(view);
        views.append(view);
    }
    stack.show();
    for (QWebEngineView *view : views)
        view->page()->toPlainText([](const QString &) { /* the text itself is not needed */ });

    // Sets every view's address in one pass, as 全搜 does, and says when.
    const auto setAll = [&views](const QStringList &given) {
        const double start = monotonicSeconds();
        for (qsizetype index = 0; index < views.size(); ++index)
            views[index]->setUrl(QUrl(given[index]));
        std::printf("set %.6f %.2f\n", start, (monotonicSeconds() - start) * 1000);
        std::fflush(stdout);
    };

    QTimer setUpTimeout;
    setUpTimeout.setSingleShot(true);
    QObject::connect(&setUpTimeout, &QTimer::timeout, [] {
        std::fprintf(stderr, "tarnivo_webenginealone: the views' renderers did not start\n");
        QCoreApplication::exit(1);
    });
    setUpTimeout.start(kSetUpTimeoutMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWebEngineView *view : views)
            if (view->page()->renderProcessPid() <= 0)
                return;
        poll.stop();
        setUpTimeout.stop();
        std::printf("ready\n");
        std::fflush(stdout);
        QTimer::singleShot(kQuietMs, [&] { setAll(addresses); });
    });
    poll.start(20);

    // A line "set ADDRESS..." on the input gives the views new addresses, as a search does.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(u' ', Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            if (words.size() == views.size() + 1 && words.first() == u"set")
                setAll(words.mid(1));
            else
                std::fprintf(stderr, "tarnivo_webenginealone: not a line of %lld addresses\n",
                             static_cast<long long>(views.size()));
        }
    });
    const int code = QCoreApplication::exec();
    // The views go before the profile, as in the program.
    qDeleteAll(views);
    return code;
}
