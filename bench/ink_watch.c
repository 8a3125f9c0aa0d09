// Drives the presenter's own ink for the benchmark and times it on the screen. Usage:
//   ink_watch Y X0 X1 PROBE_X RRGGBB TOLERANCE REPEATS
// For each repeat (Y + 40 px each) it presses button 1 at (X0, Y) through XTest and moves the
// pointer right 4 px every 4 ms (a 250 Hz mouse) to X1, polling the root window's pixel at
// (PROBE_X, Y) every half millisecond. Prints one line per repeat: the milliseconds from the
// motion that reached PROBE_X to the pixel taking the colour (each channel within the
// tolerance), or -1 when it did not within a second; then the time that motion was sent
// (CLOCK_MONOTONIC, ms), to find it in a trace of the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int has_colour(Display* d, Window root, int x, int y, unsigned want, int tolerance) {
    XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    int shifts[] = {16, 8, 0};
    for (int i = 0; i < 3; i++) {
        int have = (int)((p >> shifts[i]) & 255), wanted = (int)((want >> shifts[i]) & 255);
        if (abs(have - wanted) > tolerance) return 0;
    }
    return 1;
}

// One drag along the row at height y; the lag in ms, or -1. `reached_at` gets the time the motion
// that reached probe_x was sent.
static double drag(Display* d, Window root, int y, int x0, int x1, int probe_x, unsigned want,
                   int tolerance, double* reached_at) {
    XTestFakeMotionEvent(d, -1, x0, y, 0);
    XFlush(d);
    usleep(60000);
    XTestFakeButtonEvent(d, 1, True, 0);
    XFlush(d);
    usleep(20000);
    double reached = -1, seen = -1, next = now_ms();
    int x = x0;
    while (x < x1 || (seen < 0 && reached > 0 && now_ms() - reached < 1000)) {
        if (x < x1 && now_ms() >= next) {
            x += 4;
            XTestFakeMotionEvent(d, -1, x, y, 0);
            XFlush(d);
            if (reached < 0 && x >= probe_x) reached = now_ms();
            next += 4;
        }
        if (reached > 0 && seen < 0 && has_colour(d, root, probe_x, y, want, tolerance))
            seen = now_ms();
        usleep(500);
    }
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    *reached_at = reached;
    return seen > 0 ? seen - reached : -1;
}

int main(int argc, char** argv) {
    if (argc != 8) {
        fprintf(stderr, "usage: ink_watch Y X0 X1 PROBE_X RRGGBB TOLERANCE REPEATS\n");
        return 2;
    }
    int y = atoi(argv[1]), x0 = atoi(argv[2]), x1 = atoi(argv[3]), probe_x = atoi(argv[4]);
    unsigned want = (unsigned)strtoul(argv[5], NULL, 16);
    int tolerance = atoi(argv[6]), repeats = atoi(argv[7]);
    Display* d = XOpenDisplay(NULL);
    if (!d) return 3;
    Window root = DefaultRootWindow(d);
    for (int r = 0; r < repeats; r++) {
        double reached = -1;
        double lag = drag(d, root, y + 40 * r, x0, x1, probe_x, want, tolerance, &reached);
        printf("%.1f %.3f\n", lag, reached);
        fflush(stdout);
        usleep(300000);
    }
    XCloseDisplay(d);
    return 0;
}
