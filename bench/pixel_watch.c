// Watches pixels of the root window for the benchmark of the real program. Reads requests
// "ID X Y RRGGBB TOLERANCE TIMEOUT_MS" on standard input, one a line, and answers each with
// "armed ID" at once, then "ID MS" with the CLOCK_MONOTONIC time in milliseconds at which the
// pixel first had the colour (each channel within the tolerance), or "ID -1" when the timeout
// passed first. Several requests may be pending; all are polled every quarter millisecond on
// this program's own X connection, so the probe's own delay stays far below what it measures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define MAX_WATCHES 64

struct Watch {
    char id[32];
    int x, y, tolerance;
    unsigned want;
    double deadline;
};

static struct Watch watches[MAX_WATCHES];
static int count;

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int matches(Display* display, Window root, const struct Watch* w) {
    XImage* image = XGetImage(display, root, w->x, w->y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    for (int shift = 0; shift <= 16; shift += 8) {
        int have = (int)((p >> shift) & 255), wanted = (int)((w->want >> shift) & 255);
        if (abs(have - wanted) > w->tolerance) return 0;
    }
    return 1;
}

// Reads the requests that have arrived; returns 0 once standard input has ended.
static int read_requests(char* buffer, size_t* used, size_t size) {
    ssize_t n = read(0, buffer + *used, size - 1 - *used);
    if (n <= 0) return 0;
    *used += (size_t)n;
    buffer[*used] = 0;
    char* line = buffer;
    for (char* end; (end = strchr(line, '\n')); line = end + 1) {
        *end = 0;
        struct Watch w;
        double timeout;
        if (count < MAX_WATCHES && sscanf(line, "%31s %d %d %x %d %lf", w.id, &w.x, &w.y, &w.want,
                                          &w.tolerance, &timeout) == 6) {
            w.deadline = now_ms() + timeout;
            watches[count++] = w;
            printf("armed %s\n", w.id);
        }
    }
    *used -= (size_t)(line - buffer);
    memmove(buffer, line, *used);
    fflush(stdout);
    return 1;
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "pixel_watch: no X display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    char buffer[4096];
    size_t used = 0;
    int open = 1;
    while (open || count > 0) {
        struct pollfd in = {0, POLLIN, 0};
        if (open && poll(&in, 1, count > 0 ? 0 : -1) > 0)
            open = read_requests(buffer, &used, sizeof buffer);
        for (int i = 0; i < count;) {
            double t = now_ms();
            int seen = matches(display, root, &watches[i]);
            if (seen || t > watches[i].deadline) {
                printf("%s %.3f\n", watches[i].id, seen ? now_ms() : -1.0);
                fflush(stdout);
                watches[i] = watches[--count];
            } else {
                i++;
            }
        }
        if (count > 0) usleep(250);
    }
    XCloseDisplay(display);
    return 0;
}
