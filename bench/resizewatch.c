/* resizewatch: drag a window's size from one size to another and back, one step at a time, and
 * time, with X events rather than polling, each step from the resize request to the window's
 * repaint at its new size.
 *
 *   resizewatch -w WINDOW [-f WxH] [-t WxH] [-s STEPS] [-q QUIET_MS] [-T STEP_TIMEOUT_MS]
 *               [-p PROGRAM_PID] [-x SERVER_PID]
 *
 * The window is resized to FROM (default 1080x720) first, untimed; then to the sizes from FROM to
 * TO (default 1920x1080) in STEPS (default 40) even steps and back to FROM: 2 * STEPS resizes.
 * Each step sends one XResizeWindow and waits until the window is quiet again. Without a window
 * manager the server applies the request at once, so the times are the program's and the X
 * server's. A paint counts as a frame at the new size when the window's damage since the request
 * (XDamage raw rectangles, only those reported with the new size as the drawable's geometry)
 * covers the whole window; an unpainted window shows no damage when it is resized.
 * For every step it prints one line:
 *   index width height configure_ms frame_ms last_frame_ms frames program_cpu_ms server_cpu_ms
 * configure_ms: request -> ConfigureNotify of the new size; frame_ms: request -> the first whole
 * frame at the new size; last_frame_ms: request -> the last whole frame before QUIET_MS (default
 * 60) without damage; frames: how many whole frames the step painted (1 unless the program
 * paints the window again after its first frame); program_cpu_ms and server_cpu_ms: CPU that
 * the processes PROGRAM_PID and SERVER_PID used from the request until the window was quiet
 * (all their threads, from /proc/PID/task/N/schedstat; NA without the option). Frame times are
 * NA where no frame came within STEP_TIMEOUT_MS (default 2000). Exits 1 when a step got no
 * frame.
 * Build: cc -O2 -o resizewatch resizewatch.c -lX11 -lXext -lXdamage */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "watch_clock.h"

static void print_cpu(double before, double after) {
    if (before < 0 || after < 0) printf(" NA");
    else printf(" %.3f", after - before);
}
static int ignore_errors(Display *d, XErrorEvent *e) { (void)d; (void)e; return 0; }

struct step { double configure, frame, last_frame; int frames; };

/* Waits for the next event up to deadline (monotonic ms); 0 when none came in time. */
static int next_event(Display *dpy, XEvent *ev, double deadline) {
    while (!XPending(dpy)) {
        double left = deadline - mono_ms();
        if (left <= 0) return 0;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, (int)left + 1);
    }
    XNextEvent(dpy, ev);
    return 1;
}

/* Drains events until the window has had no damage for quiet ms. */
static void settle(Display *dpy, double quiet) {
    XEvent ev;
    while (next_event(dpy, &ev, mono_ms() + quiet)) {}
}

static struct step resize_step(Display *dpy, Window win, int damage_event, int width, int height,
                               double quiet, double timeout) {
    struct step s = {-1, -1, -1, 0};
    Region covered = XCreateRegion();
    double requested = mono_ms(), last_damage = requested;
    XResizeWindow(dpy, win, width, height);
    XFlush(dpy);
    for (;;) {
        double deadline = s.frame < 0 ? requested + timeout : last_damage + quiet;
        if (s.frame >= 0 && requested + timeout < deadline) deadline = requested + timeout;
        XEvent ev;
        if (!next_event(dpy, &ev, deadline)) break;
        double now = mono_ms();
        if (ev.type == ConfigureNotify && ev.xconfigure.window == win && s.configure < 0 &&
            ev.xconfigure.width == width && ev.xconfigure.height == height) {
            s.configure = now - requested;
        } else if (ev.type == damage_event) {
            XDamageNotifyEvent *de = (XDamageNotifyEvent *)&ev;
            last_damage = now;
            if (de->geometry.width != width || de->geometry.height != height) continue;
            XRectangle r = {de->area.x, de->area.y, de->area.width, de->area.height};
            XUnionRectWithRegion(&r, covered, covered);
            if (XRectInRegion(covered, 0, 0, width, height) == RectangleIn) {
                if (s.frame < 0) s.frame = now - requested;
                s.last_frame = now - requested;
                s.frames++;
                XDestroyRegion(covered);
                covered = XCreateRegion();
            }
        }
    }
    XDestroyRegion(covered);
    return s;
}

static int parse_size(const char *text, int *width, int *height) {
    return sscanf(text, "%dx%d", width, height) == 2 && *width > 0 && *height > 0;
}

int main(int argc, char **argv) {
    Window win = 0;
    int program = 0, server = 0;
    int from_w = 1080, from_h = 720, to_w = 1920, to_h = 1080, steps = 40;
    double quiet = 60, timeout = 2000;
    int opt;
    while ((opt = getopt(argc, argv, "w:f:t:s:q:T:p:x:")) != -1) {
        switch (opt) {
        case 'w': win = strtoul(optarg, NULL, 0); break;
        case 'f': if (!parse_size(optarg, &from_w, &from_h)) goto usage; break;
        case 't': if (!parse_size(optarg, &to_w, &to_h)) goto usage; break;
        case 's': steps = atoi(optarg); break;
        case 'q': quiet = atof(optarg); break;
        case 'T': timeout = atof(optarg); break;
        case 'p': program = atoi(optarg); break;
        case 'x': server = atoi(optarg); break;
        default: goto usage;
        }
    }
    if (!win || steps < 1 || optind != argc) {
    usage:
        fprintf(stderr, "usage: resizewatch -w WINDOW [-f WxH] [-t WxH] [-s STEPS] [-q QUIET_MS] [-T STEP_TIMEOUT_MS] [-p PROGRAM_PID] [-x SERVER_PID]\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) { fprintf(stderr, "resizewatch: no display\n"); return 2; }
    int damage_base, damage_error;
    if (!XDamageQueryExtension(dpy, &damage_base, &damage_error)) {
        fprintf(stderr, "resizewatch: no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(dpy, win, StructureNotifyMask);
    XDamageCreate(dpy, win, XDamageReportRawRectangles);
    XResizeWindow(dpy, win, from_w, from_h);
    XSync(dpy, False);
    settle(dpy, 300);

    int failed = 0;
    for (int i = 1; i <= 2 * steps; i++) {
        int k = i <= steps ? i : 2 * steps - i; /* out to TO, then back to FROM */
        int width = from_w + (to_w - from_w) * k / steps;
        int height = from_h + (to_h - from_h) * k / steps;
        double program_before = cpu_ms(program), server_before = cpu_ms(server);
        struct step s = resize_step(dpy, win, damage_base + XDamageNotify, width, height, quiet, timeout);
        if (s.frame < 0) {
            failed = 1;
            printf("%d %d %d %.3f NA NA 0", i, width, height, s.configure);
        } else {
            printf("%d %d %d %.3f %.3f %.3f %d", i, width, height, s.configure, s.frame,
                   s.last_frame, s.frames);
        }
        print_cpu(program_before, cpu_ms(program));
        print_cpu(server_before, cpu_ms(server));
        printf("\n");
        fflush(stdout);
    }
    XCloseDisplay(dpy);
    return failed;
}
