/* The clocks that the benchmarks' X clients time with: the monotonic clock, and the CPU time
 * that a process has used. */
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <time.h>

static double mono_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* CPU time used so far by all live threads of pid, ms (schedstat, ns resolution); -1 when the
 * process is gone or pid is not one. */
static double cpu_ms(int pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR *d = pid > 0 ? opendir(path) : NULL;
    if (!d) return -1;
    double ns = 0;
    struct dirent *e;
    while ((e = readdir(d))) {
        if (e->d_name[0] == '.') continue;
        char p[320];
        snprintf(p, sizeof p, "/proc/%d/task/%s/schedstat", pid, e->d_name);
        FILE *f = fopen(p, "r");
        double v;
        if (f && fscanf(f, "%lf", &v) == 1) ns += v;
        if (f) fclose(f);
    }
    closedir(d);
    return ns / 1e6;
}
