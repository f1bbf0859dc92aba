/* xprobe: the X side of the benchmark, with times on CLOCK_MONOTONIC (what Python's
 * time.monotonic() reads), so that they line up with the HTTP server's log.
 *
 *   xprobe launch [--log FILE] [--quiet-ms N] [--timeout S] -- PROGRAM ARG...
 *       Starts PROGRAM in a process group of its own and waits until a top-level window of that
 *       process (_NET_WM_PID) of at least 200 x 200 is mapped (told by the X server's MapNotify,
 *       checked at once; the window tree is also scanned every 5 ms), then until the process's
 *       main thread has been idle for N ms (default 100: under 2 ms of CPU in that span, from
 *       /proc/PID/schedstat, read every millisecond). Prints one JSON line and leaves the
 *       program running:
 *         {"pid":..,"t0":..,"mapped_ms":..,"idle_ms":..,"window":..,"x":..,"y":..,"w":..,"h":..}
 *       t0 is the monotonic time just before the fork; the other times count from it.
 *   xprobe click X Y
 *       Moves the pointer to (X, Y) on the root window, presses and releases button 1 there
 *       (XTest), and prints the monotonic time just before the release went out: a button's
 *       click happens on release.
 *   xprobe close PID
 *       Asks every mapped top-level window of PID to close (WM_DELETE_WINDOW), as a window
 *       manager's close button does. Exit code 1 when PID has no window.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static int ignore_errors(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0; /* windows come and go while we look at them */
}

static long window_pid(Display *display, Window window)
{
    static Atom net_wm_pid = None;
    if (net_wm_pid == None)
        net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    long pid = 0;
    if (XGetWindowProperty(display, window, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data && count == 1 && format == 32)
        pid = (long)*(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

/* The main thread's time on a CPU, in seconds; -1 once the process is gone. */
static double main_thread_cpu(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/schedstat", (int)pid);
    FILE *file = fopen(path, "r");
    if (!file)
        return -1;
    unsigned long long ns = 0;
    const int read = fscanf(file, "%llu", &ns);
    fclose(file);
    return read == 1 ? (double)ns / 1e9 : -1;
}

struct found {
    Window window;
    int x, y, w, h;
};

/* A viewable top-level window of pid, at least 200 x 200. */
static int find_window(Display *display, Window candidate, long pid, struct found *out)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, candidate, &attributes))
        return 0;
    if (attributes.map_state != IsViewable || attributes.override_redirect)
        return 0;
    if (attributes.width < 200 || attributes.height < 200)
        return 0;
    if (window_pid(display, candidate) != pid)
        return 0;
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(display, candidate, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    out->window = candidate;
    out->x = x;
    out->y = y;
    out->w = attributes.width;
    out->h = attributes.height;
    return 1;
}

static int scan_tree(Display *display, long pid, struct found *out)
{
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    int hit = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !hit; ++i)
            hit = find_window(display, children[i], pid, out);
    }
    if (children)
        XFree(children);
    return hit;
}

static int launch(int argc, char **argv)
{
    const char *log = "/dev/null";
    double quiet = 0.100, timeout = 30;
    int first = 0;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log = argv[++i];
        else if (strcmp(argv[i], "--quiet-ms") == 0 && i + 1 < argc)
            quiet = atof(argv[++i]) / 1000.0;
        else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeout = atof(argv[++i]);
        else if (strcmp(argv[i], "--") == 0) {
            first = i + 1;
            break;
        }
    }
    if (first == 0 || first >= argc) {
        fprintf(stderr, "xprobe launch: no program\n");
        return 2;
    }

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    /* Every map of a top-level window arrives as an event: no window is missed between polls. */
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double t0 = now();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        close(ConnectionNumber(display));
        execvp(argv[first], argv + first);
        _exit(127);
    }
    setpgid(pid, pid);

    struct found window = {0};
    double mapped = -1;
    /* The idle span: a start sample, moved forward while the main thread works. */
    enum { kSamples = 65536 };
    static double sample_time[kSamples], sample_cpu[kSamples];
    int samples = 0, anchor = 0;
    double idle = -1;

    while (now() - t0 < timeout) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "xprobe: the program ended before its window was idle\n");
            return 1;
        }
        if (mapped < 0) {
            int check = 0;
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify)
                    check = 1;
            }
            /* The events say when to look; a scan now and then covers a property set late. */
            static int tick = 0;
            if (check || (++tick % 5) == 0) {
                if (scan_tree(display, pid, &window))
                    mapped = now();
            }
        }
        if (mapped >= 0) {
            const double t = now();
            const double cpu = main_thread_cpu(pid);
            if (cpu < 0)
                return 1;
            if (samples < kSamples) {
                sample_time[samples] = t;
                sample_cpu[samples] = cpu;
                ++samples;
            }
            while (anchor < samples - 1 && cpu - sample_cpu[anchor] >= 0.002)
                ++anchor;
            if (t - sample_time[anchor] >= quiet) {
                idle = sample_time[anchor];
                break;
            }
        }
        usleep(1000);
    }
    if (mapped < 0 || idle < 0) {
        fprintf(stderr, "xprobe: no idle window of pid %d within %.0f s\n", (int)pid, timeout);
        printf("{\"pid\":%d,\"t0\":%.6f,\"mapped_ms\":null,\"idle_ms\":null}\n", (int)pid, t0);
        return 1;
    }
    printf("{\"pid\":%d,\"t0\":%.6f,\"mapped_ms\":%.2f,\"idle_ms\":%.2f,\"window\":%lu,"
           "\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}\n",
           (int)pid, t0, (mapped - t0) * 1000, (idle - t0) * 1000, (unsigned long)window.window, window.x,
           window.y, window.w, window.h);
    fflush(stdout);
    XCloseDisplay(display);
    return 0;
}

static int click(int x, int y)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "xprobe: the X server has no XTEST\n");
        return 2;
    }
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    usleep(30000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    usleep(30000);
    const double released = now();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    printf("%.6f\n", released);
    XCloseDisplay(display);
    return 0;
}

static int close_windows(long pid)
{
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return 2;
    XSetErrorHandler(ignore_errors);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    int asked = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
                || attributes.override_redirect || window_pid(display, children[i]) != pid)
                continue;
            XEvent message;
            memset(&message, 0, sizeof message);
            message.xclient.type = ClientMessage;
            message.xclient.window = children[i];
            message.xclient.message_type = protocols;
            message.xclient.format = 32;
            message.xclient.data.l[0] = (long)delete_window;
            message.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &message);
            ++asked;
        }
    }
    if (children)
        XFree(children);
    XSync(display, False);
    XCloseDisplay(display);
    return asked ? 0 : 1;
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    if (argc >= 2 && strcmp(argv[1], "launch") == 0)
        return launch(argc - 2, argv + 2);
    if (argc == 4 && strcmp(argv[1], "click") == 0)
        return click(atoi(argv[2]), atoi(argv[3]));
    if (argc == 3 && strcmp(argv[1], "close") == 0)
        return close_windows(atol(argv[2]));
    fprintf(stderr, "usage: xprobe launch [--log FILE] [--quiet-ms N] [--timeout S] -- PROGRAM ARG...\n"
                    "       xprobe click X Y\n"
                    "       xprobe close PID\n");
    return 2;
}
